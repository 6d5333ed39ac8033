// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/ChangeWatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "platform/fs/SubfolderListing.h"
#include "platform/fs/Volumes.h"

namespace {

bool IsBelowOrAt(const std::string& path, const std::string& top)
{
    return path.starts_with(top);  // keys end with "/": a prefix is a whole ancestor
}

std::string AsKey(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The inotify watches held now by processes of this user (from their descriptors' fdinfo).
size_t WatchesInUse(const std::string& procRoot)
{
    size_t used = 0;
    DIR* proc = opendir(procRoot.c_str());
    if (!proc) return 0;
    const uid_t me = geteuid();
    while (const dirent* pid = readdir(proc)) {
        if (pid->d_name[0] < '0' || pid->d_name[0] > '9') continue;
        const std::string base = procRoot + "/" + pid->d_name;
        struct stat st;
        if (stat(base.c_str(), &st) != 0 || st.st_uid != me) continue;
        DIR* fds = opendir((base + "/fd").c_str());
        if (!fds) continue;
        while (const dirent* fd = readdir(fds)) {
            if (fd->d_name[0] == '.') continue;
            char target[64];
            const ssize_t n =
                readlink((base + "/fd/" + fd->d_name).c_str(), target, sizeof target - 1);
            if (n <= 0 || std::string_view(target, static_cast<size_t>(n)) != "anon_inode:inotify")
                continue;
            std::ifstream info(base + "/fdinfo/" + fd->d_name);
            for (std::string line; std::getline(info, line);)
                if (line.starts_with("inotify wd:")) ++used;
        }
        closedir(fds);
    }
    closedir(proc);
    return used;
}

// One information record of a fanotify event: the folder (its file system's id and handle, as
// one key) and, for the kinds that carry one, an entry's name.
struct InfoRecord {
    uint8_t type = 0;
    size_t length = 0;  // of the whole record: the next one follows
    std::string folderKey;
    std::string name;
};

bool ReadInfoRecord(const char* info, size_t available, InfoRecord& out)
{
    // The kernel packs records to 4 bytes, not to their structures' alignment: each part is
    // copied out before it is read.
    constexpr size_t kFsid = sizeof(fanotify_event_info_header);
    constexpr size_t kHandle = kFsid + sizeof(__kernel_fsid_t);
    fanotify_event_info_header header;
    file_handle handle;
    if (available < kHandle + sizeof handle) return false;
    std::memcpy(&header, info, sizeof header);
    std::memcpy(&handle, info + kHandle, sizeof handle);
    const size_t length = header.len ? std::min<size_t>(header.len, available) : available;
    const size_t named = kHandle + sizeof handle + handle.handle_bytes;
    if (named > length) return false;
    out.type = header.info_type;
    out.length = length;
    out.folderKey.assign(info + kFsid, named - kFsid);
    out.name.clear();
    if (out.type == FAN_EVENT_INFO_TYPE_DFID_NAME ||
        out.type == FAN_EVENT_INFO_TYPE_OLD_DFID_NAME ||
        out.type == FAN_EVENT_INFO_TYPE_NEW_DFID_NAME)
        out.name.assign(info + named, strnlen(info + named, length - named));
    return true;
}

}  // namespace

WatchReach ReachOfFileSystem(long fsType, std::string_view typeName)
{
    // NFS, SMB, CIFS, SMB2, 9p, AFS, kAFS, Ceph, Coda.
    static constexpr long kNetwork[] = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x01021997,
                                        0x5346414F, 0x6B414653, 0x00C36400, 0x73757245};
    if (std::find(std::begin(kNetwork), std::end(kNetwork), fsType) != std::end(kNetwork))
        return WatchReach::Nothing;
    constexpr long kFuse = 0x65735546;
    if (fsType != kFuse) return WatchReach::Everything;
    // fuseblk stores on a local device: only this mount changes it.
    if (typeName == "fuseblk") return WatchReach::Everything;
    return IsLocalFileSystem(typeName) ? WatchReach::ThisComputer : WatchReach::Nothing;
}

MountReach ReachOfFolder(const std::string& folder)
{
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) != 0) return {};
    const long type = static_cast<long>(fs.f_type);
    // Most are local: the mount table is read only for the others.
    if (ReachOfFileSystem(type, {}) == WatchReach::Everything) return {};
    MountReach reach;
    const std::vector<MountInfoEntry> mounts = ReadMountInfo();
    if (const MountInfoEntry* mount = MountShowing(mounts, folder)) {
        reach.type = mount->type;
        reach.mountPoint = mount->mountPoint;
    }
    reach.reach = ReachOfFileSystem(type, reach.type);
    return reach;
}

size_t InotifyWatchBudget(const std::string& maxWatchesFile, const std::string& procRoot)
{
    std::ifstream in(maxWatchesFile);
    size_t max = 0;
    if (!(in >> max)) return 0;
    const size_t used = WatchesInUse(procRoot);
    return used >= max ? 0 : (max - used) / 2;
}

// ---- inotify ----

InotifyWatcher::InotifyWatcher(int fd, size_t budget) : m_fd(fd), m_budget(budget) {}

InotifyWatcher::~InotifyWatcher()
{
    close(m_fd);
}

WatchOutcome InotifyWatcher::Watch(const std::string& folder)
{
    if (m_watches.contains(folder)) return WatchOutcome::Watched;
    if (m_paths.size() + m_removing.size() >= m_budget) return WatchOutcome::OverBudget;
    constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                               IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF |
                               IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
    const int wd = inotify_add_watch(m_fd, folder.c_str(), kMask);
    if (wd < 0) return errno == ENOSPC ? WatchOutcome::OverBudget : WatchOutcome::Refused;
    // A folder forgotten and watched again (moved back, or found anew) gets its old watch back
    // from the kernel: it must not be ended now.
    m_removing.erase(wd);
    // The same folder under another path (a bind mount) shares the watch: the first path stays.
    if (m_paths.emplace(wd, folder).second) m_watches.emplace(folder, wd);
    return WatchOutcome::Watched;
}

void InotifyWatcher::UnwatchBelow(const std::string& folder)
{
    // Keys below `folder` sort right after it.
    for (auto it = m_watches.lower_bound(folder);
         it != m_watches.end() && IsBelowOrAt(it->first, folder);) {
        m_removing.insert(it->second);
        m_paths.erase(it->second);
        it = m_watches.erase(it);
    }
}

void InotifyWatcher::Drain(const std::function<void(const FolderChange&)>& deliver)
{
    DrainUntil(deliver, std::chrono::steady_clock::time_point::max());
}

bool InotifyWatcher::DrainUntil(const std::function<void(const FolderChange&)>& deliver,
                                std::chrono::steady_clock::time_point deadline)
{
    for (size_t n = 0; n < kRemovalsPerDrain && !m_removing.empty(); ++n) {
        inotify_rm_watch(m_fd, *m_removing.begin());
        m_removing.erase(m_removing.begin());
    }
    alignas(inotify_event) char buffer[64 * 1024];
    for (bool first = true;; first = false) {
        if (!first && std::chrono::steady_clock::now() >= deadline) return true;
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {  // EAGAIN: nothing more queued
            // The kernel queues both halves of a rename together: one left unpaired once the
            // queue is empty moved out (a drain stopped by its deadline keeps them for the next).
            m_movedFrom.clear();
            m_movedHere.clear();
            return false;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                deliver({FolderChange::Kind::Overflow, {}, {}, {}});
                continue;
            }
            const auto found = m_paths.find(event->wd);
            if (found == m_paths.end()) {
                if (event->mask & IN_IGNORED) m_removing.erase(event->wd);  // ended by the kernel
                continue;
            }
            const std::string path = found->second;
            if (event->mask & (IN_IGNORED | IN_UNMOUNT)) {
                // Another folder moved to its path since keeps its own watch there.
                if (const auto at = m_watches.find(path);
                    at != m_watches.end() && at->second == event->wd)
                    m_watches.erase(at);
                m_paths.erase(found);
                deliver({FolderChange::Kind::Lost, path, {}, {}});
                continue;
            }
            // Its own deletion is its parent's change (and IN_IGNORED follows).
            if (event->mask & IN_DELETE_SELF) continue;
            // A move its parent's watch paired is followed already (MoveWatches).
            if ((event->mask & IN_MOVE_SELF) && m_movedHere.erase(event->wd)) continue;
            if (event->mask & IN_MOVE_SELF) {
                // The watch follows the folder to wherever it went, which its path no longer
                // names (a watched top moved away is told by nothing else).
                inotify_rm_watch(m_fd, event->wd);
                m_watches.erase(path);
                m_paths.erase(found);
                deliver({FolderChange::Kind::Lost, path, {}, {}});
                continue;
            }
            const bool subfolderLeft =
                (event->mask & IN_ISDIR) && (event->mask & (IN_DELETE | IN_MOVED_FROM));
            const bool fileCame =
                !(event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO));
            const std::string name = event->len ? std::string(event->name) : std::string();
            deliver({FolderChange::Kind::Changed, path, subfolderLeft ? name : std::string(),
                     fileCame ? name : std::string()});
            // A subfolder's own attributes: the subfolder's change too, as fanotify tells it.
            if ((event->mask & IN_ISDIR) && (event->mask & IN_ATTRIB) && !name.empty())
                deliver({FolderChange::Kind::Changed, path + name + "/", {}, {}});
            if (!(event->mask & IN_ISDIR) || name.empty()) continue;
            if (event->mask & IN_MOVED_FROM) {
                m_movedFrom[event->cookie] = path + name + "/";
            } else if (event->mask & IN_MOVED_TO) {
                const auto from = m_movedFrom.find(event->cookie);
                if (from == m_movedFrom.end()) continue;  // moved in from outside
                const std::string to = path + name + "/";
                MoveWatches(from->second, to);
                deliver({FolderChange::Kind::Moved, from->second, {}, {}, to});
                m_movedFrom.erase(from);
            }
        }
    }
}

void InotifyWatcher::MoveWatches(const std::string& from, const std::string& to)
{
    std::vector<std::pair<std::string, int>> moved;
    // Keys below `from` sort right after it.
    for (auto it = m_watches.lower_bound(from);
         it != m_watches.end() && IsBelowOrAt(it->first, from);) {
        moved.emplace_back(to + it->first.substr(from.size()), it->second);
        it = m_watches.erase(it);
    }
    for (auto& [path, wd] : moved) {
        if (path == to) m_movedHere.insert(wd);
        m_paths[wd] = path;
        m_watches[path] = wd;
    }
}

std::unique_ptr<ChangeWatcher> MakeInotifyWatcher(std::optional<size_t> budget)
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<InotifyWatcher>(fd, budget ? *budget : InotifyWatchBudget());
}

// ---- fanotify ----

FanotifyWatcher::FanotifyWatcher(int fd) : m_fd(fd) {}

FanotifyWatcher::~FanotifyWatcher()
{
    for (const Marked& mark : m_marks) close(mark.mountFd);
    for (const auto& top : m_topIds) close(top.second.fd);
    close(m_fd);
}

WatchOutcome FanotifyWatcher::Watch(const std::string& folder)
{
    if (TopOf(folder)) return WatchOutcome::Watched;
    const int dirFd = OpenFolderPath(folder);
    if (dirFd < 0) return WatchOutcome::Refused;
    struct statfs fs;
    if (fstatfs(dirFd, &fs) != 0) {
        close(dirFd);
        return WatchOutcome::Refused;
    }
    Marked mark;
    std::memcpy(mark.fsid, &fs.f_fsid, sizeof mark.fsid);
    const bool marked = std::any_of(m_marks.begin(), m_marks.end(), [&](const Marked& m) {
        return std::memcmp(m.fsid, mark.fsid, sizeof mark.fsid) == 0;
    });
    if (!marked) {
        constexpr uint64_t kMask = FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO |
                                   FAN_MODIFY | FAN_ATTRIB | FAN_CLOSE_WRITE | FAN_DELETE_SELF |
                                   FAN_ONDIR;
        mark.mountFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        const auto markWith = [&](uint64_t mask) {
            return fanotify_mark(m_fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, mask, dirFd, nullptr) ==
                   0;
        };
        // FAN_RENAME (kernel 5.17) names both ends of a rename; without it a renamed folder is
        // a folder gone and a folder new.
        if (mark.mountFd < 0 ||
            (!markWith(kMask | FAN_RENAME) && (errno != EINVAL || !markWith(kMask)))) {
            if (mark.mountFd >= 0) close(mark.mountFd);
            close(dirFd);
            return WatchOutcome::Refused;
        }
        m_marks.push_back(mark);
    }
    // A top inside another makes it redundant.
    UnwatchBelow(folder);
    m_tops.push_back(folder);
    // Held open, its inode cannot be freed and its number given to a folder made in its place.
    struct stat st {};
    fstat(dirFd, &st);
    m_topIds[folder] = {dirFd, st.st_dev, st.st_ino};
    return WatchOutcome::Watched;
}

void FanotifyWatcher::UnwatchBelow(const std::string& folder)
{
    // The marks stay (another top may share the file system); events outside the tops are
    // dropped as they come.
    std::erase_if(m_tops, [&](const std::string& top) { return IsBelowOrAt(top, folder); });
    std::erase_if(m_topIds, [&](const auto& top) {
        if (!IsBelowOrAt(top.first, folder)) return false;
        close(top.second.fd);
        return true;
    });
}

std::pair<dev_t, ino_t> FanotifyWatcher::IdOf(const std::string& folder)
{
    // Without its last "/": a link standing there now is not followed.
    const std::string path = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {0, 0};
    return {st.st_dev, st.st_ino};
}

void FanotifyWatcher::LoseTopsGone(const std::function<void(const FolderChange&)>& deliver)
{
    std::vector<std::string> lost;
    for (const std::string& top : m_tops) {
        const auto held = m_topIds.find(top);
        struct stat st;
        if (held == m_topIds.end() || fstat(held->second.fd, &st) != 0 || st.st_nlink == 0 ||
            IdOf(top) != std::pair(held->second.dev, held->second.ino))
            lost.push_back(top);
    }
    for (const std::string& top : lost) {
        UnwatchBelow(top);
        deliver({FolderChange::Kind::Lost, top, {}, {}});
    }
}

const std::string* FanotifyWatcher::TopOf(const std::string& path) const
{
    for (const std::string& top : m_tops)
        if (IsBelowOrAt(path, top)) return &top;
    return nullptr;
}

std::string FanotifyWatcher::FolderOfHandle(const std::string& fsidAndHandle)
{
    int32_t fsid[2];
    std::memcpy(fsid, fsidAndHandle.data(), sizeof fsid);
    const auto mark = std::find_if(m_marks.begin(), m_marks.end(), [&](const Marked& m) {
        return std::memcmp(m.fsid, fsid, sizeof m.fsid) == 0;
    });
    if (mark == m_marks.end()) return {};
    // open_by_handle_at wants an aligned, writable handle: a copy of the event's.
    const size_t size = fsidAndHandle.size() - sizeof fsid;
    std::vector<uint64_t> copy((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    std::memcpy(copy.data(), fsidAndHandle.data() + sizeof fsid, size);
    const int fd = open_by_handle_at(mark->mountFd, reinterpret_cast<file_handle*>(copy.data()),
                                     O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    char path[PATH_MAX];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    close(fd);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof path) || path[0] != '/') return {};
    return AsKey(std::string(path, static_cast<size_t>(n)));
}

std::string FanotifyWatcher::EntryOfRecord(const char* record, size_t length,
                                           std::unordered_map<std::string, std::string>& resolved)
{
    InfoRecord info;
    if (!ReadInfoRecord(record, length, info) || info.name.empty()) return {};
    auto found = resolved.find(info.folderKey);
    if (found == resolved.end())
        found = resolved.emplace(info.folderKey, FolderOfHandle(info.folderKey)).first;
    const std::string& folder = found->second;
    if (folder.empty() || !TopOf(folder)) return {};
    return folder + info.name + "/";
}

void FanotifyWatcher::Drain(const std::function<void(const FolderChange&)>& deliver)
{
    DrainUntil(deliver, std::chrono::steady_clock::time_point::max());
}

bool FanotifyWatcher::DrainUntil(const std::function<void(const FolderChange&)>& deliver,
                                 std::chrono::steady_clock::time_point deadline)
{
    // Smaller than inotify's: most events cost an open_by_handle_at, and the deadline is only
    // looked at between two reads.
    char buffer[16 * 1024];
    // Many events name the same folder: its handle is opened once per drain.
    std::unordered_map<std::string, std::string> resolved;
    InfoRecord info;
    bool stopped = false;
    for (bool first = true;; first = false) {
        if (!first && std::chrono::steady_clock::now() >= deadline) {
            stopped = true;
            break;
        }
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        const size_t length = static_cast<size_t>(n);
        for (size_t at = 0; at + sizeof(fanotify_event_metadata) <= length;) {
            fanotify_event_metadata event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.event_len < sizeof event || at + event.event_len > length) break;
            const char* record = buffer + at;
            at += event.event_len;
            if (event.mask & FAN_Q_OVERFLOW) {
                // One queue for every top: each of them may have lost events.
                for (const std::string& top : m_tops)
                    deliver({FolderChange::Kind::Overflow, top, {}, {}});
                continue;
            }
            if (event.fd >= 0) close(event.fd);  // never with folder handles; kept safe
            if (event.event_len <= event.metadata_len) continue;
            const char* infos = record + event.metadata_len;
            const size_t infoLength = event.event_len - event.metadata_len;
            if (event.mask & FAN_RENAME) {
                // Never merged with other events: the old folder and name, then the new. The
                // parents' own changes come as FAN_MOVED_FROM and FAN_MOVED_TO.
                if (!(event.mask & FAN_ONDIR) || !ReadInfoRecord(infos, infoLength, info)) continue;
                const size_t second = info.length;
                const std::string from = EntryOfRecord(infos, infoLength, resolved);
                const std::string to = EntryOfRecord(infos + second, infoLength - second, resolved);
                if (!from.empty() && !to.empty())
                    deliver({FolderChange::Kind::Moved, from, {}, {}, to});
                continue;
            }
            if (!ReadInfoRecord(infos, infoLength, info) ||
                (info.type != FAN_EVENT_INFO_TYPE_DFID_NAME &&
                 info.type != FAN_EVENT_INFO_TYPE_DFID))
                continue;
            auto found = resolved.find(info.folderKey);
            if (found == resolved.end())
                found = resolved.emplace(info.folderKey, FolderOfHandle(info.folderKey)).first;
            const std::string& folder = found->second;
            if (folder.empty() || !TopOf(folder)) continue;
            // A folder's own deletion is its parent's change.
            if ((event.mask & FAN_DELETE_SELF) && (event.mask & FAN_ONDIR)) continue;
            std::string gone, arrived;
            if (info.type == FAN_EVENT_INFO_TYPE_DFID_NAME) {
                const bool onDir = (event.mask & FAN_ONDIR) != 0;
                if (onDir && (event.mask & (FAN_DELETE | FAN_MOVED_FROM))) gone = info.name;
                if (!onDir && (event.mask & (FAN_CREATE | FAN_MOVED_TO))) arrived = info.name;
            }
            deliver({FolderChange::Kind::Changed, folder, std::move(gone), std::move(arrived)});
        }
    }
    LoseTopsGone(deliver);
    return stopped;
}

std::unique_ptr<ChangeWatcher> MakeFanotifyWatcher()
{
    // An unlimited queue: a busy writer (a build, an unpacked archive) fills the 16,384 events
    // of a bounded one within a tick, and each overflow costs a rescan of every watched top. It
    // needs CAP_SYS_ADMIN, as the filesystem marks do; the kernel charges the events to this
    // process's memory cgroup, and each tick drains them.
    constexpr unsigned kFlags = FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_CLOEXEC | FAN_NONBLOCK;
    int fd = fanotify_init(kFlags | FAN_UNLIMITED_QUEUE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fd = fanotify_init(kFlags, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<FanotifyWatcher>(fd);
}

std::unique_ptr<ChangeWatcher> MakeChangeWatcher()
{
    if (auto watcher = MakeFanotifyWatcher()) return watcher;
    return MakeInotifyWatcher();
}
