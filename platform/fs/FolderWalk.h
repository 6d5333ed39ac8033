// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The parallel walk of a folder and everything below it, for every caller that counts what it
// finds (the scanner, drive usage through it, the ncdu export): the walk opens, lists and
// examines every folder and calls a visitor per folder and entry; the visitor keeps its own
// records and never opens a folder itself. A consumed walk (Run with `consume`) lets one
// thread go through the tree in listing order while the others list ahead of it.
//
// What the walk owns:
// - threads: up to the policy's count (fewer when descriptors are short), small stacks
//   (WalkerThread.h); a thread that cannot start, or cannot get its memory, leaves the walk to
//   the others; the calling thread walks too;
// - order: folders found are walked last-found first, folders without subfolders (a link count
//   of 2) before their siblings, so that a parent closes before the walk goes deeper;
// - descriptors: at most what the soft open-file limit leaves free (less a reserve), whatever
//   the depth and the number of threads. A folder is kept open for its subfolders while the
//   budget allows (from its first subfolder found; among the folders one thread keeps, the one
//   kept longest gives its place to the newest; a consumed walk keeps one list for all) and
//   closed once they are all open; beyond it a
//   subfolder is reached from the nearest open ancestor, or from the top's path, one name at a
//   time. Running out of descriptors is waited out (FolderOpening.h), never a folder that cannot be
//   read; when not one folder can be opened with every other descriptor of the walk given back, the
//   walk stops as a stop request would (StarvedLimit);
// - the policy: links are never followed; folders whose names begin with "." are skipped unless
//   asked for; another file system or another mount (MountBoundaries.h) is entered only when
//   crossing mounts, a kernel pseudo file system never (not even the top: it is reported and
//   not listed); a folder that is one of its ancestors (a bind mount of it) is not entered and
//   is reported as a loop; a folder a skip pattern matches is reported and not entered;
// - stopping: the visitor's StopRequested is tested before every entry; folders found and not
//   yet walked when it comes are marked cut and finished with what they have;
// - memory: a listing that runs out of memory reports its folder unreadable (ENOMEM), what was
//   found still counts, and the walk says it RanShort.
//
// A folder lives from the visitor's Subfolder (which makes it, of the visitor's own type derived
// from WalkFolder) to its SubtreeDone (which frees it): a folder's ancestors live at least as
// long as it does.
//
// Threading: Run returns when every thread it started is joined. The visitor's calls come from
// any walking thread at once; those with a `thread` argument come from that thread (an index
// below the policy's thread count), so per-thread state needs no lock; calls for one folder's
// listing come from the one thread that lists it, and SubtreeDone of a folder after every call
// for it and for every folder below it.

#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/FolderOpening.h"
#include "platform/fs/MountBoundaries.h"

class DirectoryReader;
struct DirectoryEntry;

// A folder while its subtree is being walked: what the walk needs of it. The visitor's own type
// adds its records.
//
// Descriptors: `fd` is valid while `openRefs` is above 0 and is closed by whoever takes it to 0.
// The listing holds one reference; a folder retained for its children holds one more until its
// last child is open; any thread may borrow one while the count is above 0 to open a folder
// below it.
struct WalkFolder {
    WalkFolder* parent = nullptr;
    dev_t device = 0;
    uint64_t mount = 0;  // the mount id it is on (MountBoundaries)
    int fd = -1;
    ino_t inode = 0;
    nlink_t links = 0;       // 2 + its subfolders on most file systems
    uint64_t inodeMask = 0;  // a bit for the inode of this folder and of each ancestor
    // In one thread's list of retained folders (guarded by that list's lock), which holds its
    // reference: the list's number plus 1, 0 when in none.
    std::atomic<uint32_t> retainedBy{0};
    WalkFolder* olderRetained = nullptr;
    WalkFolder* newerRetained = nullptr;
    bool unreadable = false;  // written by the listing thread only
    // Its walk, or one below it, was stopped before it ended.
    std::atomic<bool> cut{false};
    std::atomic<uint32_t> openRefs{1};
    // The folder's own listing, plus each child not yet opened: the retained reference goes
    // at 0.
    std::atomic<uint32_t> unopened{1};
    // The folder's own listing, plus each child not yet done: the subtree is done at 0.
    std::atomic<uint32_t> pending{1};
    WalkFolder* below = nullptr;  // the next folder on the walk's stack: pushing never allocates
    // Consumed walks only, under the walk's lock: not begun, being listed, listed.
    uint8_t listState = 0;
    // Consumed walks only: its listing stopped part way for the consumer to finish
    // (ResumeListing); written by the listing thread before it is marked listed.
    bool suspended = false;
};

class FolderVisitor {
public:
    // On each walking thread before it walks: false when the thread cannot get its memory (it
    // then walks nothing).
    virtual bool ThreadStarts(unsigned thread) = 0;
    // Tested before every entry.
    virtual bool StopRequested() const = 0;
    // Tested while an open waits for descriptors: true ends the wait (the folder is unreadable).
    virtual bool WaitAbandoned() const = 0;
    // A folder's name in its parent (for a folder below the top) and its path ending with "/".
    virtual const std::string& NameOf(const WalkFolder& folder) const = 0;
    virtual std::string PathOf(const WalkFolder& folder) const = 0;

    // The top's own entry (lstat of its path), before it is opened.
    virtual void TopStatus(WalkFolder& top, const struct stat& st) = 0;
    // The top is on a kernel pseudo file system: it is not listed.
    virtual void TopOnKernelFileSystem(WalkFolder& top) = 0;
    // Just before a folder is opened (it may throw std::bad_alloc: the walk runs short).
    virtual void BeforeListing(WalkFolder& folder) = 0;
    // Around one folder's entries; EndListing must not throw.
    virtual void BeginListing(WalkFolder& folder, unsigned thread) = 0;
    virtual void EndListing(WalkFolder& folder, unsigned thread) = 0;
    // Each entry but a subfolder, and each subfolder the walk enters: the new folder, made by
    // the visitor (the walk fills in what is its own). Both may throw std::bad_alloc.
    virtual void File(WalkFolder& folder, const char* name, const struct stat& st,
                      unsigned thread) = 0;
    virtual WalkFolder* Subfolder(WalkFolder& folder, const char* name, const struct stat& st,
                                  unsigned thread) = 0;
    // A hint, before the status of an entry the listing calls a folder is read: its Subfolder
    // may follow on this thread, and the visitor may start fetching what that will touch.
    virtual void FolderNamed(WalkFolder&, const char*, unsigned) {}
    // After each batch of entries read at once (and before the folders found in it are walked).
    virtual void BatchEnded(WalkFolder& folder, unsigned thread) = 0;
    // Folders found are about to be handed to the walking threads (once per batch).
    virtual void FoldersFound() = 0;
    // A subfolder not entered: matched by skip pattern number `pattern` (or, listing the top
    // only, WalkPolicy::kTopOnly for one that would be entered); the same folder as
    // `ancestor`; on another file system or mount that the walk does not enter.
    virtual void Skipped(WalkFolder& folder, const char* name, const struct stat& st,
                         int pattern) = 0;
    virtual void Loop(WalkFolder& folder, const char* name, const struct stat& st,
                      const WalkFolder& ancestor) = 0;
    virtual void OtherMount(WalkFolder& folder, const char* name, const struct stat& st) = 0;
    // Once per folder, for the first failure (an errno): it counts what was found before. May
    // throw std::bad_alloc (the walk runs short).
    virtual void Unreadable(WalkFolder& folder, int error) = 0;
    // The folder and everything below it are done (`cut`: stopped before the end); the visitor
    // frees it (the walk touches it no more).
    virtual void SubtreeDone(WalkFolder& folder, bool cut) = 0;

    // Consumed walks only. While true the helpers begin no folder (the consumer still lists
    // those it waits for); looked at under the walk's lock, so it must be quick and lock
    // nothing. Wake the walk when it may have become false.
    virtual bool Paused() const { return false; }
    // Asked on a helper at each batch boundary (under the walk's lock, as Paused): true leaves
    // the rest of the folder's listing to the consumer (ResumeListing), which may write it as
    // it comes.
    virtual bool SuspendListing(WalkFolder&, unsigned) { return false; }

protected:
    ~FolderVisitor() = default;
};

// Skip patterns: the number of the first that matches a folder's name (or its path, ending
// without "/", when `needsPaths`), -1 for none.
struct WalkSkipRule {
    std::function<int(std::string_view name, std::string_view path)> match;
    bool needsPaths = false;
};

struct WalkPolicy {
    unsigned threads = 1;
    bool includeDotFolders = false;
    bool crossMounts = false;
    WalkSkipRule skip;  // none when `match` is empty
    // With one thread: the subfolders of a folder are walked in listing order, once its listing
    // has ended, each subtree whole before the next (the order of a nested listing).
    bool listingOrder = false;
    // Folders kept open for their subfolders at most (0: as many as descriptors allow).
    unsigned maxRetained = 0;
    // A top on a kernel pseudo file system is listed too (its subfolders never are entered).
    bool listKernelTop = false;
    // Subfolders only: the visitor's File is never called, and an entry the listing says is no
    // folder is not even examined; on the top's mount of ext4, XFS or tmpfs, a subfolder whose
    // name is no mount point's below the top is known by the listing alone (its inode, its
    // parent's device and mount, its link count 0: unknown), without a status of its own.
    bool foldersOnly = false;
    // Only the top is listed: each subfolder the walk would enter is reported as Skipped with
    // the pattern kTopOnly instead (those a pattern matches keep their pattern's number).
    bool listTopOnly = false;
    static constexpr int kTopOnly = -1;
};

class FolderWalk {
public:
    FolderWalk(FolderVisitor& visitor, WalkPolicy policy);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Walks `path` (ending with "/"), whose folder is `top` (the visitor's; SubtreeDone frees
    // it once it is walked). False when not one thread could get the memory to start: `top` is
    // then the caller's again.
    bool Run(const std::string& path, WalkFolder* top);

    // A consumed walk (policy.listingOrder): the calling thread (thread 0 to the visitor, the
    // helpers 1 and up) runs `consume`, which goes
    // through the tree in its own order, waiting for each folder with AwaitListed; the other
    // threads list ahead of it, the folder found first on top. When `consume` returns, the walk
    // finishes what is left (stopped, if the visitor says so, or listed to the end) and returns.
    // False when the calling thread could not get its memory: nothing was walked.
    bool Run(const std::string& path, WalkFolder* top, const std::function<void()>& consume);
    // On the consuming thread: returns once `folder` (the top, or a subfolder of a folder
    // listed) is listed, or suspended; lists it here when no thread has begun it.
    void AwaitListed(WalkFolder* folder);
    // On the consuming thread: lists the rest of a suspended folder here.
    void ResumeListing(WalkFolder* folder);
    // The visitor's Paused may have changed.
    void Wake();

    // Some folder's listing or record could not be allocated: what the walk found is short.
    bool RanShort() const { return m_ranShort.load(std::memory_order_relaxed); }
    // The soft open-file limit when the walk stopped for want of descriptors (0: it did not).
    uint64_t StarvedLimit() const { return m_fds.StarvedLimit(); }

private:
    struct Scratch;
    struct RetainedList;

    bool Start(const std::string& path, WalkFolder* top, std::vector<pthread_t>& helpers);
    bool MayBegin() const;
    void Drain(Scratch& scratch);
    void MarkListed(WalkFolder* folder);
    void ListFrom(WalkFolder* folder, DirectoryReader& reader, Scratch& scratch, bool list);
    bool Suspends(WalkFolder* folder, Scratch& scratch);
    void EndProcessing(WalkFolder* folder);
    void PushInOrder(std::vector<WalkFolder*>& folders);
    unsigned PlanDescriptors(unsigned threads);
    bool StartHelper(unsigned index, pthread_t& id);
    void Work(unsigned thread);
    WalkFolder* Pop();
    void Push(std::vector<WalkFolder*>& folders);
    bool Stopped() const;
    void Process(WalkFolder* folder, Scratch& scratch);
    std::string PathOf(const WalkFolder* folder) const;
    int Open(WalkFolder* folder, Scratch& scratch);
    int OpenThroughAncestors(WalkFolder* folder, std::vector<const std::string*>& names);
    int OpenRetrying(int dirFd, const char* name);
    void ForgetAllRetained();
    void Retain(WalkFolder* folder, unsigned thread);
    void ForgetRetained(RetainedList& list, WalkFolder* folder);
    void DropUnopened(WalkFolder* folder);
    int OpenTop(WalkFolder* top);
    bool OnKernelFileSystem(int fd, dev_t device) const;
    static bool ListingIdentifies(int fd);
    bool IdentifiedByListing(const WalkFolder* folder, const DirectoryEntry& entry) const;
    void NoteUnreadable(WalkFolder* folder, int error);
    void NoteShortOfMemory() { m_ranShort.store(true, std::memory_order_relaxed); }
    void List(WalkFolder* folder, Scratch& scratch);
    void ListEntries(WalkFolder* folder, DirectoryReader& reader, Scratch& scratch);
    bool PassedOver(const DirectoryEntry& entry) const;
    bool Examine(WalkFolder* folder, const DirectoryEntry& entry, Scratch& scratch);
    void AddSubfolder(WalkFolder* parent, const char* name, const struct stat& st,
                      uint64_t statMount, Scratch& scratch);
    bool SkipByPattern(WalkFolder* parent, const char* name, const struct stat& st,
                       Scratch& scratch);
    void ReleaseOpenRef(WalkFolder* folder);
    void FinishOne(WalkFolder* folder);

    FolderVisitor& m_visitor;
    const WalkPolicy m_policy;
    std::string m_topPath;
    static constexpr int kNotEntered = -2;    // Open's answer for a folder it leaves alone
    std::optional<MountBoundaries> m_mounts;  // made when the top is open
    // Set when the top is open: its device and mount, and whether a walk of folders only
    // identifies subfolders on them by the listing (IdentifiedByListing).
    dev_t m_topDevice = 0;
    uint64_t m_topMount = 0;
    bool m_listingIdentifies = false;

    static constexpr auto kMaxDescriptorWait = std::chrono::seconds(60);
    WalkDescriptors m_fds;                  // every folder the walk opens
    std::atomic<int64_t> m_retainLimit{0};  // folders that may stay open for their children
    // By thread: each keeps its own list, so that retaining takes no lock the others want.
    std::unique_ptr<RetainedList[]> m_retainedLists;
    alignas(64) std::atomic<int64_t> m_retained{0};  // in every list
    std::atomic<unsigned> m_started{0};              // threads that got what they need to walk
    std::atomic<bool> m_ranShort{false};

    std::mutex m_lock;
    std::condition_variable m_wake;
    WalkFolder* m_top = nullptr;  // folders found and not yet walked, walked last-found first
    unsigned m_idle = 0;
    bool m_finished = false;
    // Consumed walks: the consumer's scratch, and folders suspended not yet resumed.
    bool m_consumed = false;
    std::unique_ptr<Scratch> m_consumer;
    std::vector<WalkFolder*> m_suspended;
    size_t m_suspending = 0;  // suspended, not yet marked listed
};
