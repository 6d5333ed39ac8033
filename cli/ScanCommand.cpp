// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/ScanCommand.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "cli/MetricsOutput.h"
#include "cli/OwnerRows.h"
#include "cli/PatternFile.h"
#include "cli/ScanCommandLine.h"
#include "cli/SnapshotCommands.h"
#include "cli/TreeRows.h"
#include "cli/TreemapCommand.h"
#include "engine/DriveUsage.h"
#include "engine/DriveUsageScan.h"
#include "engine/FileSummaryFormat.h"
#include "engine/OwnerNames.h"
#include "engine/StatisticsDocument.h"
#include "engine/ValueFormat.h"
#include "history/ImportedSnapshot.h"
#include "history/ScanSnapshot.h"
#include "interchange/NcduExport.h"
#include "interchange/NcduImport.h"
#include "platform/ProgramVersion.h"
#include "platform/fs/DirectoryReader.h"
#include "platform/fs/FolderOpening.h"

namespace {

// Messages of the document go to standard error; there is no cursor to change.
class StderrHost : public DocumentHost {
public:
    explicit StderrHost(std::ostream& err) : m_err(err) {}
    void ShowMessage(std::string_view text) override { m_err << "kestova-scan: " << text << '\n'; }
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}

private:
    std::ostream& m_err;
};

// The folder as a table key: absolute, ending with "/", resolved through the file system as
// cd and ls resolve it (a symbolic link followed, ".." the parent of where it leads); by name
// only when the system cannot resolve it (a path beyond its length limit, or one that does
// not exist, which the check then reports).
std::string FolderKey(const std::string& folder)
{
    if (std::unique_ptr<char, decltype(&free)> real{realpath(folder.c_str(), nullptr), &free}) {
        std::string key = real.get();
        if (key != "/") key += '/';
        return key;
    }
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec);
    if (ec) path = folder;
    std::string key = path.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    if (key != "/") key += '/';
    return key;
}

// An empty string when the folder can be scanned, else the reason it cannot.
std::string CheckFolder(const std::string& key)
{
    const int fd = open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return {};
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool enabled) : m_err(err), m_enabled(enabled) {}

    void Show(const StatisticsDocument& document)
    {
        if (!m_enabled) return;
        m_err << "\rScanning: " << GroupDigits(document.GetFolderCount()) << " folders, "
              << GroupDigits(document.Session()->m_filesSeen.load(std::memory_order_relaxed))
              << " files\x1b[K" << std::flush;
        m_shown = true;
    }
    void Erase()
    {
        if (m_shown) m_err << "\r\x1b[K" << std::flush;
        m_shown = false;
    }

private:
    std::ostream& m_err;
    bool m_enabled;
    bool m_shown = false;
};

// The patterns of --exclude and --exclude-from; false (and why in `error`) at a bad one.
bool ReadSkipPatterns(const ScanCommandLine& line, SkipPatterns& patterns, std::string& error)
{
    for (const std::string& p : line.excludes)
        if (!patterns.Add(p, &error)) {
            error = "--exclude '" + p + "': " + error;
            return false;
        }
    for (const std::string& file : line.excludeFiles) {
        const PatternFileText text = ReadPatternFile(file);
        if (!text.error.empty()) {
            error = "--exclude-from " + file + ": " + text.error;
            return false;
        }
        if (!patterns.AddLines(text.text, &error)) {
            error = "--exclude-from " + file + ": " + error;
            return false;
        }
    }
    return true;
}

// --older-than and --newer-than as the write times they keep, days counted back from `now`.
KeptFileWindow AgeWindow(const ScanCommandLine& line, FileTime now)
{
    auto daysBack = [&](uint64_t days) {
        const uint64_t back = days * kTicksPerDay;
        return now.Ticks() > back ? now.Ticks() - back : 0;
    };
    KeptFileWindow window;
    if (line.olderThanDays) window.writtenBefore = daysBack(*line.olderThanDays);
    if (line.newerThanDays) window.writtenFrom = daysBack(*line.newerThanDays);
    return window;
}

void ApplyOptions(StatisticsDocument& document, const ScanCommandLine& line)
{
    document.m_useDriveClusterSize = line.clusterSize ? 0 : 1;
    document.m_targetClusterSize = line.clusterSize.value_or(0);
    document.m_includeDotFolders = line.includeDotFolders;
    document.m_actualAllocation = line.actualAllocation;
    document.m_countLinksOnce = line.countLinksOnce;
    document.m_scanThreads = line.jobs;
    document.m_crossMounts = line.crossMounts;
    // The whole file system as its blocks hold it, as the window measures it too.
    if (line.driveUsage) UseDriveUsageAccounting(document);
    if (line.largest) document.m_largestFiles = *line.largest;
    if (line.types || line.owners) document.m_largestFiles = 0;  // only the totals are written
    document.m_largestWindow = AgeWindow(line, CurrentFileTime());
}

// WriteFileSummary for --raw and --json.
void WriteFileSummaryTable(const FileSummaryStore& store, const std::string& key,
                           const ScanCommandLine& line, std::ostream& out)
{
    if (line.largest) {
        TableOutput table(line.style, out, {"Size", "Allocated", "Modified", "Path"});
        for (const KeptFile& file : store.LargestBelow(key, *line.largest)) {
            std::string modified = IsoTimeText(file.modified);
            table.Row({file.bytes, file.allocated, modified.empty() ? Cell{} : Cell{modified},
                       file.path});
        }
        table.Finish();
        return;
    }
    TableOutput table(line.style, out, {"Type", "Files", "Size", "Allocated"});
    for (const TypeTotals& type : store.TypesOf(key).types)
        table.Row({type.type, type.files, type.bytes, type.allocated});
    table.Finish();
}

// The largest files, the file types or the owners of the scan, when asked for instead of
// folder rows.
void WriteFileSummary(const StatisticsDocument& document, const std::string& key,
                      const ScanCommandLine& line, std::ostream& out, const TreeRowsExtra* extra)
{
    const FileSummaryStore& store = document.Session()->m_fileSummaries;
    if (line.owners) {
        OwnerNames names;
        WriteOwnerRows(store.OwnersOf(key).types, extra ? extra->baseline : nullptr,
                       extra && extra->blank, line.style, names, out);
        return;
    }
    if (line.style != OutputStyle::Export) {
        WriteFileSummaryTable(store, key, line, out);
        return;
    }
    if (line.largest) {
        out << LargestFilesHeading();
        for (const KeptFile& file : store.LargestBelow(key, *line.largest))
            out << LargestFileRow(file);
        return;
    }
    out << FileTypesHeading();
    for (const TypeTotals& type : store.TypesOf(key).types) out << FileTypeRow(type);
}

void WriteOutput(const StatisticsDocument& document, const std::string& key,
                 const ScanCommandLine& line, std::ostream& out, const TreeRowsExtra* extra)
{
    if (line.largest || line.types || line.owners) {
        WriteFileSummary(document, key, line, out, extra);
        return;
    }
    TreeRowsFormat format{line.depth, line.filesColumn, line.longFormat,
                          line.sort,  line.style,       line.includeDotFolders};
    format.extra = extra;
    WriteTreeRows(document, key, format, out);
}

// Without a thread to spare (a cap on processes), the scan runs here, with no progress line.
// `abandon`, asked at each update, stops the scan when it says the result is of no use.
// `here`: nothing to show or to ask while the scan runs, so a scan of one thread runs on this
// one (a process of one thread reaches each open folder's descriptor without the kernel taking
// a reference to it, at every entry's status and listing).
void Scan(StatisticsDocument& document, const std::string& key, ProgressLine& progress,
          std::ostream& err, bool here, const std::function<bool()>& abandon = {})
{
    if (here) {
        document.ScanHere(key);
        return;
    }
    WorkerHandle scan = document.StartScan(key);
    if (!scan.IsValid()) {
        err << "kestova-scan: could not start a thread: scanning on this one\n";
        document.ScanHere(key);
        return;
    }
    // At most ten updates a second.
    bool stopped = false;
    while (!scan.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100))) {
        if (!stopped && abandon && abandon()) {
            document.StopScans();
            stopped = true;
        }
        progress.Show(document);
    }
    progress.Erase();
}

// A total past what the rows can count is written as the largest value with a "+"; said once.
void NoteSaturatedTotals(const StatisticsDocument& document, const std::string& key,
                         std::ostream& err)
{
    const FolderStatsRef root = document.FindFolderStats(key);
    if (!root || !root->total.Snapshot().IsSaturated()) return;
    err << "kestova-scan: note: some totals passed the largest number that can be counted ("
        << GroupDigits(kLargestSize) << " bytes or " << GroupDigits(kLargestFileCount)
        << " files); they are written as that number followed by \"+\"\n";
}

int WriteRows(const StatisticsDocument& document, const std::string& key,
              const ScanCommandLine& line, ScanStreams& streams,
              const TreeRowsExtra* extra = nullptr)
{
    NoteSaturatedTotals(document, key, streams.err);
    if (!line.treemapFile.empty())
        return WriteTreemapFile(document, key, line, CurrentTimeMs(), streams.err);
    if (line.outputFile.empty()) {
        errno = 0;
        WriteOutput(document, key, line, streams.out, extra);
        streams.out.flush();
        if (streams.out) return 0;
        const int error = errno;
        streams.err << "kestova-scan: cannot write the output"
                    << (error ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
        return 1;
    }
    // No half-written file is left behind, whatever stopped the writing.
    int error = 0;
    bool opened = !PathExists(line.outputFile);  // as for the ncdu export
    try {
        std::ofstream file(line.outputFile, std::ios::binary | std::ios::trunc);
        opened = opened || file.is_open();
        if (file) WriteOutput(document, key, line, file, extra);
        if (file) file.close();
        if (file) return 0;
        error = errno;
    } catch (const std::bad_alloc&) {
        if (opened) std::remove(line.outputFile.c_str());
        throw;
    }
    if (opened) std::remove(line.outputFile.c_str());
    streams.err << "kestova-scan: cannot write " << line.outputFile << ": " << std::strerror(error)
                << '\n';
    return 1;
}

// --compare's columns against the snapshot the command line names for rows of `folder`;
// `beforeMs` is when "latest" must have been taken before. False (with a message) when there
// is no such snapshot.
bool LoadComparison(const ScanCommandLine& line, const std::string& folder, int64_t beforeMs,
                    std::unique_ptr<ComparisonColumns>& comparison, std::ostream& err)
{
    if (line.compare.empty()) return true;
    SnapshotTree baseline;
    if (!LoadBaseline(line, line.compare, folder, beforeMs, baseline, err)) return false;
    comparison = std::make_unique<ComparisonColumns>(std::move(baseline));
    return true;
}

// --compare's baseline read on its own thread while the scan runs: the store is opened, listed
// and read, and the columns' index built, in the scan's time instead of before it. Take() waits
// for it; its messages go out there, from the caller's thread.
class PendingComparison {
public:
    PendingComparison(const ScanCommandLine& line, std::string folder, int64_t beforeMs)
        : m_line(line), m_folder(std::move(folder)), m_beforeMs(beforeMs)
    {
        if (line.compare.empty()) return;
        try {
            m_loader = std::thread([this] { Load(); });
        } catch (const std::system_error&) {
            Load();  // no thread to spare: read now, before the scan
        }
    }
    PendingComparison(const PendingComparison&) = delete;
    PendingComparison& operator=(const PendingComparison&) = delete;
    ~PendingComparison()
    {
        if (m_loader.joinable()) m_loader.join();
    }

    // The columns (null without --compare); false, with the message on `err`, when there is no
    // such baseline. Throws std::bad_alloc when the read ran out of memory.
    // True once the read has ended without a baseline: the scan is then of no use.
    bool Failed() const { return m_failed.load(std::memory_order_acquire); }

    bool Take(std::unique_ptr<ComparisonColumns>& comparison, std::ostream& err)
    {
        if (m_loader.joinable()) m_loader.join();
        if (m_short) throw std::bad_alloc();
        err << m_errors.str();
        comparison = std::move(m_comparison);
        return m_loaded;
    }

private:
    void Load()
    {
        try {
            m_loaded = LoadComparison(m_line, m_folder, m_beforeMs, m_comparison, m_errors);
            if (!m_loaded) m_failed.store(true, std::memory_order_release);
        } catch (const std::bad_alloc&) {
            m_comparison.reset();
            m_short = true;
        }
    }

    const ScanCommandLine& m_line;
    const std::string m_folder;
    const int64_t m_beforeMs;
    std::thread m_loader;
    std::ostringstream m_errors;
    std::unique_ptr<ComparisonColumns> m_comparison;
    bool m_loaded = true;
    bool m_short = false;
    std::atomic<bool> m_failed{false};
};

// --from-snapshot: the rows of a stored snapshot from `folder` (empty: its own folder) down.
int WriteStoredRows(const ScanCommandLine& line, const std::string& folder, ScanStreams& streams)
{
    SnapshotTree tree;
    if (!LoadSnapshot(line, *line.fromSnapshot, tree, streams.err)) return 1;
    const std::string key = folder.empty() ? tree.info.folder : folder;
    std::unique_ptr<ComparisonColumns> comparison;
    if (!LoadComparison(line, key, tree.info.timeMs, comparison, streams.err)) return 1;
    if (comparison) comparison->CheckCounting(SettingsOfSnapshot(tree.info), streams.err);
    StatisticsDocument document;
    FillTableFromSnapshot(tree, document.Session()->m_folderStats);
    if (!document.FindFolderStats(key)) {
        streams.err << "kestova-scan: snapshot " << tree.info.id << " (of " << tree.info.folder
                    << ") does not hold " << key << '\n';
        return 1;
    }
    // Growth since the snapshot before this one, not since itself.
    if (!line.treemapFile.empty())
        return WriteTreemapFile(document, key, line, tree.info.timeMs, streams.err);
    return WriteRows(document, key, line, streams, comparison ? &comparison->Extra() : nullptr);
}

// Under a cap on the address space, every scan thread's own malloc arena would reserve 64 MiB
// of it (whatever it uses), so that a capped scan ran out of room long before it ran out of
// memory. Fewer arenas then: a little contention instead.
void FitMallocToAddressCap()
{
    rlimit cap{};
    if (getrlimit(RLIMIT_AS, &cap) != 0 || cap.rlim_cur == RLIM_INFINITY) return;
    const uint64_t arenas = cap.rlim_cur / (512ULL << 20);
    mallopt(M_ARENA_MAX, static_cast<int>(std::clamp<uint64_t>(arenas, 1, 8)));
}

// Folders not entered because each is one of its own ancestors again, said as find says it.
void ReportLoops(const StatisticsDocument& document, std::ostream& err)
{
    for (const auto& [folder, ancestor] : document.Session()->Loops())
        err << "kestova-scan: file system loop detected: " << folder << " is the same folder as "
            << ancestor << "; not counted\n";
}

void SayOutOfMemory(const ScanCommandLine& line, std::ostream& err)
{
    err << "kestova-scan: not enough memory to scan " << line.folder << '\n';
}

// The scan of `key` in the ncdu JSON export format, streamed as the walk goes.
int WriteNcdu(const std::string& key, const ScanCommandLine& line,
              const std::shared_ptr<SkipPatterns>& patterns, ScanStreams& streams)
{
    NcduExportOptions options{kProgramVersion, HostName()};
    options.threads = ChooseScanThreads(key, line.jobs);
    if (!patterns->Empty()) options.skip = patterns;
    options.crossMounts = line.crossMounts;
    NcduExportResult result;
    if (line.outputFile.empty()) {
        try {
            result = ExportNcdu(key, streams.out, options);
        } catch (const std::bad_alloc&) {
            result.outOfMemory = true;
        }
    } else {
        // Made by us once it exists and did not before (an open may make the file and then
        // fail to allocate its buffer).
        bool opened = !PathExists(line.outputFile);
        try {
            std::ofstream file(line.outputFile, std::ios::binary | std::ios::trunc);
            opened = opened || file.is_open();
            if (!file) {
                streams.err << "kestova-scan: cannot write " << line.outputFile << ": "
                            << std::strerror(errno) << '\n';
                return 1;
            }
            result = ExportNcdu(key, file, options);
        } catch (const std::bad_alloc&) {
            result.outOfMemory = true;
        }
        // No half export left behind.
        if (opened && (!result.ok || result.outOfMemory)) std::remove(line.outputFile.c_str());
    }
    if (result.outOfMemory) {
        SayOutOfMemory(line, streams.err);
        return 1;
    }
    if (result.descriptorLimit != 0) {
        streams.err << "kestova-scan: " << DescriptorsShortText(line.folder, result.descriptorLimit)
                    << '\n';
        return 1;
    }
    if (!result.ok) {
        streams.err << "kestova-scan: " << result.error << '\n';
        return 1;
    }
    if (const uint32_t n = result.unreadable; n > 0)
        streams.err << "kestova-scan: " << GroupDigits(n) << (n == 1 ? " folder" : " folders")
                    << " could not be read (marked read_error)\n";
    return 0;
}

// The rows of an ncdu JSON export, from the table it fills as a scan of that tree would.
int ImportRows(StatisticsDocument& document, const ScanCommandLine& line, ScanStreams& streams)
{
    NcduImportOptions options;
    options.includeDotFolders = line.includeDotFolders;
    options.countLinksOnce = line.countLinksOnce;
    options.clusterSize = line.clusterSize;
    const NcduImportResult result =
        ImportNcduFile(line.importFile, *document.Session(), options);
    if (!result.ok) {
        streams.err << "kestova-scan: " << result.message << '\n';
        return 1;
    }
    int status = WriteRows(document, result.summary.rootKey, line, streams);
    if (line.save) {
        struct stat st {};
        const int64_t fileTimeMs =
            stat(line.importFile.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1000 : CurrentTimeMs();
        const SnapshotTree tree = SnapshotFromImport(document.Session()->m_folderStats,
                                                     result.summary, options, fileTimeMs);
        if (!SaveSnapshotTree(tree, line, streams.err)) status = 1;
    }
    return status;
}

int WriteDriveUsageLines(const StatisticsDocument& document, const std::string& root,
                         const ScanCommandLine& line, ScanStreams& streams)
{
    const DriveUsage usage = MeasureScannedDriveUsage(document, root);
    for (const std::string& note : DriveUsageNotes(usage))
        streams.err << "kestova-scan: " << note << '\n';
    std::ofstream file;
    if (!line.outputFile.empty()) file.open(line.outputFile, std::ios::binary | std::ios::trunc);
    std::ostream& out = line.outputFile.empty() ? streams.out : file;
    if (out && line.style == OutputStyle::Json) {
        TableOutput table(line.style, out, {"Label", "Bytes"});
        for (const DriveUsageLine& figure : DriveUsageLines(usage))
            table.Row({figure.label, figure.value});
        table.Finish();
    } else if (out) {
        WriteDriveUsage(usage, out);  // its lines are plain already, --raw or not
    }
    out.flush();
    if (!out) {
        streams.err << "kestova-scan: cannot write "
                    << (line.outputFile.empty() ? std::string("the output") : line.outputFile)
                    << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

void ReportUnreadable(const StatisticsDocument& document, bool list, std::ostream& err)
{
    if (list)
        for (const UnreadableFolder& f : document.Session()->UnreadableFolders())
            err << "kestova-scan: cannot read " << f.path << ": " << std::strerror(f.error) << '\n';
    const uint32_t n = document.Session()->m_unreadableFolders.load(std::memory_order_relaxed);
    if (n == 0) return;
    err << "kestova-scan: " << GroupDigits(n) << (n == 1 ? " folder" : " folders")
        << " could not be read and counted as empty\n";
}

// Scans `scanKey` and writes what the command line asks for. Throws std::bad_alloc when the
// program runs out of memory outside the scan's own threads (with no file left half-written).
int ScanAndWrite(const std::string& key, const std::string& scanKey, const ScanCommandLine& line,
                 const std::shared_ptr<SkipPatterns>& patterns, PendingComparison& pending,
                 ScanStreams& streams)
{
    auto document = std::make_unique<StatisticsDocument>(std::make_shared<StderrHost>(streams.err));
    document->OnNewDocument();  // as the window's start does: a fresh session, stop flag clear
    ApplyOptions(*document, line);
    if (!patterns->Empty()) document->m_skipPatterns = patterns;
    ProgressLine progress(streams.err, streams.progress);
    std::optional<PendingSave> pendingSave;
    if (line.save) {
        pendingSave.emplace(line);
        document->m_finishedFolders = pendingSave->Feed();
    }
    // A scan that did not end whole is not saved, and the user is told.
    auto notSaved = [&] {
        if (pendingSave) pendingSave->GiveUp(streams.err);
        return 1;
    };
    const auto started = std::chrono::steady_clock::now();
    // A baseline that cannot be read ends the command: the scan stops rather than runs on.
    const bool here =
        !streams.progress && line.compare.empty() && ChooseScanThreads(scanKey, line.jobs) == 1;
    Scan(*document, scanKey, progress, streams.err, here, [&] { return pending.Failed(); });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    ReportLoops(*document, streams.err);
    if (const uint64_t limit = document->Session()->m_descriptorsShort.load()) {
        streams.err << "kestova-scan: " << DescriptorsShortText(line.folder, limit) << '\n';
        return notSaved();
    }
    // A scan that ran short anywhere found too little: no rows, no snapshot.
    if (document->Session()->m_outOfMemory.load() ||
        document->Session()->m_memoryShortfalls.load() != 0) {
        progress.Erase();
        SayOutOfMemory(line, streams.err);
        return notSaved();
    }
    std::unique_ptr<ComparisonColumns> comparisonColumns;
    if (!pending.Take(comparisonColumns, streams.err)) return notSaved();
    ComparisonColumns* comparison = comparisonColumns.get();
    if (comparison) comparison->CheckCounting(SettingsOfScan(*document, scanKey), streams.err);
    if (comparison && line.owners) comparison->CheckOwners(key, streams.err);
    // The snapshot's last rows and its commit are written while the rows are: both only read
    // the finished table.
    if (pendingSave) pendingSave->Finish(*document, scanKey);
    int status = 1;
    bool rowsShort = false;
    try {
        if (line.driveUsage)
            status = WriteDriveUsageLines(*document, scanKey, line, streams);
        else if (line.prometheus)
            status = WriteScanMetrics(*document, key, line, took.count(), streams.out, streams.err);
        else
            status = WriteRows(*document, key, line, streams,
                               comparison ? &comparison->Extra() : nullptr);
    } catch (const std::bad_alloc&) {
        rowsShort = true;
    }
    bool saved = true;
    bool saveShort = false;
    std::ostringstream saveErrors;
    try {
        if (pendingSave) saved = pendingSave->Wait(saveErrors);
    } catch (const std::bad_alloc&) {
        saved = false;  // the store keeps nothing of an unfinished save
        saveShort = true;
    }
    if (rowsShort || saveShort) throw std::bad_alloc();
    streams.err << saveErrors.str();
    if (!saved) status = 1;
    ReportUnreadable(*document, line.listUnreadable, streams.err);
#ifndef __SANITIZE_ADDRESS__  // the leak checker would count what the exit reclaims
    if (streams.exitAfter) (void)document.release();
#endif
    return status;
}

}  // namespace

int RunScanCommand(const std::vector<std::string>& args, ScanStreams streams)
{
    ParseResult parsed = ParseScanCommandLine(args);
    if (!parsed.line) {
        streams.err << "kestova-scan: " << parsed.error << "\n"
                    << "Try 'kestova-scan --help' for more information.\n";
        return 2;
    }
    const ScanCommandLine& line = *parsed.line;
    if (line.help) {
        streams.out << kScanUsage;
        return 0;
    }
    if (line.version) {
        streams.out << "kestova-scan " << kProgramVersion << "\n";
        return 0;
    }
    if (!line.importFile.empty()) {
        auto document = std::make_unique<StatisticsDocument>();
        const int status = ImportRows(*document, line, streams);
        if (status == 0) ReportUnreadable(*document, line.listUnreadable, streams.err);
#ifndef __SANITIZE_ADDRESS__  // as after a scan: the exit reclaims the records at once
        if (streams.exitAfter) (void)document.release();
#endif
        return status;
    }
    const std::string key = line.folder.empty() ? std::string() : FolderKey(line.folder);
    if (line.fromSnapshot) return WriteStoredRows(line, key, streams);
    if (line.listSnapshots) return WriteSnapshotList(line, key, streams.out, streams.err);
    if (std::string reason = CheckFolder(key); !reason.empty()) {
        streams.err << "kestova-scan: " << line.folder << ": " << reason << '\n';
        return 1;
    }
    auto patterns = std::make_shared<SkipPatterns>();
    if (std::string error; !ReadSkipPatterns(line, *patterns, error)) {
        streams.err << "kestova-scan: " << error << '\n';
        return 2;
    }
    const std::string scanKey = line.driveUsage ? MountRootOf(key) : key;
    PendingComparison comparison(line, key, CurrentTimeMs());
    RaiseOpenFileLimit();
    FitMallocToAddressCap();
    if (line.ncdu) {
        std::unique_ptr<ComparisonColumns> unused;
        if (!comparison.Take(unused, streams.err)) return 1;
        return WriteNcdu(key, line, patterns, streams);
    }
    try {
        return ScanAndWrite(key, scanKey, line, patterns, comparison, streams);
    } catch (const std::bad_alloc&) {
        SayOutOfMemory(line, streams.err);
        return 1;
    }
}
