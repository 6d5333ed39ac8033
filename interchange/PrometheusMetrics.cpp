// SPDX-License-Identifier: GPL-3.0-or-later

#include "interchange/PrometheusMetrics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
size_t Utf8Length(std::string_view text, size_t at)
{
    // char may be signed, and then 0xC3 would be negative and pass for ASCII in the test below;
    // going through unsigned char keeps every comparison in 0 to 255.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned min = 0;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and 0x80 to 0xBF are continuation
    // bytes, so neither range is accepted as a lead. min is the smallest code point that needs
    // this many bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, and this test also keeps the
    // loop below from reading past the view.
    if (at + length > text.size()) return 0;
    // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 that gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    unsigned code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

// Called once per metric name, before its samples, because the format wants all lines of one
// metric together under a single HELP and TYPE.
void WriteFamily(std::ostream& out, const char* name, const char* help)
{
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n";
}

}  // namespace

// Walks the text one UTF-8 sequence at a time, so that a valid character is copied whole and an
// invalid byte is replaced on its own.
std::string PrometheusLabelValue(std::string_view raw)
{
    static const char kHex[] = "0123456789abcdef";
    std::string value;
    value.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        const size_t length = Utf8Length(raw, i);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(c);
            // The literal is two backslashes and an x, which a reader of the format turns back
            // into one backslash. Byte 0xFF thus stands in the output as \\xff and is read as
            // \xff.
            value += "\\\\x";
            value += kHex[byte >> 4];
            value += kHex[byte & 15];
            // Only one byte is skipped, so decoding starts afresh at the next. In a text ending
            // with E2 82, both bytes are escaped in turn: the first lacks its third byte, the
            // second cannot start a sequence.
            ++i;
            continue;
        }
        if (c == '\\')
            value += "\\\\";
        else if (c == '"')
            value += "\\\"";
        else if (c == '\n')
            value += "\\n";
        else
            value.append(raw.substr(i, length));
        i += length;
    }
    return value;
}

void WritePrometheusMetrics(const ScanMetrics& metrics, std::ostream& out)
{
    // Escaping happens once per folder here, since each label set is used again in every family
    // below. labels[i] belongs to metrics.folders[i], so the two must keep the same order and
    // length.
    const std::string host = PrometheusLabelValue(metrics.host);
    std::vector<std::string> labels;
    labels.reserve(metrics.folders.size());
    for (const FolderMetric& folder : metrics.folders)
        labels.push_back("{host=\"" + host + "\",path=\"" + PrometheusLabelValue(folder.path) +
                         "\"} ");
    struct Family {
        const char* name;
        const char* help;
        // A pointer to member lets one loop write all the folder families; a further uint64_t
        // field of FolderMetric needs just another row in kFamilies.
        uint64_t FolderMetric::*value;
    };
    static const Family kFamilies[] = {
        {"kestova_folder_bytes", "Size of the files in the folder and below it, in bytes.",
         &FolderMetric::bytes},
        {"kestova_folder_allocated_bytes",
         "Space allocated to the files in the folder and below it, in bytes.",
         &FolderMetric::allocated},
        {"kestova_folder_files", "Number of files in the folder and below it.",
         &FolderMetric::files},
    };
    // The families are the outer loop, which keeps the samples of one metric together. Without
    // folders, the headers are still written, with no samples.
    for (const Family& family : kFamilies) {
        WriteFamily(out, family.name, family.help);
        for (size_t i = 0; i < metrics.folders.size(); ++i)
            out << family.name << labels[i] << metrics.folders[i].*family.value << '\n';
    }
    const std::string hostOnly = "{host=\"" + host + "\"} ";
    WriteFamily(out, "kestova_scan_duration_seconds", "How long the scan took, in seconds.");
    // A double goes out with the stream's own precision, six significant digits unless the caller
    // changed it.
    out << "kestova_scan_duration_seconds" << hostOnly << metrics.durationSeconds << '\n';
    WriteFamily(out, "kestova_scan_timestamp_seconds",
                "When the scan ended, in seconds since 1970-01-01 UTC.");
    // Written from integers, because a double at the default precision would lose the seconds.
    // 1700000000045 ms gives 1700000000, then the digits 0, 4 and 5: 1700000000.045. The separate
    // digits keep the leading zeros of the milliseconds.
    out << "kestova_scan_timestamp_seconds" << hostOnly << metrics.timestampMs / 1000 << '.'
        << (metrics.timestampMs % 1000) / 100 << (metrics.timestampMs % 100) / 10
        << metrics.timestampMs % 10 << '\n';
    WriteFamily(out, "kestova_unreadable_folders",
                "Folders the scan could not read, counted as empty.");
    out << "kestova_unreadable_folders" << hostOnly << metrics.unreadableFolders << '\n';
}

// Formats everything in memory first, so that the file is only created once its content is
// complete. Each later step runs only while error is 0, and the first error is the one reported.
std::string WritePrometheusFile(const ScanMetrics& metrics, const std::string& path)
{
    std::ostringstream text;
    WritePrometheusMetrics(metrics, text);
    const std::string body = text.str();
    // In the same folder, so that the rename never crosses a file system; a collector skips
    // names that do not end in ".prom".
    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the X's in the string itself, so temporary holds the real name for the
    // rename and unlink below. When it fails there is no file to remove.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    size_t written = 0;
    int error = 0;
    // write may take only part of the data, so the loop goes on from what was taken. EINTR leaves
    // error at 0 and the same piece is tried again.
    while (written < body.size() && error == 0) {
        const ssize_t n = write(fd, body.data() + written, body.size() - written);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) written += static_cast<size_t>(n);
    }
    // Readable by the collector, which runs as a user of its own (mkostemp makes it 0600).
    if (error == 0 && fchmod(fd, 0644) != 0) error = errno;
    // The descriptor is closed on failure too. close can report a late write error, so it comes
    // before the rename, which must not replace the old file with an incomplete one.
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0) return {};
    // The cause is already kept in error, so whatever unlink does to errno cannot change the
    // message.
    unlink(temporary.c_str());
    return "cannot write " + path + ": " + std::strerror(error);
}
