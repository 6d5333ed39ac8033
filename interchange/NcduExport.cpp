// SPDX-License-Identifier: GPL-3.0-or-later

#include "interchange/NcduExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "interchange/NcduExportEntries.h"
#include "interchange/NcduWriter.h"
#include "platform/fs/DirectoryReader.h"
#include "platform/fs/FolderOpening.h"

namespace {

constexpr size_t kListingBufferSize = 64 * 1024;
// Files of one folder held back until the folder is known to be readable; past this the
// folder's info is written first and the rest streams.
constexpr size_t kHeldFilesLimit = 4 << 20;
constexpr size_t kOpenLevels = 64;

// A folder on the way down.
struct Level {
    std::string name;  // relative to the parent; the whole path for the top folder
    int fd = -1;
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint64_t mount = 0;
    std::vector<ExportMeta> subfolders;  // still to be written
    size_t next = 0;
};

class ExportWalk {
public:
    ExportWalk(std::string rootKey, std::ostream& out, const NcduExportOptions& options)
        : m_rootKey(std::move(rootKey)),
          m_writer(out),
          m_options(options),
          m_listing(new char[kListingBufferSize])
    {
    }

    ~ExportWalk()
    {
        for (Level& level : m_levels) CloseLevel(level);  // when memory ran out part way
    }

    NcduExportResult Run()
    {
        struct stat st {};
        if (lstat(m_rootKey.c_str(), &st) != 0) {
            m_result.error = m_rootKey + ": " + std::strerror(errno);
            return m_result;
        }
        if (!S_ISDIR(st.st_mode)) {
            m_result.error = m_rootKey + ": not a folder";
            return m_result;
        }
        m_writer.Begin(m_options.progver, time(nullptr), m_options.host);
        std::string shown = m_rootKey;
        if (shown.size() > 1) shown.pop_back();
        Level root;
        root.name = m_rootKey;
        root.fd = OpenFolderAt(AT_FDCWD, m_rootKey.c_str());
        if (root.fd < 0 && (errno == EMFILE || errno == ENFILE)) m_descriptorsShort = true;
        m_mounts.emplace(m_rootKey, root.fd, m_options.crossMounts);
        PlanLevels();
        ExportMeta self = MetaOf(shown, st);
        self.mount = m_mounts->TopMount();
        Write(root, self, true);
        m_levels.push_back(std::move(root));
        while (!m_levels.empty() && !m_writer.Failed() && !m_descriptorsShort) Step();
        if (m_descriptorsShort) {
            m_result.descriptorLimit = OpenFileLimit();
            m_result.error = DescriptorsShortText(m_rootKey, m_result.descriptorLimit);
            return m_result;
        }
        if (!m_writer.Finish()) {
            m_result.error = std::string("cannot write the output: ") + std::strerror(m_writer.Error());
            return m_result;
        }
        m_result.ok = true;
        return m_result;
    }

private:
    void Step()
    {
        Level& level = m_levels.back();
        if (level.next == level.subfolders.size()) {
            m_writer.EndFolder();
            Leave();
            return;
        }
        ExportMeta meta = std::move(level.subfolders[level.next++]);
        const int parentFd = LevelFd(m_levels.size() - 1);
        Level child;
        child.name = meta.name;
        child.fd = parentFd >= 0 ? OpenChild(parentFd, meta.name) : -1;
        Write(child, meta, false);
        m_levels.push_back(std::move(child));
        CloseShallowLevels();
    }

    // Folders kept open on the way down: what the open-file limit leaves after those open now
    // and a reserve, at most kOpenLevels.
    void PlanLevels()
    {
        const uint64_t limit = OpenFileLimit();
        const uint64_t inUse = CountOpenDescriptors(limit);
        const uint64_t reserve = std::min<uint64_t>(16, limit / 8);
        const uint64_t budget = limit > inUse + reserve + 2 ? limit - inUse - reserve : 2;
        m_openLevels = static_cast<size_t>(std::clamp<uint64_t>(budget - 1, 1, kOpenLevels));
    }

    int OpenChild(int parentFd, const std::string& name)
    {
        return OpenKeeping(parentFd, name, m_levels.size() - 1);
    }

    // Opens `name` in `dirFd` (the open folder of level `keep`); out of descriptors, closes every
    // other level and tries again. Still out of them, the walk cannot go on: the export fails
    // rather than leave the folder out.
    int OpenKeeping(int dirFd, const std::string& name, size_t keep)
    {
        int fd = OpenFolderAt(dirFd, name.c_str());
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            for (size_t i = 0; i < m_levels.size(); ++i)
                if (i != keep) CloseLevel(m_levels[i]);
            fd = OpenFolderAt(dirFd, name.c_str());
            if (fd < 0 && (errno == EMFILE || errno == ENFILE)) m_descriptorsShort = true;
        }
        return fd;
    }

    void Leave()
    {
        Level done = std::move(m_levels.back());
        m_levels.pop_back();
        if (!m_levels.empty()) {
            Level& parent = m_levels.back();
            if (parent.fd < 0 && parent.next < parent.subfolders.size() && done.fd >= 0)
                ReopenFromChild(parent, done.fd);
        }
        CloseLevel(done);
    }

    // The parent of a folder still open is its "..", when that is still the same folder.
    void ReopenFromChild(Level& parent, int childFd)
    {
        const int fd = openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == parent.dev && st.st_ino == parent.ino) {
            parent.fd = fd;
            return;
        }
        if (fd >= 0) close(fd);
    }

    // The open folder of level `i`, reopened along the path from the nearest open ancestor.
    int LevelFd(size_t i)
    {
        if (m_levels[i].fd >= 0) return m_levels[i].fd;
        size_t first = i;
        while (first > 0 && m_levels[first - 1].fd < 0) --first;
        for (size_t k = first; k <= i; ++k) {
            const int base = k == 0 ? AT_FDCWD : m_levels[k - 1].fd;
            if (k > 0 && base < 0) return -1;
            m_levels[k].fd = OpenKeeping(base, m_levels[k].name, k == 0 ? SIZE_MAX : k - 1);
            // The one above is needed no more when it lies above the levels kept open.
            if (k > 0 && m_levels.size() - (k - 1) > m_openLevels) CloseLevel(m_levels[k - 1]);
        }
        return m_levels[i].fd;
    }

    void CloseShallowLevels()
    {
        if (m_levels.size() <= m_openLevels) return;
        CloseLevel(m_levels[m_levels.size() - m_openLevels - 1]);
    }

    static void CloseLevel(Level& level)
    {
        if (level.fd >= 0) close(level.fd);
        level.fd = -1;
    }

    // Lists the level's folder (already opened, or not openable) and writes its info and files;
    // its subfolders are kept in the level, to be written after.
    void Write(Level& level, const ExportMeta& self, bool top)
    {
        level.dev = self.dev;
        level.ino = self.ino;
        level.mount = self.mount;
        m_held.clear();
        m_infoWritten = false;
        bool readError = level.fd < 0;
        if (level.fd >= 0) readError = !List(level, self, top);
        if (!m_infoWritten) WriteInfo(self, top, readError);
        m_writer.Raw(m_held);
        m_held.clear();
        if (readError) ++m_result.unreadable;
        ++m_result.folders;
    }

    void WriteInfo(const ExportMeta& self, bool top, bool readError)
    {
        const bool otherDevice = !top && !m_levels.empty() && self.dev != m_levels.back().dev;
        m_writer.Folder(FolderRecord(self, top, readError, otherDevice));
        m_infoWritten = true;
    }

    // False when the folder could not be listed whole (or its entries not examined).
    bool List(Level& level, const ExportMeta& self, bool top)
    {
        DirectoryReader reader(level.fd, m_listing.get(), kListingBufferSize);
        DirectoryEntry entry;
        bool complete = true;
        std::string key;  // the folder's own, when a skip pattern needs paths
        if (m_options.skip && m_options.skip->NeedsPaths()) key = KeyOf(level);
        while (reader.Next(entry)) {
            if (IsDotOrDotDot(entry.name)) continue;
            struct stat st;
            uint64_t mount;
            if (StatEntryAt(level.fd, entry.name, entry.type, st, mount) != 0) {
                if (errno == EACCES) complete = false;  // listed, but not searchable
                continue;
            }
            if (S_ISDIR(st.st_mode) && EntersSubfolder(*m_mounts, self, entry.name, st, mount, [&] {
                    return (key.empty() ? KeyOf(level) : key) + entry.name;
                })) {
                if (SkippedByPattern(m_options, key, entry.name, m_path)) {
                    AppendExcludedFolder(m_held, entry.name, st, "pattern");
                    continue;
                }
                level.subfolders.push_back(MetaOf(entry.name, st));
                level.subfolders.back().mount = mount;
                continue;
            }
            HoldEntry(entry.name, st);
            if (m_held.size() > kHeldFilesLimit) {
                if (!m_infoWritten) WriteInfo(self, top, false);
                m_writer.Raw(m_held);
                m_held.clear();
            }
        }
        return complete && !reader.Failed();
    }

    // The key (ending with "/") of the folder `level`, whose ancestors are the levels now.
    std::string KeyOf(const Level& level) const
    {
        if (m_levels.empty()) return level.name;  // the top, named by its key
        std::string key = m_levels[0].name;
        for (size_t i = 1; i < m_levels.size(); ++i) key.append(m_levels[i].name).append("/");
        return key.append(level.name).append("/");
    }

    void HoldEntry(const char* name, const struct stat& st)
    {
        if (AppendHeldEntry(m_held, name, st)) ++m_result.files;
    }

    const std::string m_rootKey;
    NcduWriter m_writer;
    const NcduExportOptions& m_options;
    std::unique_ptr<char[]> m_listing;
    std::optional<MountBoundaries> m_mounts;  // made when the top is open
    std::vector<Level> m_levels;
    std::string m_held;
    std::string m_path;  // scratch for the skip patterns
    bool m_infoWritten = false;
    size_t m_openLevels = kOpenLevels;
    bool m_descriptorsShort = false;  // out of descriptors with only what the walk needs open
    NcduExportResult m_result;
};

}  // namespace

NcduExportResult ExportNcdu(const std::string& rootKey, std::ostream& out,
                            const NcduExportOptions& options)
{
    if (options.threads > 1) return ExportNcduParallel(rootKey, out, options);
    ExportWalk walk(rootKey, out, options);
    return walk.Run();
}
