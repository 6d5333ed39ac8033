// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/PatternFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Follows the bytes read so far: why they went past a bound, or an empty string.
class LineBounds {
public:
    std::string Check(const char* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            // Counts every byte, newlines included, and lets exactly kPatternFileMaxBytes through;
            // the next byte is refused.
            if (++m_total > kPatternFileMaxBytes)
                return Where() + "the file is larger than " +
                       std::to_string(kPatternFileMaxBytes / (1024 * 1024)) + " MiB";
            if (bytes[i] == '\n') {
                ++m_line;
                m_length = 0;
            } else if (++m_length > kPatternLineMaxBytes) {
                return Where() + "longer than " + std::to_string(kPatternLineMaxBytes) + " bytes";
            }
        }
        return {};
    }

private:
    std::string Where() const { return "line " + std::to_string(m_line) + ": "; }

    // Kept between calls, so a line split across two reads is still measured whole.
    size_t m_total = 0;
    size_t m_line = 1;
    size_t m_length = 0;
};

}  // namespace

PatternFileText ReadPatternFile(const std::string& path)
{
    PatternFileText result;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat st {};
    // Opening a folder for reading succeeds, so it has to be recognised here. If fstat itself
    // fails, the reading goes on and reports any error of its own.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        result.error = "not a file";
        return result;
    }
    LineBounds bounds;
    char buffer[64 * 1024];
    while (result.error.empty()) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any byte came, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result.error = std::strerror(errno);
        if (n <= 0) break;
        result.text.append(buffer, static_cast<size_t>(n));
        result.error = bounds.Check(buffer, static_cast<size_t>(n));
    }
    close(fd);
    // Text read before the error is dropped, so a caller never gets part of a list.
    if (!result.error.empty()) result.text.clear();
    return result;
}
