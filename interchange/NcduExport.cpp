// SPDX-License-Identifier: GPL-3.0-or-later

// The ncdu export: a consumed folder walk (FolderWalk.h). The writing thread goes through the
// tree in the export's nested order; helper threads list folders ahead of it (the walk opens,
// reads and examines; the export makes the text of each folder's files), the folder found
// first on top, which is the one the writer needs soonest. Listed text waits in memory only
// until its folder is written, and helpers pause while that text passes a budget, so memory
// does not grow with the tree. A folder whose files pass the limit of held text is left
// part-listed at a batch boundary: the writer lists the rest, streaming.
//
// Threading: a folder's results (text, subfolders, error) are written by the one thread that
// lists it before the walk marks it listed, and read by the writer only after. A folder is
// freed by the last of the walk (its subtree done) and the writer (its subtree written).

#include "interchange/NcduExport.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "interchange/NcduExportEntries.h"
#include "interchange/NcduWriter.h"
#include "platform/fs/FolderWalk.h"

namespace {

// Files of one folder held back until the folder is known to be readable; past this the
// folder's info is written first and the rest streams.
constexpr size_t kHeldFilesLimit = 4 << 20;
// Text listed ahead of the writer, at most (helpers pause past it).
constexpr int64_t kHeldBudget = 24 << 20;
// Folders kept open on the way down, at most, when the writer walks alone.
constexpr unsigned kOpenLevels = 64;

struct Folder : WalkFolder {
    ExportMeta self;  // its own entry; its name is relative to the parent (the top: a path)
    std::string held;
    std::vector<Folder*> subfolders;  // in listing order; null once written and freed
    bool readError = false;
    int64_t cost = 0;  // what it counts against the budget
    uint64_t files = 0;
    std::atomic<int> owners{2};  // the walk, until its subtree is done; the writer
};

Folder& AsFolder(WalkFolder& folder)
{
    return static_cast<Folder&>(folder);
}

void Release(Folder* folder)
{
    if (folder->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete folder;
}

WalkPolicy ExportPolicy(const NcduExportOptions& options)
{
    WalkPolicy policy;
    policy.threads = std::max(options.threads, 1u);
    policy.includeDotFolders = true;  // a reader decides what it counts
    policy.crossMounts = options.crossMounts;
    policy.skip = SkipRuleOf(options.skip);
    policy.listingOrder = true;
    if (policy.threads == 1) policy.maxRetained = kOpenLevels;
    policy.listKernelTop = true;
    return policy;
}

class Export final : public FolderVisitor {
public:
    Export(std::string rootKey, std::ostream& out, const NcduExportOptions& options)
        : m_rootKey(std::move(rootKey)),
          m_writer(out),
          m_options(options),
          m_walk(*this, ExportPolicy(options))
    {
    }

    NcduExportResult Run()
    {
        struct stat st {};
        if (lstat(m_rootKey.c_str(), &st) != 0)
            return Fail(m_rootKey + ": " + std::strerror(errno));
        if (!S_ISDIR(st.st_mode)) return Fail(m_rootKey + ": not a folder");
        std::string shown = m_rootKey;
        if (shown.size() > 1) shown.pop_back();
        auto root = std::make_unique<Folder>();
        root->self = MetaOf(shown, st);
        m_writer.Begin(m_options.progver, time(nullptr), m_options.host);
        Folder* top = root.get();
        if (!m_walk.Run(m_rootKey, top, [this, top] { Consume(top); })) {
            m_result.outOfMemory = true;
            return Fail("not enough memory to scan " + m_rootKey);
        }
        root.release();
        if (!m_topWritten) FreeUnwritten(top);
        if (m_outOfMemory.load() || m_walk.RanShort()) {
            m_result.outOfMemory = true;
            return Fail("not enough memory to scan " + m_rootKey);
        }
        if (m_descriptorsShort.load() || m_walk.StarvedLimit()) {
            const uint64_t starved = m_walk.StarvedLimit();
            m_result.descriptorLimit = starved ? starved : OpenFileLimit();
            return Fail(DescriptorsShortText(m_rootKey, m_result.descriptorLimit));
        }
        if (m_writer.Failed() || !m_writer.Finish())
            return Fail(std::string("cannot write the output: ") + std::strerror(m_writer.Error()));
        m_result.ok = true;
        return m_result;
    }

private:
    NcduExportResult Fail(std::string error)
    {
        m_result.error = std::move(error);
        return m_result;
    }

    // ---- the walk's side (any thread) ----

    bool ThreadStarts(unsigned) override { return true; }
    bool StopRequested() const override { return m_stop.load(std::memory_order_relaxed); }
    bool WaitAbandoned() const override { return false; }

    const std::string& NameOf(const WalkFolder& folder) const override
    {
        return static_cast<const Folder&>(folder).self.name;
    }

    // The key (ending with "/"), from the ancestors' names.
    std::string PathOf(const WalkFolder& folder) const override
    {
        if (!folder.parent) return m_rootKey;
        return PathOf(*folder.parent) + NameOf(folder) + "/";
    }

    void TopStatus(WalkFolder&, const struct stat&) override {}
    void TopOnKernelFileSystem(WalkFolder&) override {}
    void BeforeListing(WalkFolder&) override {}
    void BeginListing(WalkFolder&, unsigned) override {}
    void BatchEnded(WalkFolder&, unsigned) override {}
    void FoldersFound() override {}

    void File(WalkFolder& folder, const char* name, const struct stat& st, unsigned thread) override
    {
        Folder& f = AsFolder(folder);
        if (AppendHeldEntry(f.held, name, st)) ++f.files;
        // The writer is thread 0 of the walk.
        if (thread == 0 && &f == m_streaming && f.held.size() > kHeldFilesLimit) {
            m_writer.Raw(f.held);
            f.held.clear();
        }
    }

    WalkFolder* Subfolder(WalkFolder& folder, const char* name, const struct stat& st,
                          unsigned) override
    {
        Folder& parent = AsFolder(folder);
        parent.subfolders.push_back(nullptr);  // room first
        try {
            auto child = std::make_unique<Folder>();
            child->self = MetaOf(name, st);
            parent.subfolders.back() = child.release();
        } catch (const std::bad_alloc&) {
            parent.subfolders.pop_back();
            throw;
        }
        return parent.subfolders.back();
    }

    void Skipped(WalkFolder& folder, const char* name, const struct stat& st, int) override
    {
        AppendExcludedFolder(AsFolder(folder).held, name, st, "pattern");
    }

    // A bind mount of an ancestor is another mount of the file system: not entered.
    void Loop(WalkFolder& folder, const char* name, const struct stat& st,
              const WalkFolder&) override
    {
        OtherMount(folder, name, st);
    }

    void OtherMount(WalkFolder& folder, const char* name, const struct stat& st) override
    {
        AppendHeldEntry(AsFolder(folder).held, name, st);  // empty, marked excluded "otherfs"
    }

    void Unreadable(WalkFolder& folder, int error) override
    {
        AsFolder(folder).readError = true;
        // Out of memory, or a wait for descriptors abandoned: the export fails, never leaves
        // a folder out.
        if (error == ENOMEM) m_outOfMemory.store(true);
        if (IsShortOfDescriptors(error)) m_descriptorsShort.store(true);
        if (error == ENOMEM || IsShortOfDescriptors(error)) m_stop.store(true);
    }

    void EndListing(WalkFolder& folder, unsigned) override { Count(AsFolder(folder)); }

    bool SuspendListing(WalkFolder& folder, unsigned) override
    {
        Folder& f = AsFolder(folder);
        if (f.held.size() <= kHeldFilesLimit || m_stop.load()) return false;
        Count(f);
        return true;
    }

    bool Paused() const override
    {
        return !m_consumed.load(std::memory_order_relaxed) &&
               m_held.load(std::memory_order_relaxed) >= kHeldBudget;
    }

    void SubtreeDone(WalkFolder& folder, bool) override { Release(&AsFolder(folder)); }

    // What the folder's text and subfolders count against the budget now.
    void Count(Folder& f)
    {
        const auto cost =
            static_cast<int64_t>(f.held.size() + f.subfolders.size() * (sizeof(Folder) + 32));
        m_held.fetch_add(cost - f.cost);
        f.cost = cost;
    }

    // ---- the writer (the calling thread) ----

    struct Frame {
        Folder* folder;
        size_t next = 0;
    };

    void Consume(Folder* top)
    {
        std::vector<Frame> frames;
        try {
            WriteFrames(top, frames);
        } catch (const std::bad_alloc&) {
            m_outOfMemory.store(true);
        }
        if (!frames.empty() || m_writer.Failed()) m_stop.store(true);
        m_consumed.store(true);  // nothing pauses the walk any more
        m_walk.Wake();
    }

    bool Stopping() const { return m_writer.Failed() || m_stop.load(); }

    void WriteFrames(Folder* top, std::vector<Frame>& frames)
    {
        frames.reserve(64);
        m_walk.AwaitListed(top);
        WriteFolder(top, true);
        frames.push_back({top});
        while (!frames.empty() && !Stopping()) {
            Frame& frame = frames.back();
            if (frame.next < frame.folder->subfolders.size()) {
                Folder* child = frame.folder->subfolders[frame.next++];
                m_walk.AwaitListed(child);
                WriteFolder(child, false);
                frames.push_back({child});
                continue;
            }
            m_writer.EndFolder();
            Folder* done = frame.folder;
            frames.pop_back();
            if (frames.empty())
                m_topWritten = true;
            else
                frames.back().folder->subfolders[frames.back().next - 1] = nullptr;
            done->subfolders.clear();
            Release(done);
        }
    }

    static bool OnOtherDevice(const Folder* f)
    {
        return f->parent && f->self.dev != static_cast<const Folder*>(f->parent)->self.dev;
    }

    // Writes a listed folder's info and files; a suspended one's rest streams from here.
    void WriteFolder(Folder* f, bool top)
    {
        if (f->suspended) {
            m_writer.Folder(FolderRecord(f->self, top, false, OnOtherDevice(f)));
            m_writer.Raw(f->held);
            f->held.clear();
            m_streaming = f;
            m_walk.ResumeListing(f);
            m_streaming = nullptr;
        } else {
            m_writer.Folder(FolderRecord(f->self, top, f->readError, OnOtherDevice(f)));
        }
        m_writer.Raw(f->held);
        ReleaseText(f);
        m_result.files += f->files;
        m_result.folders += 1;
        if (f->readError) ++m_result.unreadable;
    }

    // Gives back the budget of a written folder's text.
    void ReleaseText(Folder* f)
    {
        const int64_t cost = f->cost;
        const int64_t before = m_held.fetch_sub(cost);
        f->cost = 0;
        f->held.clear();
        f->held.shrink_to_fit();
        if (before >= kHeldBudget && before - cost < kHeldBudget) m_walk.Wake();
    }

    // After the walk: frees every folder the writer did not get to (without allocating: it also
    // runs when memory has run out).
    static void FreeUnwritten(Folder* top)
    {
        Folder* f = top;
        while (f) {
            if (!f->subfolders.empty()) {
                Folder* child = f->subfolders.back();
                f->subfolders.pop_back();
                if (child) f = child;
                continue;
            }
            Folder* up = f == top ? nullptr : static_cast<Folder*>(f->parent);
            delete f;
            f = up;
        }
    }

    const std::string m_rootKey;
    NcduWriter m_writer;
    const NcduExportOptions& m_options;
    NcduExportResult m_result;
    Folder* m_streaming = nullptr;  // the folder whose rest the writer lists (writer only)
    bool m_topWritten = false;      // writer only
    std::atomic<int64_t> m_held{0};
    std::atomic<bool> m_consumed{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_outOfMemory{false};
    std::atomic<bool> m_descriptorsShort{false};
    FolderWalk m_walk;
};

}  // namespace

NcduExportResult ExportNcdu(const std::string& rootKey, std::ostream& out,
                            const NcduExportOptions& options)
{
    Export walk(rootKey, out, options);
    return walk.Run();
}
