// SPDX-License-Identifier: GPL-3.0-or-later

#include "interchange/NcduImport.h"

#include <filesystem>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/ClusterSize.h"
#include "engine/FileTime.h"
#include "engine/FolderStats.h"

namespace {

// A folder while its entries are read.
struct Frame {
    // A frame gets a record only under a parent that has one, so one uncounted folder leaves its
    // whole subtree uncounted.
    FolderStatsRef record;  // none: the folder is not counted (excluded, or below one)
    uint64_t dev = 0;
    // Its files so far, published when the folder ends.
    uint64_t bytes = 0;
    uint64_t allocated = 0;
    uint32_t files = 0;
    // In ticks; 0 while no entry with a time has been counted.
    uint64_t newest = 0;
    // What the file says of the folder's own size and of its entries', to tell folder totals.
    bool statesTotal = false;
    uint64_t statedSize = 0;
    uint64_t entriesSize = 0;
    // The names of its counted subfolders so far: a file naming one twice is refused.
    std::unordered_set<std::string> subfolders;
};

// Gives the reason to refuse the name, or an empty string when it is usable. Callers run it before
// anything else, so later code may read the name's first character.
std::string CheckName(std::string_view name)
{
    if (name.empty()) return "an entry with an empty name";
    if (name == "." || name == "..") return "an entry named \"" + std::string(name) + "\"";
    if (name.find('/') != std::string_view::npos)
        return "an entry whose name holds a \"/\": " + std::string(name);
    if (name.find('\0') != std::string_view::npos) return "an entry whose name holds a NUL byte";
    return {};
}

// An entry without a time gives 0, which never passes the "later than newest" test in Entry.
uint64_t Ticks(const NcduInfo& info)
{
    if (!info.hasMtime) return 0;
    return TicksFromTimespec(info.mtimeSeconds, static_cast<long>(info.mtimeNanoseconds));
}

// Builds the session's folder tree from the reader's calls, holding one frame for each open
// folder. Folder pushes a frame and EndFolder pops it, so the calls must pair up even for folders
// that are not counted. A non-empty string returned from a call is the error.
class ImportSink : public NcduSink {
public:
    ImportSink(ScanSession& session, const NcduImportOptions& options, NcduImportSummary& summary)
        : m_session(session), m_options(options), m_summary(summary)
    {
    }

    std::string Begin(const NcduHeader& header) override
    {
        m_summary.header = header;
        // gdu marks only the names of an inode after the first with hlnkc (and leaves the
        // first without its inode); ncdu marks every name.
        m_linksMarkRepeats = header.progname == "gdu";
        return {};
    }

    std::string Folder(const NcduInfo& info) override
    {
        // The top folder's name is a path, which CheckName would refuse for its "/".
        if (m_frames.empty()) return TopFolder(info);
        if (std::string error = CheckName(info.name); !error.empty()) return error;
        // This reference points into m_frames, so it must not be used after a push_back, which may
        // move the frames.
        Frame& parent = m_frames.back();
        // Added before the tests below: entries left out of the import still belong to the sum
        // that a stated total is compared with.
        parent.entriesSize = AddSizes(parent.entriesSize, info.asize);
        Frame frame = ChildFrame(parent, info);
        if (!parent.record || Skipped(info)) {
            // Counted only under a counted parent, so excluded folders nested in one another add
            // one, not one each.
            if (parent.record && info.excluded) ++m_summary.excluded;
            frame.record = nullptr;
            // Pushed although it is not counted: its entries need a frame, and its EndFolder pops
            // one.
            m_frames.push_back(frame);
            return {};
        }
        // Skipped folders never get here, so their names cannot clash with a counted one.
        if (!parent.subfolders.emplace(info.name).second)
            return "a second folder named \"" + std::string(info.name) + "\" in the same folder";
        frame.record = NewRecord(info);
        m_session.m_folderStats.SetChild(parent.record, info.name, frame.record);
        m_frames.push_back(std::move(frame));
        return {};
    }

    // Needs an open folder, as m_frames.back() has no meaning on an empty stack.
    std::string Entry(const NcduInfo& info) override
    {
        if (std::string error = CheckName(info.name); !error.empty()) return error;
        Frame& folder = m_frames.back();
        folder.entriesSize = AddSizes(folder.entriesSize, info.asize);
        if (!folder.record) return {};
        if (info.excluded) {
            ++m_summary.excluded;
            return {};
        }
        // CountsLink comes last because it records the inode: a name left out earlier must not use
        // up the one count of a file that has another, counted name.
        if (info.readError || !CountsLink(folder, info)) return {};
        folder.bytes = AddSizes(folder.bytes, info.asize);
        folder.allocated =
            AddSizes(folder.allocated, m_options.clusterSize
                                           ? RoundUpToClusters(info.asize, *m_options.clusterSize)
                                           : info.dsize);
        folder.files = SaturatingAdd(folder.files, 1u, kLargestFileCount);
        const uint64_t time = Ticks(info);
        if (time > folder.newest) folder.newest = time;
        ++m_summary.files;
        // Publishes progress once in 65536 files; EndFolder stores the exact number in between.
        if ((m_summary.files & 0xffff) == 0)
            m_session.m_filesSeen.store(m_summary.files, std::memory_order_relaxed);
        return {};
    }

    std::string EndFolder() override
    {
        Frame frame = std::move(m_frames.back());
        m_frames.pop_back();
        // Entries of 300 and 200 bytes sum to 500: a folder stating 500 or more is taken to state
        // a total, one stating 400 is not. Without entry sizes nothing can be told, as any stated
        // size would pass.
        if (frame.statesTotal && frame.entriesSize > 0 && frame.statedSize >= frame.entriesSize)
            ++m_summary.totalFolders;
        if (!frame.record) return {};
        const FolderTotals own{CInt64::FromBits(frame.bytes), CInt64::FromBits(frame.allocated),
                               frame.files, FileTime::FromTicks(frame.newest)};
        frame.record->own.Add(own);
        frame.record->total.Add(own);
        // The subfolders ended earlier and have already added themselves to this total, so it is
        // complete when passed up. The parent has a record because this folder has one.
        if (!m_frames.empty()) m_frames.back().record->total.Add(frame.record->total.Snapshot());
        frame.record->state.store(SCAN_DONE, std::memory_order_relaxed);
        m_session.m_filesSeen.store(m_summary.files, std::memory_order_relaxed);
        return {};
    }

private:
    std::string TopFolder(const NcduInfo& info)
    {
        m_summary.rootKey = NcduRootKey(info.name);
        if (m_summary.rootKey.empty()) return "the top folder's name is not a path";
        if (info.excluded) return "the top folder is marked excluded";
        Frame frame;
        frame.dev = info.dev;
        frame.statesTotal = info.hasItems && info.hasAsize;
        frame.statedSize = info.asize;
        frame.record = NewRecord(info);
        frame.record->isScanRoot = 1;
        // Only the top is filed under a full key; the folders below hang on their parent's record
        // through SetChild.
        m_session.m_folderStats.Set(m_summary.rootKey, frame.record);
        m_frames.push_back(std::move(frame));
        return {};
    }

    Frame ChildFrame(const Frame& parent, const NcduInfo& info) const
    {
        Frame frame;
        // A device holds for everything below until another is stated: under a top with dev 5, a
        // folder without one gets 5, and one stating 7 passes 7 down.
        frame.dev = info.hasDev ? info.dev : parent.dev;
        frame.statesTotal = info.hasItems && info.hasAsize;
        frame.statedSize = info.asize;
        return frame;
    }

    // The name must not be empty. The top folder does not come through here, so one whose name
    // starts with a dot is still imported.
    bool Skipped(const NcduInfo& info) const
    {
        return info.excluded || (info.name[0] == '.' && !m_options.includeDotFolders);
    }

    // Also counts the folder in the summary, so it is called just once for each folder that is
    // counted.
    FolderStatsRef NewRecord(const NcduInfo& info)
    {
        auto record = std::make_shared<FolderStats>();
        if (info.hasMtime) record->FoldNewest(FileTime::FromTicks(Ticks(info)));
        if (info.readError) {
            ++m_summary.unreadable;
            m_session.m_unreadableFolders.fetch_add(1, std::memory_order_relaxed);
        }
        ++m_summary.folders;
        return record;
    }

    // False for a further name of an inode already counted, when links count once.
    bool CountsLink(const Frame& folder, const NcduInfo& info)
    {
        if (!m_options.countLinksOnce) return true;
        // Here the first name comes unmarked and counts, and each marked one is a repeat.
        if (m_linksMarkRepeats) return !info.hardLink;
        if (!info.hardLink && info.nlink <= 1) return true;
        if (info.ino == 0) return true;  // no inode to tell the names apart by
        const uint64_t dev = info.hasDev ? info.dev : folder.dev;
        // Inode numbers are unique only within a device, hence the pair. The first name of inode
        // 100 on device 5 is inserted and counts; the next finds (5, 100) there and does not.
        return m_links.emplace(dev, info.ino).second;
    }

    ScanSession& m_session;
    const NcduImportOptions& m_options;
    NcduImportSummary& m_summary;
    // The path from the top to the folder being read, innermost last.
    std::vector<Frame> m_frames;
    std::set<std::pair<uint64_t, uint64_t>> m_links;
    bool m_linksMarkRepeats = false;
};

// The summary is handed over after a failed read too, with the counts reached until then.
NcduImportResult Finish(NcduReadResult read, NcduImportSummary summary)
{
    NcduImportResult result;
    result.ok = read.ok;
    result.message = std::move(read.message);
    result.summary = std::move(summary);
    return result;
}

}  // namespace

// Works on the text alone, so links are not resolved and the folder need not exist here.
// "home/user" and "/home/./user/" both give "/home/user/", and "/" stays as it is. An empty result
// means the name is unusable.
std::string NcduRootKey(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos) return {};
    std::string path(name);
    if (path.front() != '/') path.insert(path.begin(), '/');
    std::string key = std::filesystem::path(path).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    if (key != "/") key += '/';
    return key;
}

// The session is filled while the file is read, so after a failure it may already hold part of the
// tree.
NcduImportResult ImportNcduFile(const std::string& path, ScanSession& session,
                                const NcduImportOptions& options)
{
    NcduImportSummary summary;
    ImportSink sink(session, options, summary);
    NcduReadResult read = ReadNcduFile(path, sink);
    return Finish(std::move(read), std::move(summary));
}

NcduImportResult ImportNcdu(const NcduByteSource& read, ScanSession& session,
                            const NcduImportOptions& options)
{
    NcduImportSummary summary;
    ImportSink sink(session, options, summary);
    NcduReadResult result = ReadNcdu(read, nullptr, sink);
    // Puts the position in front, giving for example "byte 120: " and then the reader's message.
    if (!result.ok) result.message = "byte " + std::to_string(result.offset) + ": " + result.message;
    return Finish(std::move(result), std::move(summary));
}
