#include "interchange/NcduExport.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "interchange/NcduExportEntries.h"
#include "interchange/NcduWriter.h"
#include "platform/fs/FolderWalk.h"

namespace {

// Files of one folder held back until the folder is known to be readable; past this the
// folder's info is written first and the rest streams.
constexpr size_t kHeldFilesLimit = 4 << 20;
// Folders kept open on the way down, at most.
constexpr unsigned kOpenLevels = 64;

struct ExportFolder : WalkFolder {
    ExportMeta self;  // its name is relative to the parent (the top's: its path)
    bool readError = false;
    bool written = false;  // its info is written
};

ExportFolder& AsExported(WalkFolder& folder)
{
    return static_cast<ExportFolder&>(folder);
}

WalkPolicy SerialPolicy(const NcduExportOptions& options)
{
    WalkPolicy policy;
    policy.threads = 1;
    policy.includeDotFolders = true;  // a reader decides what it counts
    policy.crossMounts = options.crossMounts;
    policy.skip = SkipRuleOf(options.skip);
    policy.listingOrder = true;
    policy.maxRetained = kOpenLevels;
    policy.listKernelTop = true;
    return policy;
}

// The export on one thread: the walk goes through the tree in the export's nested order, and
// each folder is written as it is listed.
class SerialExport final : public FolderVisitor {
public:
    SerialExport(std::string rootKey, std::ostream& out, const NcduExportOptions& options)
        : m_rootKey(std::move(rootKey)),
          m_writer(out),
          m_options(options),
          m_walk(*this, SerialPolicy(options))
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
        auto top = std::make_unique<ExportFolder>();
        top->self = MetaOf(shown, st);
        m_writer.Begin(m_options.progver, time(nullptr), m_options.host);
        const bool walked = m_walk.Run(m_rootKey, top.get());
        if (walked) top.release();  // freed when its subtree was done
        if (!walked || m_walk.RanShort() || m_outOfMemory) {
            m_result.outOfMemory = true;
            return Fail("not enough memory to scan " + m_rootKey);
        }
        if (m_walk.StarvedLimit() || m_descriptorsShort) {
            m_result.descriptorLimit =
                m_walk.StarvedLimit() ? m_walk.StarvedLimit() : OpenFileLimit();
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

    bool ThreadStarts(unsigned) override { return true; }
    bool StopRequested() const override
    {
        return m_writer.Failed() || m_outOfMemory || m_descriptorsShort;
    }
    bool WaitAbandoned() const override { return false; }

    const std::string& NameOf(const WalkFolder& folder) const override
    {
        return static_cast<const ExportFolder&>(folder).self.name;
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
    void BeginListing(WalkFolder&, unsigned) override { m_held.clear(); }

    void File(WalkFolder& folder, const char* name, const struct stat& st, unsigned) override
    {
        if (AppendHeldEntry(m_held, name, st)) ++m_result.files;
        if (m_held.size() > kHeldFilesLimit) {
            WriteInfo(AsExported(folder));
            m_writer.Raw(m_held);
            m_held.clear();
        }
    }

    WalkFolder* Subfolder(WalkFolder&, const char* name, const struct stat& st, unsigned) override
    {
        auto child = std::make_unique<ExportFolder>();
        child->self = MetaOf(name, st);
        return child.release();
    }

    void BatchEnded(WalkFolder&, unsigned) override {}
    void FoldersFound() override {}

    void Skipped(WalkFolder&, const char* name, const struct stat& st, int) override
    {
        AppendExcludedFolder(m_held, name, st, "pattern");
    }

    // A bind mount of an ancestor is another mount of the file system: not entered.
    void Loop(WalkFolder& folder, const char* name, const struct stat& st,
              const WalkFolder&) override
    {
        OtherMount(folder, name, st);
    }

    void OtherMount(WalkFolder& folder, const char* name, const struct stat& st) override
    {
        File(folder, name, st, 0);  // written empty, marked excluded "otherfs"
    }

    void Unreadable(WalkFolder& folder, int error) override
    {
        AsExported(folder).readError = true;
        if (error == ENOMEM) m_outOfMemory = true;
        // Only when a wait for descriptors was abandoned: the export fails, never leaves out.
        if (IsShortOfDescriptors(error)) m_descriptorsShort = true;
    }

    void EndListing(WalkFolder& folder, unsigned) override
    {
        WriteInfo(AsExported(folder));
        m_writer.Raw(m_held);
        m_held.clear();
    }

    void SubtreeDone(WalkFolder& folder, bool) override
    {
        ExportFolder* done = &AsExported(folder);
        WriteInfo(*done);  // when it was never listed
        m_writer.EndFolder();
        delete done;
    }

    // A folder's info, once: before its files, with whether it could be listed whole.
    void WriteInfo(ExportFolder& folder)
    {
        if (folder.written) return;
        folder.written = true;
        const ExportFolder* parent = static_cast<const ExportFolder*>(folder.parent);
        const bool otherDevice = parent && folder.self.dev != parent->self.dev;
        m_writer.Folder(FolderRecord(folder.self, !parent, folder.readError, otherDevice));
        ++m_result.folders;
        if (folder.readError) ++m_result.unreadable;
    }

    const std::string m_rootKey;
    NcduWriter m_writer;
    const NcduExportOptions& m_options;
    std::string m_held;
    bool m_outOfMemory = false;
    bool m_descriptorsShort = false;
    NcduExportResult m_result;
    FolderWalk m_walk;
};

}  // namespace

NcduExportResult ExportNcdu(const std::string& rootKey, std::ostream& out,
                            const NcduExportOptions& options)
{
    if (options.threads > 1) return ExportNcduParallel(rootKey, out, options);
    SerialExport walk(rootKey, out, options);
    return walk.Run();
}
