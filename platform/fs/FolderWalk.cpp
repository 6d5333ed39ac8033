// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>

#include "platform/fs/DirectoryReader.h"
#include "platform/fs/Volumes.h"
#include "platform/threads/WalkerThread.h"

namespace {

constexpr size_t kListingBufferSize = 64 * 1024;

uint64_t InodeBit(ino_t inode)
{
    return uint64_t{1} << ((static_cast<uint64_t>(inode) * 0x9E3779B97F4A7C15ULL) >> 58);
}

// The devices of the kernel's pseudo file systems mounted now.
std::unordered_set<uint64_t> KernelPseudoDevices()
{
    std::unordered_set<uint64_t> devices;
    for (const MountInfoEntry& m : ReadMountInfo())
        if (IsKernelPseudoFileSystem(m.type)) devices.insert(m.device);
    return devices;
}

bool TryBorrow(WalkFolder* folder)
{
    uint32_t refs = folder->openRefs.load(std::memory_order_acquire);
    while (refs > 0)
        if (folder->openRefs.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

const WalkFolder* FindAncestor(const WalkFolder* folder, dev_t device, ino_t inode)
{
    if (!(folder->inodeMask & InodeBit(inode))) return nullptr;
    for (; folder; folder = folder->parent)
        if (folder->inode == inode && folder->device == device) return folder;
    return nullptr;
}

// Folders without subfolders (a link count of 2 on file systems that count them) on top of
// the stack: walked first, they let their parent close before the walk goes deeper.
std::vector<WalkFolder*>& SortedForDepth(std::vector<WalkFolder*>& folders)
{
    std::partition(folders.begin(), folders.end(),
                   [](const WalkFolder* f) { return f->links != 2; });
    return folders;
}

}  // namespace

// What each walking thread keeps for itself and reuses for every folder.
struct FolderWalk::Scratch {
    unsigned thread = 0;
    // Null when the thread could not get it: the thread then leaves the walk to the others.
    std::unique_ptr<char[]> buffer{new (std::nothrow) char[kListingBufferSize]};
    std::vector<WalkFolder*> found;
    std::vector<const std::string*> names;  // a path below the nearest open ancestor
    std::string path;                       // a subfolder's path, for skip patterns that need it
    // The folder this thread walks next, kept from those its last listing found: what it would
    // otherwise push and pop again at once, two turns of the shared stack's lock.
    WalkFolder* next = nullptr;
    // Folders this thread began, and the count at which its heap is grown ahead again.
    uint64_t begun = 0;
    uint64_t growAt = 1;
};

namespace {

// What the visitors' records of one folder take, about: what the heap is grown ahead by.
constexpr size_t kBytesPerFolder = 512;

// A thread's malloc arena grows a page at a time, with an mprotect each, which takes the
// address space's lock that every thread's page faults take too. Blocks taken and given back
// at once leave the arena that much larger (the pages themselves go back): it then grows that
// far without a call. Each block is below malloc's threshold for a mapping of its own.
void GrowHeapAhead(size_t bytes)
{
    constexpr size_t kStep = 96 * 1024;
    constexpr size_t kMaxSteps = 256;
    // Linked through their first word in the order taken, and given back in that order: only
    // the last joins the top of the arena, which then gives its pages back in one call.
    void* blocks = nullptr;
    void** last = &blocks;
    for (size_t i = 0, n = std::min(kMaxSteps, bytes / kStep); i < n; ++i) {
        void* block = std::malloc(kStep);
        if (!block) break;
        *last = block;
        last = static_cast<void**>(block);
        *last = nullptr;
    }
    while (blocks) {
        void* next = *static_cast<void**>(blocks);
        std::free(blocks);
        blocks = next;
    }
}

}  // namespace

// The folders one thread keeps open for their children, oldest first.
struct alignas(64) FolderWalk::RetainedList {
    std::mutex lock;
    WalkFolder* oldest = nullptr;
    WalkFolder* newest = nullptr;
};

FolderWalk::FolderWalk(FolderVisitor& visitor, WalkPolicy policy)
    : m_visitor(visitor),
      m_policy(std::move(policy)),
      m_retainedLists(new RetainedList[std::max(m_policy.threads, 1u)])
{
}

FolderWalk::~FolderWalk() = default;

bool FolderWalk::Run(const std::string& path, WalkFolder* top)
{
    std::vector<pthread_t> helpers;
    Start(path, top, helpers);
    Work(0);
    for (pthread_t id : helpers) pthread_join(id, nullptr);
    return m_started.load() > 0;
}

bool FolderWalk::Run(const std::string& path, WalkFolder* top, const std::function<void()>& consume)
{
    m_consumed = true;
    std::vector<pthread_t> helpers;
    try {
        m_consumer = std::make_unique<Scratch>();
        if (!m_consumer->buffer || !m_visitor.ThreadStarts(0)) return false;
        m_consumer->found.reserve(256);
        m_consumer->names.reserve(256);
        m_suspended.reserve(64);
        Start(path, top, helpers);
    } catch (const std::bad_alloc&) {
        return false;  // nothing started
    }
    m_started.fetch_add(1);
    consume();
    Drain(*m_consumer);
    for (pthread_t id : helpers) pthread_join(id, nullptr);
    return true;
}

// Plans the descriptors, puts the top on the stack and starts the helpers (each a thread of
// its own, fewer when the system refuses).
bool FolderWalk::Start(const std::string& path, WalkFolder* top, std::vector<pthread_t>& helpers)
{
    m_topPath = path;
    const unsigned threads = PlanDescriptors(std::max(m_policy.threads, 1u));
    helpers.reserve(threads);
    m_top = top;
    for (unsigned i = 1; i < threads; ++i) {
        pthread_t id;
        if (!StartHelper(i, id)) break;  // fewer threads, same result
        helpers.push_back(id);
    }
    return true;
}

// Under m_lock: a folder may be begun now.
bool FolderWalk::MayBegin() const
{
    return m_top && !(m_consumed && m_visitor.Paused());
}

// On the consumer once it is done: resumes what it left suspended and walks what is left,
// until the top's subtree is done.
void FolderWalk::Drain(Scratch& scratch)
{
    for (;;) {
        WalkFolder* resume = nullptr;
        WalkFolder* next = nullptr;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_finished || !m_suspended.empty() || MayBegin(); });
            if (!m_suspended.empty()) {
                resume = m_suspended.back();
            } else if (MayBegin()) {
                next = m_top;
                m_top = next->below;
                next->listState = 1;
            } else {
                return;  // finished
            }
        }
        if (resume)
            ResumeListing(resume);
        else
            Process(next, scratch);
    }
}

void FolderWalk::AwaitListed(WalkFolder* folder)
{
    std::unique_lock guard(m_lock);
    if (folder->listState == 0) {
        // Off the stack, which must hold only folders not begun: usually near its top.
        WalkFolder** link = &m_top;
        while (*link && *link != folder) link = &(*link)->below;
        if (*link) *link = folder->below;
        folder->listState = 1;
        guard.unlock();
        Process(folder, *m_consumer);
        return;
    }
    m_wake.wait(guard, [folder] { return folder->listState == 2; });
}

void FolderWalk::ResumeListing(WalkFolder* folder)
{
    {
        std::lock_guard guard(m_lock);
        std::erase(m_suspended, folder);
    }
    folder->suspended = false;
    DirectoryReader reader(folder->fd, m_consumer->buffer.get(), kListingBufferSize);
    ListFrom(folder, reader, *m_consumer, true);
    EndProcessing(folder);
}

void FolderWalk::Wake()
{
    {
        std::lock_guard guard(m_lock);
    }
    m_wake.notify_all();
}

void FolderWalk::MarkListed(WalkFolder* folder)
{
    {
        std::lock_guard guard(m_lock);
        folder->listState = 2;
        if (folder->suspended) {
            --m_suspending;
            m_suspended.push_back(folder);  // within the room Suspends took
        }
    }
    m_wake.notify_all();
}

// The descriptors the walk may hold at once: what the soft limit leaves after those open now
// and a reserve for the rest of the program, at least two (a folder being listed and one more).
// Each thread may hold two at a time for opening and listing; the rest may be kept open for
// children. Fewer threads when the limit is too small for all of them.
unsigned FolderWalk::PlanDescriptors(unsigned threads)
{
    const uint64_t limit = OpenFileLimit();
    const uint64_t inUse = CountOpenDescriptors(limit);
    const uint64_t reserve = std::min<uint64_t>(16, limit / 8);
    const uint64_t budget = limit > inUse + reserve + 2 ? limit - inUse - reserve : 2;
    threads = static_cast<unsigned>(std::clamp<uint64_t>(budget / 4, 1, threads));
    int64_t retain = static_cast<int64_t>(budget) - 2 * threads;
    if (m_policy.maxRetained) retain = std::min<int64_t>(retain, m_policy.maxRetained);
    m_retainLimit.store(retain);
    return threads;
}

bool FolderWalk::StartHelper(unsigned index, pthread_t& id)
{
    try {
        return StartWalkerThread([this, index] { Work(index); }, id);
    } catch (const std::bad_alloc&) {
        return false;  // no room for the body: fewer threads
    }
}

void FolderWalk::Work(unsigned thread)
{
    std::optional<Scratch> scratch;
    try {
        if (!m_visitor.ThreadStarts(thread)) return;
        scratch.emplace();
        scratch->thread = thread;
        scratch->found.reserve(256);
        scratch->names.reserve(256);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!scratch->buffer) return;  // no memory to start: the others walk
    m_started.fetch_add(1);
    for (;;) {
        WalkFolder* folder = std::exchange(scratch->next, nullptr);
        if (!folder && !(folder = Pop())) return;
        Process(folder, *scratch);
    }
}

WalkFolder* FolderWalk::Pop()
{
    std::unique_lock guard(m_lock);
    ++m_idle;
    m_wake.wait(guard, [this] { return m_finished || MayBegin(); });
    --m_idle;
    if (!MayBegin()) return nullptr;
    WalkFolder* folder = m_top;
    m_top = folder->below;
    folder->listState = 1;
    return folder;
}

// Hands the folders found in one batch to the walking threads.
void FolderWalk::Push(std::vector<WalkFolder*>& folders)
{
    if (folders.empty()) return;
    m_visitor.FoldersFound();
    std::lock_guard guard(m_lock);
    for (WalkFolder* folder : folders) {
        folder->below = m_top;
        m_top = folder;
    }
    // One waiter woken per folder: waking them all would have most find the stack empty. (In
    // a consumed walk the writer waits on the same condition: all, so that a helper wakes.)
    if (m_consumed && m_idle && folders.size() > 1) {
        m_wake.notify_all();
    } else {
        for (size_t i = 0, n = std::min<size_t>(m_idle, folders.size()); i < n; ++i)
            m_wake.notify_one();
    }
    folders.clear();
}

bool FolderWalk::Stopped() const
{
    return m_visitor.StopRequested() || m_fds.Starved();
}

void FolderWalk::Process(WalkFolder* folder, Scratch& scratch)
{
    // Each time the thread's count of folders doubles, by what as many again will take.
    // (Not in a consumed walk, whose writer's pace the heap follows.)
    if (!m_consumed && ++scratch.begun >= scratch.growAt) {
        GrowHeapAhead(scratch.begun * kBytesPerFolder);
        scratch.growAt = scratch.begun * 2;
    }
    bool opened = false;
    if (!Stopped()) {
        try {
            m_visitor.BeforeListing(*folder);
        } catch (const std::bad_alloc&) {
            NoteShortOfMemory();
        }
        folder->fd = Open(folder, scratch);
        opened = true;
        if (folder->fd >= 0) {
            // A consumed walk's writer opens folders listed long before: each is kept open
            // from its listing on, in one list, the one kept longest giving its place.
            if (m_consumed) Retain(folder, scratch.thread);
            List(folder, scratch);
        } else if (folder->fd == kNotEntered) {
            folder->fd = -1;
        } else if (m_fds.Starved()) {
            folder->cut.store(true, std::memory_order_relaxed);  // not unreadable: stopped
        } else {
            NoteUnreadable(folder, errno);
        }
    } else {
        folder->cut.store(true, std::memory_order_relaxed);
    }
    if (folder->parent && !opened) DropUnopened(folder->parent);
    if (m_consumed) {
        // Read before it is marked listed: from then on the consumer may resume the folder,
        // clear the flag and list on, and this thread must not end the listing under it.
        const bool suspended = folder->suspended;
        MarkListed(folder);
        if (suspended) return;  // the consumer ends it
    }
    EndProcessing(folder);
}

void FolderWalk::EndProcessing(WalkFolder* folder)
{
    DropUnopened(folder);  // its listing has ended
    ReleaseOpenRef(folder);
    FinishOne(folder);
}

std::string FolderWalk::PathOf(const WalkFolder* folder) const
{
    return folder->parent ? m_visitor.PathOf(*folder) : m_topPath;
}

int FolderWalk::Open(WalkFolder* folder, Scratch& scratch)
{
    if (!folder->parent) {
        try {
            return OpenTop(folder);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;  // the mount table to check it against did not fit
            return -1;
        }
    }
    WalkFolder* parent = folder->parent;
    int fd = -1;
    if (TryBorrow(parent)) {
        // Relative to the parent's open folder: no path length limit, and without a final "/"
        // so that a folder replaced by a link since it was listed is not followed.
        fd = OpenRetrying(parent->fd, m_visitor.NameOf(*folder).c_str());
        const int error = errno;
        ReleaseOpenRef(parent);
        errno = error;
    } else {
        try {
            fd = OpenThroughAncestors(folder, scratch.names);
        } catch (const std::bad_alloc&) {
            fd = -1;  // the names of the way there did not fit
            errno = ENOMEM;
        }
    }
    const int error = errno;
    DropUnopened(parent);  // this child is open
    errno = error;
    return fd;
}

// The parent's descriptor is closed: from the nearest ancestor still open, or from the top's
// path, one name at a time (two descriptors at most).
int FolderWalk::OpenThroughAncestors(WalkFolder* folder, std::vector<const std::string*>& names)
{
    names.assign(1, &m_visitor.NameOf(*folder));
    WalkFolder* base = folder->parent;
    while (base->parent && !TryBorrow(base)) {
        names.push_back(&m_visitor.NameOf(*base));
        base = base->parent;
    }
    const bool borrowed = base->parent != nullptr || TryBorrow(base);
    const int top = borrowed ? base->fd : OpenRetrying(AT_FDCWD, m_topPath.c_str());
    const int fd =
        OpenDownThrough(m_fds, top, !borrowed, names,
                        [this](int dirFd, const char* name) { return OpenRetrying(dirFd, name); });
    const int error = errno;
    if (borrowed) ReleaseOpenRef(base);
    errno = error;
    return fd;
}

// An open that runs out of descriptors is not a folder that cannot be read: the walk gives
// back the folders it keeps open for their children, keeps no more, and tries again as
// descriptors come free. When none can, the walk stops (StarvedLimit).
int FolderWalk::OpenRetrying(int dirFd, const char* name)
{
    return OpenFolderRetrying(
        m_fds, dirFd, name, [this] { ForgetAllRetained(); },
        [this](std::chrono::milliseconds waited) {
            return waited >= kMaxDescriptorWait || m_visitor.WaitAbandoned();
        });
}

void FolderWalk::ForgetAllRetained()
{
    m_retainLimit.store(0);
    for (unsigned i = 0; i < std::max(m_policy.threads, 1u); ++i) {
        RetainedList& list = m_retainedLists[i];
        std::lock_guard guard(list.lock);
        while (list.oldest) ForgetRetained(list, list.oldest);
    }
}

// Keeps the folder open for its children while the budget allows; when it is full, the folder
// this thread retained longest gives its place to the newest: the walk goes deep first, so the
// folders it needs next are the ones it listed last. Called by the listing thread at its first
// subfolder, so a folder without subfolders never takes a place (in a consumed walk: before
// listing, all threads in one list).
void FolderWalk::Retain(WalkFolder* folder, unsigned thread)
{
    if (folder->retainedBy.load(std::memory_order_relaxed)) return;
    RetainedList& list = m_retainedLists[m_consumed ? 0 : thread];
    std::lock_guard guard(list.lock);
    const int64_t limit = m_retainLimit.load();
    if (limit <= 0) return;
    if (m_retained.fetch_add(1) >= limit) {
        if (!list.oldest) {
            m_retained.fetch_sub(1);  // the places are other threads': reached by name instead
            return;
        }
        ForgetRetained(list, list.oldest);
    }
    folder->openRefs.fetch_add(1, std::memory_order_relaxed);
    folder->retainedBy.store(static_cast<uint32_t>(&list - &m_retainedLists[0]) + 1,
                             std::memory_order_relaxed);
    folder->olderRetained = list.newest;
    (list.newest ? list.newest->newerRetained : list.oldest) = folder;
    list.newest = folder;
}

// Takes the folder out of its list and gives back its reference (under the list's lock: a
// folder in a list lives until it leaves it).
void FolderWalk::ForgetRetained(RetainedList& list, WalkFolder* folder)
{
    (folder->olderRetained ? folder->olderRetained->newerRetained : list.oldest) =
        folder->newerRetained;
    (folder->newerRetained ? folder->newerRetained->olderRetained : list.newest) =
        folder->olderRetained;
    folder->olderRetained = folder->newerRetained = nullptr;
    folder->retainedBy.store(0, std::memory_order_relaxed);
    m_retained.fetch_sub(1);
    ReleaseOpenRef(folder);
}

// When the folder's listing has ended and every child is open, its retained reference goes.
// Its list is known without a lock: the folder was retained, if at all, while it was listed,
// before the count could reach 0.
void FolderWalk::DropUnopened(WalkFolder* folder)
{
    if (folder->unopened.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const uint32_t by = folder->retainedBy.load(std::memory_order_relaxed);
    if (!by) return;
    RetainedList& list = m_retainedLists[by - 1];
    std::lock_guard guard(list.lock);
    if (folder->retainedBy.load(std::memory_order_relaxed) == by) ForgetRetained(list, folder);
}

int FolderWalk::OpenTop(WalkFolder* top)
{
    struct stat st {};
    if (lstat(m_topPath.c_str(), &st) == 0) m_visitor.TopStatus(*top, st);
    const int fd = OpenRetrying(AT_FDCWD, m_topPath.c_str());
    if (fd >= 0 && fstat(fd, &st) == 0) {
        top->device = st.st_dev;
        top->inode = st.st_ino;
        top->inodeMask = InodeBit(st.st_ino);
    }
    bool kernel = false;
    try {
        m_mounts.emplace(m_topPath, fd, m_policy.crossMounts);
        top->mount = m_mounts->TopMount();
        kernel = fd >= 0 && OnKernelFileSystem(fd, st.st_dev);
        m_topDevice = top->device;
        m_topMount = top->mount;
        m_listingIdentifies = m_policy.foldersOnly && fd >= 0 && ListingIdentifies(fd);
    } catch (const std::bad_alloc&) {
        if (fd >= 0) m_fds.Close(fd);
        throw;
    }
    if (kernel && !m_policy.listKernelTop) {
        m_fds.Close(fd);
        m_visitor.TopOnKernelFileSystem(*top);
        return kNotEntered;
    }
    return fd;
}

// File systems whose listing gives each folder's own inode and whose device is one per mount.
bool FolderWalk::ListingIdentifies(int fd)
{
    constexpr long kExt = 0xEF53, kXfs = 0x58465342, kTmpfs = 0x01021994;
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return false;
    const long type = static_cast<long>(fs.f_type);
    return type == kExt || type == kXfs || type == kTmpfs;
}

bool FolderWalk::OnKernelFileSystem(int fd, dev_t device) const
{
    struct statfs fs {};
    if (fstatfs(fd, &fs) == 0 && IsKernelPseudoMagic(static_cast<long>(fs.f_type))) return true;
    // devtmpfs tells itself from tmpfs only by its mount's type.
    if (!m_policy.crossMounts) return KernelPseudoDevices().count(device) != 0;
    return m_mounts->OnKernelDevice(device);
}

// Once per folder, whatever failed first.
void FolderWalk::NoteUnreadable(WalkFolder* folder, int error)
{
    if (folder->unreadable) return;
    folder->unreadable = true;
    if (error == ENOMEM) NoteShortOfMemory();
    try {
        m_visitor.Unreadable(*folder, error);
    } catch (const std::bad_alloc&) {
        NoteShortOfMemory();  // the folder is marked, only the visitor's list lacks it
    }
}

void FolderWalk::List(WalkFolder* folder, Scratch& scratch)
{
    DirectoryReader reader(folder->fd, scratch.buffer.get(), kListingBufferSize);
    bool begun = false;
    try {
        m_visitor.BeginListing(*folder, scratch.thread);
        begun = true;
    } catch (const std::bad_alloc&) {
        NoteUnreadable(folder, ENOMEM);
    }
    ListFrom(folder, reader, scratch, begun);
}

// Lists the entries left in `reader` (when `list`) and ends the listing, unless it was
// suspended: then the subfolders found so far are handed on and the consumer ends it.
void FolderWalk::ListFrom(WalkFolder* folder, DirectoryReader& reader, Scratch& scratch, bool list)
{
    if (list) {
        try {
            ListEntries(folder, reader, scratch);
        } catch (const std::bad_alloc&) {
            NoteUnreadable(folder, ENOMEM);  // what was found so far still counts
        }
    }
    if (!folder->suspended) {
        if (reader.Failed()) NoteUnreadable(folder, errno);
        m_visitor.EndListing(*folder, scratch.thread);
    }
    if (m_policy.listingOrder) {
        PushInOrder(scratch.found);
    } else {
        SortedForDepth(scratch.found);
        // The one that would go on top is walked next by this thread (consumed walks take every
        // folder from the stack: the consumer looks for it there).
        if (!m_consumed && !scratch.found.empty()) {
            scratch.next = scratch.found.back();
            scratch.found.pop_back();
        }
        Push(scratch.found);
    }
}

void FolderWalk::PushInOrder(std::vector<WalkFolder*>& folders)
{
    std::reverse(folders.begin(), folders.end());  // the first on top
    Push(folders);
}

void FolderWalk::ListEntries(WalkFolder* folder, DirectoryReader& reader, Scratch& scratch)
{
    DirectoryEntry entry;
    bool stopped = false;
    while (!(stopped = Stopped()) && reader.Next(entry)) {
        // "." is the folder itself on this system: its time is the folder's own entry's.
        if (IsDotOrDotDot(entry.name)) continue;
        if (!PassedOver(entry) && !Examine(folder, entry, scratch)) break;
        if (reader.BatchEnded()) {
            m_visitor.BatchEnded(*folder, scratch.thread);
            if (!m_policy.listingOrder) Push(SortedForDepth(scratch.found));
            if (Suspends(folder, scratch)) break;
        }
    }
    if (stopped) folder->cut.store(true, std::memory_order_relaxed);
}

// A walk of folders only does not examine what its listing says is no folder, nor a folder
// it would not enter for its name.
bool FolderWalk::PassedOver(const DirectoryEntry& entry) const
{
    if (!m_policy.foldersOnly) return false;
    if (entry.type != DT_DIR && entry.type != DT_UNKNOWN) return true;
    return entry.name[0] == '.' && !m_policy.includeDotFolders;
}

// A walk of folders only takes a subfolder's identity from the listing where it is the
// subfolder's own: on the top's mount, of a file system whose inodes the listing gives as they
// are and whose device is the same throughout (not btrfs's subvolumes), and for a name no mount
// point below the top had when the walk began. (A folder mounted on since is entered as a
// folder of its parent's mount; a bind mount of an ancestor there is still found one level down.)
bool FolderWalk::IdentifiedByListing(const WalkFolder* folder, const DirectoryEntry& entry) const
{
    return m_listingIdentifies && entry.type == DT_DIR && folder->device == m_topDevice &&
           folder->mount == m_topMount && !m_mounts->MayBeMountPoint(entry.name);
}

// False when the folder turns out not searchable: nothing in it can be counted.
bool FolderWalk::Examine(WalkFolder* folder, const DirectoryEntry& entry, Scratch& scratch)
{
    struct stat st;
    uint64_t mount;
    if (IdentifiedByListing(folder, entry)) {
        // Its own status would be a look-up by name per subfolder: a third of a walk of
        // folders only. The listing's inode and the parent's device and mount are its own.
        st = {};
        st.st_mode = S_IFDIR;
        st.st_dev = folder->device;
        st.st_ino = static_cast<ino_t>(entry.inode);
        st.st_nlink = 0;  // unknown: not walked as one without subfolders
        AddSubfolder(folder, entry.name, st, folder->mount, scratch);
        return true;
    }
    if (entry.type == DT_DIR && (entry.name[0] != '.' || m_policy.includeDotFolders))
        m_visitor.FolderNamed(*folder, entry.name, scratch.thread);
    if (StatEntryAt(folder->fd, entry.name, entry.type, st, mount) != 0) {
        if (errno != EACCES) return true;  // gone meanwhile
        NoteUnreadable(folder, EACCES);
        return false;
    }
    if (S_ISDIR(st.st_mode))
        AddSubfolder(folder, entry.name, st, mount, scratch);
    else if (!m_policy.foldersOnly)
        m_visitor.File(*folder, entry.name, st, scratch.thread);
    return true;
}

void FolderWalk::AddSubfolder(WalkFolder* parent, const char* name, const struct stat& st,
                              uint64_t statMount, Scratch& scratch)
{
    if (name[0] == '.' && !m_policy.includeDotFolders) return;
    if (const WalkFolder* same = FindAncestor(parent, st.st_dev, st.st_ino)) {
        // A bind mount of an ancestor: entering it would count that subtree again, or without
        // end.
        m_visitor.Loop(*parent, name, st, *same);
        return;
    }
    const uint64_t mount =
        m_mounts->MountOf(statMount, parent->mount, name, [&] { return PathOf(parent) + name; });
    // Another file system, or another mount of this one: not entered unless crossing.
    if (MountBoundaries::Differs(st.st_dev, mount, parent->device, parent->mount) &&
        !m_mounts->Enters(mount, st.st_dev, st.st_ino)) {
        m_visitor.OtherMount(*parent, name, st);
        return;
    }
    if (m_policy.skip.match && SkipByPattern(parent, name, st, scratch)) return;
    if (m_policy.listTopOnly) {
        m_visitor.Skipped(*parent, name, st, WalkPolicy::kTopOnly);
        return;
    }
    // Room first: when memory runs out, nothing of the child stays behind.
    scratch.found.push_back(nullptr);
    WalkFolder* child = nullptr;
    try {
        child = m_visitor.Subfolder(*parent, name, st, scratch.thread);
    } catch (const std::bad_alloc&) {
        scratch.found.pop_back();
        throw;
    }
    scratch.found.back() = child;
    child->parent = parent;
    child->device = st.st_dev;
    child->mount = mount;
    child->inode = st.st_ino;
    child->links = st.st_nlink;
    child->inodeMask = parent->inodeMask | InodeBit(st.st_ino);
    // The first child not yet open (the listing holds the other count): the parent is kept
    // open for it.
    if (parent->unopened.fetch_add(1, std::memory_order_relaxed) == 1 && parent->fd >= 0 &&
        !m_consumed)
        Retain(parent, scratch.thread);
    parent->pending.fetch_add(1, std::memory_order_relaxed);
}

// A folder that a pattern matches is the visitor's to note; it is not walked.
bool FolderWalk::SkipByPattern(WalkFolder* parent, const char* name, const struct stat& st,
                               Scratch& scratch)
{
    std::string& path = scratch.path;
    if (m_policy.skip.needsPaths) path.assign(PathOf(parent)).append(name);
    const int match = m_policy.skip.match(name, path);
    if (match < 0) return false;
    m_visitor.Skipped(*parent, name, st, match);
    return true;
}

void FolderWalk::ReleaseOpenRef(WalkFolder* folder)
{
    if (folder->openRefs.fetch_sub(1, std::memory_order_acq_rel) == 1 && folder->fd >= 0) {
        m_fds.Close(folder->fd);
        folder->fd = -1;
    }
}

// One part of `folder` is done; when it was the last, the subtree is the visitor's to finish.
void FolderWalk::FinishOne(WalkFolder* folder)
{
    while (folder && folder->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        WalkFolder* parent = folder->parent;
        const bool cut = folder->cut.load(std::memory_order_relaxed);
        if (parent && cut) parent->cut.store(true, std::memory_order_relaxed);
        m_visitor.SubtreeDone(*folder, cut);
        if (!parent) {
            std::lock_guard guard(m_lock);
            m_finished = true;
            m_wake.notify_all();
        }
        folder = parent;
    }
}

// In a consumed walk, on a helper: the visitor may leave the rest of the listing to the
// consumer (the folder is then one the consumer will resume). The room in the list of
// suspended folders is taken here, so that marking it listed never allocates.
bool FolderWalk::Suspends(WalkFolder* folder, Scratch& scratch)
{
    if (!m_consumed || &scratch == m_consumer.get()) return false;
    std::lock_guard guard(m_lock);
    if (m_suspended.size() + m_suspending >= m_suspended.capacity()) return false;
    if (!m_visitor.SuspendListing(*folder, scratch.thread)) return false;
    ++m_suspending;
    folder->suspended = true;
    return true;
}
