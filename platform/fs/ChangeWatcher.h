// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Watching scanned folders for changes, so that their totals can follow the disk after a scan:
// the kernel says which folder changed, never which file (nothing is remembered per file).
//
// Two mechanisms behind one interface:
// - FanotifyWatcher: one mark per file system (FAN_MARK_FILESYSTEM, FAN_REPORT_DFID_NAME),
//   each event's folder found again from its handle with open_by_handle_at. Needs
//   CAP_SYS_ADMIN and a kernel that reports folder handles (5.9 and later); covers every
//   folder below a watched one at no cost per folder.
// - InotifyWatcher: one watch per folder (IN_DONT_FOLLOW, IN_ONLYDIR: a folder swapped for a
//   link is never watched through it), within a budget of the user's free watches.
//
// Paths are table keys (absolute, ending with "/"). Changes name the folder whose entries
// changed (an entry created, deleted, moved in or out, written, its attributes changed), and a
// folder whose own attributes changed (made readable, say: inotify hears it on the parent's
// watch, as an unreadable folder has none of its own);
// Overflow says the kernel dropped events (path: the watched top whose events may be lost,
// empty when the kernel cannot say which); Lost says a folder's watch ended under it (the folder
// was deleted, moved away or its file system unmounted; fanotify: a top gone, replaced or
// unmounted, seen at the next Drain; inotify: a folder deleted, moved away or unmounted). Moved
// says a subfolder went from `path` to `to` within the watched folders, in one rename the kernel
// reported as such (inotify: IN_MOVED_FROM and IN_MOVED_TO paired by their cookie; fanotify:
// FAN_RENAME, kernel 5.17 and later); the Changed events of both parents come as well, so a
// receiver that cannot keep the folder's record may ignore it. A rename the kernel does not pair
// (moved out of the watched folders, or in from outside) comes only as those changes. inotify names
// folders where they stood when the event happened; fanotify where they stand when Drain reads it,
// so a change read before a move may already name the folder's new path.
//
// Threading: one thread at a time per watcher (the owner's); Descriptor() may be polled from
// any thread.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct FolderChange {
    enum class Kind { Changed, Overflow, Lost, Moved };
    Kind kind = Kind::Changed;
    std::string path;
    // Changed only: the name of a subfolder that left `path` (deleted, moved out or renamed),
    // or of one that may have been replaced by another of the same name; empty otherwise.
    std::string gone;
    // Changed only: the name of an entry other than a folder that came to `path` (created,
    // linked, moved in); empty otherwise.
    std::string arrived;
    // Moved only: the folder's key after the move (`path`: before it).
    std::string to = {};
};

// What a watch hears on a file system: the kernel only knows of changes made through it here.
enum class WatchReach {
    Everything,    // local file systems
    ThisComputer,  // FUSE: what is changed through this mount here, not what its server changes
    Nothing,       // network file systems: changes made elsewhere never reach this kernel
};
// From statfs's f_type and the mount table's name of the type ("fuse.sshfs": FUSE to a server).
WatchReach ReachOfFileSystem(long fsType, std::string_view typeName);
struct MountReach {
    WatchReach reach = WatchReach::Everything;
    std::string type;        // the mount table's name of the file system type
    std::string mountPoint;  // as the mount table shows it
};
// The reach of the file system holding `folder` (Everything when statfs fails: the watch then
// says what it can).
MountReach ReachOfFolder(const std::string& folder);

enum class WatchOutcome {
    Watched,     // the folder is watched (or already covered by a mark on its file system)
    OverBudget,  // inotify: the budget of watches is used up
    Refused,     // the kernel refused (a network or FUSE file system, a folder gone)
};

class ChangeWatcher {
public:
    virtual ~ChangeWatcher() = default;
    // "fanotify" or "inotify".
    virtual const char* Mechanism() const = 0;
    // True when watching a folder also watches every folder below it on its file system.
    virtual bool CoversSubtrees() const = 0;
    // Starts watching `folder`; changes below a watched top are reported only for folders
    // within a watched top (fanotify) or for watched folders themselves (inotify).
    virtual WatchOutcome Watch(const std::string& folder) = 0;
    // Stops watching `folder` and every folder below it.
    virtual void UnwatchBelow(const std::string& folder) = 0;
    // Folders watched one by one (inotify), or tops (fanotify).
    virtual size_t WatchCount() const = 0;
    // The descriptor that becomes readable when changes are queued.
    virtual int Descriptor() const = 0;
    // Reads what the kernel queued, without waiting, and hands each change to `deliver`
    // (the same folder may come many times: the caller coalesces).
    virtual void Drain(const std::function<void(const FolderChange&)>& deliver) = 0;
    // Drain, stopping between two reads once `deadline` has passed (a writer can queue events
    // as fast as they are read): true when it stopped so, with events maybe left.
    virtual bool DrainUntil(const std::function<void(const FolderChange&)>& deliver,
                            std::chrono::steady_clock::time_point /*deadline*/)
    {
        Drain(deliver);
        return false;
    }
};

// The inotify watches this program may take: half of those still free under the user's
// fs.inotify.max_user_watches (other programs need theirs). `maxWatchesFile` and `procRoot`
// are seams for tests.
size_t InotifyWatchBudget(
    const std::string& maxWatchesFile = "/proc/sys/fs/inotify/max_user_watches",
    const std::string& procRoot = "/proc");

class InotifyWatcher final : public ChangeWatcher {
public:
    // `budget`: watches at most (InotifyWatchBudget() when not given). Null when inotify
    // cannot start (see MakeInotifyWatcher).
    explicit InotifyWatcher(int fd, size_t budget);
    ~InotifyWatcher() override;
    const char* Mechanism() const override { return "inotify"; }
    bool CoversSubtrees() const override { return false; }
    WatchOutcome Watch(const std::string& folder) override;
    void UnwatchBelow(const std::string& folder) override;
    size_t WatchCount() const override { return m_paths.size(); }
    int Descriptor() const override { return m_fd; }
    void Drain(const std::function<void(const FolderChange&)>& deliver) override;
    bool DrainUntil(const std::function<void(const FolderChange&)>& deliver,
                    std::chrono::steady_clock::time_point deadline) override;
    // Watches UnwatchBelow let go of that the kernel still holds: a subtree moved away may hold
    // tens of thousands, so UnwatchBelow only forgets them (their events are passed over) and
    // each Drain asks the kernel to end at most kRemovalsPerDrain of them. They count against
    // the budget until then.
    size_t RemovalsPending() const { return m_removing.size(); }
    static constexpr size_t kRemovalsPerDrain = 1024;

private:
    // The watches at or below `from` follow their folders to `to`: a watch descriptor stays
    // with its inode, only the paths kept for it change.
    void MoveWatches(const std::string& from, const std::string& to);

    int m_fd;
    size_t m_budget;
    std::unordered_map<int, std::string> m_paths;  // by watch descriptor
    std::map<std::string, int> m_watches;          // by path: a subtree is a range
    std::unordered_set<int> m_removing;            // forgotten, still held by the kernel
    // Subfolders moved from a watched folder, by the cookie the kernel pairs IN_MOVED_TO with.
    std::unordered_map<uint32_t, std::string> m_movedFrom;
    // Watches of folders moved by a pair in this drain: their own IN_MOVE_SELF is no loss.
    std::unordered_set<int> m_movedHere;
};
std::unique_ptr<ChangeWatcher> MakeInotifyWatcher(std::optional<size_t> budget = std::nullopt);

class FanotifyWatcher final : public ChangeWatcher {
public:
    explicit FanotifyWatcher(int fd);
    ~FanotifyWatcher() override;
    const char* Mechanism() const override { return "fanotify"; }
    bool CoversSubtrees() const override { return true; }
    WatchOutcome Watch(const std::string& folder) override;
    void UnwatchBelow(const std::string& folder) override;
    size_t WatchCount() const override { return m_tops.size(); }
    int Descriptor() const override { return m_fd; }
    void Drain(const std::function<void(const FolderChange&)>& deliver) override;
    bool DrainUntil(const std::function<void(const FolderChange&)>& deliver,
                    std::chrono::steady_clock::time_point deadline) override;

private:
    struct Marked {
        int32_t fsid[2] = {0, 0};  // statfs's f_fsid, as events name the file system
        int mountFd = -1;          // a folder on the file system, for open_by_handle_at
    };
    // The watched top that holds `path`, or null.
    const std::string* TopOf(const std::string& path) const;
    // The folder's key from an event's file system id and folder handle (as the event holds
    // them, one after the other), or empty when it cannot be opened again (gone meanwhile).
    std::string FolderOfHandle(const std::string& fsidAndHandle);
    // The device and inode of the folder at `folder` ({0, 0}: none there).
    static std::pair<dev_t, ino_t> IdOf(const std::string& folder);
    // A mark says nothing when a top itself goes (deleted whole, its file system unmounted,
    // another folder or a link put in its place): each drain looks, and such a top is Lost.
    void LoseTopsGone(const std::function<void(const FolderChange&)>& deliver);

    // The folder key of the entry an information record names (its folder's path and its
    // name), or empty when that folder is gone or outside the tops.
    std::string EntryOfRecord(const char* record, size_t length,
                              std::unordered_map<std::string, std::string>& resolved);

    int m_fd;
    std::vector<std::string> m_tops;
    struct HeldTop {
        int fd = -1;  // the top as watching began, held open
        dev_t dev = 0;
        ino_t ino = 0;
    };
    std::unordered_map<std::string, HeldTop> m_topIds;
    std::vector<Marked> m_marks;  // one per file system
};
// Null when the kernel or the process's rights refuse fanotify's filesystem marks with folder
// handles (the caller then watches with inotify).
std::unique_ptr<ChangeWatcher> MakeFanotifyWatcher();

// fanotify when it works, inotify otherwise (null when neither starts).
std::unique_ptr<ChangeWatcher> MakeChangeWatcher();
