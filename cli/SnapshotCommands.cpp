// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/SnapshotCommands.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <new>
#include <system_error>
#include <utility>

#include "engine/ClusterSize.h"
#include "engine/ExportFormat.h"
#include "engine/ValueFormat.h"
#include "history/ScanSnapshot.h"

namespace {

// Used when the settings file is absent or has no usable KeepSnapshots value.
constexpr unsigned kDefaultKeep = 30;

// Gives the store to the caller through `store`; on failure the message is already on `err`, so
// callers only return their own failure value.
bool OpenStore(const ScanCommandLine& line, std::unique_ptr<SnapshotStore>& store,
               std::ostream& err)
{
    const StoreResult opened = SnapshotStore::Open(SnapshotFilePath(line), store);
    if (opened.Ok()) return true;
    err << "kestova-scan: " << opened.message << '\n';
    return false;
}

// XDG_CONFIG_HOME counts only when it is an absolute path, as the XDG base directory rules ask; a
// relative or empty value falls through to HOME. With HOME unset too, the path starts at /.config.
std::string ConfigFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/Kestova/Kestova.ini";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/Kestova/Kestova.ini";
}

// A field of the list: tabs and line ends in names become "?" as in the export.
std::string ListField(const std::string& text)
{
    std::string field;
    for (char c : text) field += (c == '\t' || c == '\r' || c == '\n') ? '?' : c;
    return field;
}

// The cluster size the scan of `key` used, worked out as the scan worker does.
uint32_t UsedClusterSize(const StatisticsDocument& document, const std::string& key)
{
    if (document.m_actualAllocation) return 0;
    uint32_t size = document.m_useDriveClusterSize ? GetClusterSize(key) : 0;
    // The target size steps in both when the drive's size was not asked for and when asking gave
    // 0. With the drive's size wanted and GetClusterSize returning 4096, the result stays 4096.
    if (!document.m_useDriveClusterSize || size == 0) size = document.m_targetClusterSize;
    // A target that was never chosen is a marker, not a size, so it must not leave this function
    // as one; the drive is asked instead.
    if (size == kClusterSizeNeverChosen) size = GetClusterSize(key);
    return size;
}

}  // namespace

std::string SnapshotFilePath(const ScanCommandLine& line)
{
    return line.snapshotFile.empty() ? SnapshotStore::DefaultPath() : line.snapshotFile;
}

// Scans the file line by line and returns the first valid value inside [History]. Matching is
// exact: a section line with trailing blanks or a key with a space before the equals sign is not
// recognised. A missing file makes the first getline fail, which leads to the default.
unsigned KeepSnapshotsSetting()
{
    std::ifstream ini(ConfigFile());
    std::string text;
    bool inHistory = false;
    while (std::getline(ini, text)) {
        // getline strips only the line feed, so a file with CRLF ends would otherwise fail both
        // the section comparison and the check that the number reaches the end of the line.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.starts_with('[')) {
            inHistory = text == "[History]";
            continue;
        }
        if (!inHistory || !text.starts_with("KeepSnapshots=")) continue;
        unsigned value = 0;
        // 14 is the length of "KeepSnapshots=", the prefix just matched; change both together.
        const char* begin = text.data() + 14;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(begin, end, value);
        // The number must fill the rest of the line and be at least 1. "KeepSnapshots=12" gives
        // 12, while "0", "12x" or a value too large for unsigned is passed over and the search
        // goes on.
        if (ec == std::errc() && ptr == end && value >= 1) return value;
    }
    return kDefaultKeep;
}

// Returns the exit code: 0 when the list was written, 1 when the store or the output failed.
// Having no snapshot file is not an error and gives an empty list with its headings.
int WriteSnapshotList(const ScanCommandLine& line, const std::string& folder, std::ostream& out,
                      std::ostream& err)
{
    const std::vector<std::string_view> columns = {"Id", "Time", "Folder", "Folders", "Size"};
    std::vector<SnapshotInfo> all;
    struct stat st {};
    // Listing never makes a snapshot file: without one there is nothing to list. (A server's
    // history gets its tables at its first save, not here.)
    const std::string location = SnapshotFilePath(line);
    if (SnapshotStore::IsServerLocation(location) || stat(location.c_str(), &st) == 0) {
        std::unique_ptr<SnapshotStore> store;
        if (!OpenStore(line, store, err)) return 1;
        if (StoreResult listed = store->List(all); !listed.Ok()) {
            err << "kestova-scan: " << listed.message << '\n';
            return 1;
        }
    }
    // The host filter runs before the folder filter, so the folder is looked for only among that
    // host's snapshots. An empty host or folder leaves its filter out.
    if (!line.host.empty()) all = SnapshotsOfHost(all, line.host);
    const std::vector<SnapshotInfo> listed = folder.empty() ? all : SnapshotsWithin(all, folder);
    if (line.style != OutputStyle::Export) {
        TableOutput table(line.style, out, columns);
        for (const SnapshotInfo& info : listed)
            table.Row({info.id, FormatSnapshotTime(info.timeMs), info.folder, info.folders,
                       info.total.bytes.Bits()});
        table.Finish();
        // The flush is part of the result: a full disk or closed pipe may show only when buffered
        // output is really written.
        return out.flush() ? 0 : 1;
    }
    // The 5 has to match the number of entries in `columns`, and the loop below has to write its
    // fields in that same order.
    out << ExportHeading(columns) << ExportUnderline(5);
    for (const SnapshotInfo& info : listed) {
        out << info.id << '\t' << FormatSnapshotTime(info.timeMs) << '\t' << ListField(info.folder)
            << '\t' << GroupDigits(info.folders) << '\t' << GroupDigits(info.total.bytes.Bits())
            << "\r\n";
    }
    out.flush();
    return out ? 0 : 1;
}

// The scan's side of the accounting comparison; SettingsOfSnapshot fills the same structure from a
// stored snapshot, so the two can be compared field by field.
ScanSettings SettingsOfScan(const StatisticsDocument& document, const std::string& key)
{
    ScanSettings settings;
    settings.diskUsage = document.m_actualAllocation != 0;
    settings.clusterSize = UsedClusterSize(document, key);
    settings.dotFolders = document.m_includeDotFolders != 0;
    settings.linksOnce = document.m_countLinksOnce != 0;
    return settings;
}

ScanSettings SettingsOfSnapshot(const SnapshotInfo& info)
{
    ScanSettings settings;
    settings.diskUsage = info.accounting == Accounting::DiskUsage;
    // Cluster size has no meaning under disk usage, so it is set to 0, the same value
    // UsedClusterSize gives a scan with actual allocation. Otherwise equal accounting could look
    // different.
    settings.clusterSize = settings.diskUsage ? 0 : info.clusterSize;
    settings.dotFolders = info.dotFolders;
    settings.linksOnce = info.linksOnce;
    return settings;
}

// The path and host are copied out of `line` before the thread starts, so the thread never reads
// the command line. From here the store is opened and rows are written while the scan is still
// running.
PendingSave::PendingSave(const ScanCommandLine& line)
    : m_path(SnapshotFilePath(line)), m_host(line.host)
{
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_runLater = true;  // no thread to spare: the rows wait in the feed until the end
    }
}

// Leaving without an ending would keep the thread waiting for one forever, and destroying a
// joinable std::thread terminates the program. An empty ending therefore releases it first, and
// nothing is saved.
PendingSave::~PendingSave()
{
    if (!m_ended) End({});
    if (m_thread.joinable()) m_thread.join();
}

// The whole life of a save: open, write rows until the feed ends, wait for the verdict, then
// commit or roll back. It runs on the thread, or inside End when no thread could be started.
// Errors stay in m_result and m_short for Wait to report.
void PendingSave::Run()
{
    try {
        Open();
        if (m_save) WriteRows();
    } catch (const std::bad_alloc&) {
        // Half-written rows must not be committed, so the save is dropped at once; m_short makes
        // Wait raise the shortage again in the caller's thread.
        m_save.reset();
        m_short = true;
    }
    // m_save is empty here after a failed open, a failed Add or a memory shortage. Nobody will
    // take rows any more, so the feed is told to drop them.
    if (!m_save) m_feed->Drop();
    Ending ending;
    {
        std::unique_lock guard(m_lock);
        // The predicate covers an ending that arrived before this wait began, as well as spurious
        // wakeups.
        m_endingCame.wait(guard, [this] { return m_ending.has_value(); });
        ending = std::move(*m_ending);
    }
    // Three outcomes: commit, refuse with a message, or neither. Without m_save the earlier error
    // in m_result is kept, so a refusal never hides the reason the store failed.
    if (m_save && ending.save) {
        int64_t id = 0;
        m_result =
            m_save->Finish(std::move(ending.info), std::move(ending.owners), ending.keep, id);
    } else if (m_save && !ending.refused.empty()) {
        m_result = {StoreStatus::Failed, std::move(ending.refused)};
    }
    m_save.reset();  // rolls back what was not committed
}

void PendingSave::Open()
{
    StoreOptions options;
    options.deferCheckpoints = true;
    m_result = SnapshotStore::Open(m_path, m_store, options);
    // m_save has not been set yet, which is how Run learns that there is nothing to write to.
    if (!m_result.Ok()) return;
    // Nothing is lost when this cannot be done now: the log stays part of the file.
    (void)m_store->Checkpoint();
    m_result = m_store->BeginSave(m_save);
}

// Take returning false ends the loop, and an empty batch is simply skipped. When Add fails, the
// save is reset but m_result keeps the reason.
void PendingSave::WriteRows()
{
    std::vector<PlacedFolder> rows;
    while (m_feed->Take(rows)) {
        if (rows.empty()) continue;
        m_result = m_save->Add(rows);
        if (!m_result.Ok()) {
            m_save.reset();
            return;
        }
    }
}

// Every way of ending passes through here. The feed ends first, because the thread leaves
// WriteRows only then and looks for m_ending afterwards. The m_runLater test stands first in the
// last condition: with a thread running it is false, so m_ending is not read here while the thread
// may be moving it away.
void PendingSave::End(Ending ending)
{
    m_ended = true;
    m_feed->End();
    {
        std::lock_guard guard(m_lock);
        m_ending = std::move(ending);
    }
    m_endingCame.notify_one();
    // Without a thread of its own a save that is given up never touches the store.
    if (std::exchange(m_runLater, false) && (m_ending->save || !m_ending->refused.empty())) Run();
}

// Call this after the scan has ended whole, and Wait after it; this call hands over the verdict,
// while Wait gives the result.
void PendingSave::Finish(const StatisticsDocument& document, const std::string& key)
{
    Ending ending{true,
                  {},
                  ScanSnapshotInfo(key, SettingsOfScan(document, key)),
                  ScanOwners(document.Session()->m_fileSummaries, key),
                  KeepSnapshotsSetting()};
    if (!m_host.empty()) ending.info.host = m_host;
    // A scan root without a record means no folder was scanned. The save is turned into a refusal,
    // whose text reaches the user through m_result and Wait.
    if (!document.FindFolderStats(key)) {
        ending.save = false;
        ending.refused = "the scan of " + key + " found nothing to save";
    }
    // Rows that could not be queued would make a snapshot with folders missing (Wait says so).
    if (m_feed->RanShort()) ending.save = false;
    End(std::move(ending));
}

// Needs Finish to have been called, since the thread does not end before it has an ending. Joining
// first also makes m_short and m_result readable without the lock.
bool PendingSave::Wait(std::ostream& err)
{
    if (m_thread.joinable()) m_thread.join();
    // A shortage is checked before m_result, which can still be Ok when rows were lost.
    if (m_short || m_feed->RanShort()) throw std::bad_alloc();
    if (!m_result.Ok()) {
        err << "kestova-scan: " << m_result.message << '\n';
        return false;
    }
    return true;
}

// The empty ending neither saves nor refuses, so Run only resets m_save and the rows written so
// far are rolled back.
void PendingSave::GiveUp(std::ostream& err)
{
    End({});
    if (m_thread.joinable()) m_thread.join();
    err << "kestova-scan: the snapshot was not saved: the scan did not end whole\n";
}

bool SaveSnapshotTree(const SnapshotTree& tree, const ScanCommandLine& line, std::ostream& err)
{
    std::unique_ptr<SnapshotStore> store;
    if (!OpenStore(line, store, err)) return false;
    int64_t id = 0;
    StoreResult saved;
    if (line.host.empty()) {
        saved = store->Save(tree, KeepSnapshotsSetting(), id);
    } else {
        // The tree is the caller's and const, so it is copied to carry another host name; without
        // --host that copy is spared.
        SnapshotTree named = tree;
        named.info.host = line.host;
        saved = store->Save(named, KeepSnapshotsSetting(), id);
    }
    if (!saved.Ok()) {
        err << "kestova-scan: " << saved.message << '\n';
        return false;
    }
    return true;
}

// Milliseconds since 1970 at the UTC midnight that ends the day, or -1 for anything but a real
// YYYY-MM-DD date from 1970 on. "2024-03-01" starts at 1709251200 s, and one day more gives
// 1709337600000.
int64_t EndOfDayMs(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return -1;
    int year = 0, month = 0, day = 0;
    auto number = [&](size_t at, size_t n, int& value) {
        auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + at + n, value);
        // All n characters must be digits of the number: from_chars would otherwise accept "3x" as
        // 3.
        return ec == std::errc() && ptr == text.data() + at + n;
    };
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day)) return -1;
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    const time_t start = timegm(&t);
    // timegm carries 2026-02-30 into March: such a day does not exist.
    tm back{};
    gmtime_r(&start, &back);
    if (back.tm_mday != day || back.tm_mon != month - 1) return -1;
    return (static_cast<int64_t>(start) + 86400) * 1000;
}

// `wanted` is tried as "latest", then as a date, then as an id. "2024-02-30" fails as a date and,
// since parsing stops at the first dash, as an id too, so it ends in the usage message.
bool LoadBaseline(const ScanCommandLine& line, const std::string& wanted, const std::string& folder,
                  int64_t beforeMs, SnapshotTree& tree, std::ostream& err)
{
    // 0 means that no id is known yet; typed ids below 1 are refused, so the two cannot be mixed
    // up.
    int64_t id = 0;
    const int64_t dayEnd = wanted == "latest" ? -1 : EndOfDayMs(wanted);
    if (wanted != "latest" && dayEnd < 0) {
        auto [ptr, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), id);
        if (ec != std::errc() || ptr != wanted.data() + wanted.size() || id < 1) {
            err << "kestova-scan: --compare needs a snapshot id, 'latest' or a date YYYY-MM-DD, "
                   "not '"
                << wanted << "'\n";
            return false;
        }
    }
    // The start of the day is compared, not its end, so today's date is accepted although its end
    // is still to come.
    if (dayEnd > 0 && dayEnd - 86400 * 1000 > CurrentTimeMs()) {
        err << "kestova-scan: " << wanted << " is in the future\n";
        return false;
    }
    std::unique_ptr<SnapshotStore> store;
    if (!OpenStore(line, store, err)) return false;
    // Only "latest" and dates search the list. An id given outright goes straight to Load, without
    // the host filter.
    if (id == 0) {
        std::vector<SnapshotInfo> all;
        if (StoreResult listed = store->List(all); !listed.Ok()) {
            err << "kestova-scan: " << listed.message << '\n';
            return false;
        }
        // In a fleet's history, or when asked, only this machine's own snapshots are its past.
        if (!line.host.empty() || SnapshotStore::IsServerLocation(SnapshotFilePath(line)))
            all = SnapshotsOfHost(all, line.host.empty() ? HostName() : line.host);
        id = NewestSnapshotBefore(all, folder, dayEnd > 0 ? dayEnd : beforeMs).id;
        if (id == 0) {
            err << "kestova-scan: no snapshot of " << folder
                << (dayEnd > 0 ? " was taken on or before " + wanted : std::string(" was taken before"))
                << '\n';
            return false;
        }
    }
    if (StoreResult loaded = store->Load(id, tree); !loaded.Ok()) {
        err << "kestova-scan: " << loaded.message << '\n';
        return false;
    }
    if (!folder.starts_with(tree.info.folder)) {
        err << "kestova-scan: snapshot " << id << " is of " << tree.info.folder
            << ", which does not hold " << folder << '\n';
        return false;
    }
    return true;
}

namespace {

std::string SignedDigits(int64_t value)
{
    if (value == 0) return "0";
    // Negating in unsigned arithmetic also handles the smallest int64_t, whose magnitude does not
    // fit the signed type.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits(1, value < 0 ? '-' : '+');
    digits += GroupDigits(magnitude);
    return digits;
}

}  // namespace

// 500 before and 800 now give "+300", the reverse "-300", and equal values "0". A saturated
// `before` or an overflowing difference has no usable answer and gives "?". When only `now` is
// saturated the difference is a lower bound, marked with a trailing plus.
std::string ChangeText(CInt64 now, CInt64 before)
{
    if (before.IsSaturated()) return "?";
    int64_t change = 0;
    if (__builtin_sub_overflow(now.Signed(), before.Signed(), &change)) return "?";
    return now.IsSaturated() ? SignedDigits(change) + '+' : SignedDigits(change);
}

// The same difference as a typed value for table output: where ChangeText writes "?", the cell
// stays empty.
Cell ChangeCell(CInt64 now, CInt64 before)
{
    int64_t change = 0;
    if (before.IsSaturated() || __builtin_sub_overflow(now.Signed(), before.Signed(), &change))
        return Cell{};
    return change;
}

namespace {

// What the Size column depends on, in words: which folders and links were counted. (Rounding
// and allocation change the Allocated column only.)
std::string CountingText(const ScanSettings& settings)
{
    return std::string(settings.dotFolders ? "dot folders counted" : "dot folders skipped") +
           (settings.linksOnce ? ", hard links once" : ", each hard link");
}

}  // namespace

// Call before CheckOwners: this sets the blank flag outright, while CheckOwners only ever turns it
// on. Cluster size and disk usage are not compared, as they do not touch the Size column.
void ComparisonColumns::CheckCounting(const ScanSettings& rows, std::ostream& err)
{
    const ScanSettings before = SettingsOfSnapshot(m_baseline.Tree().info);
    m_countedAnotherWay =
        rows.dotFolders != before.dotFolders || rows.linksOnce != before.linksOnce;
    m_extra.blank = m_countedAnotherWay;
    if (!m_countedAnotherWay) return;
    err << "kestova-scan: snapshot " << m_baseline.Tree().info.id << " was counted another way ("
        << CountingText(before) << ") than these rows (" << CountingText(rows)
        << "): Before and Change are left empty\n";
}

void ComparisonColumns::CheckOwners(const std::string& folder, std::ostream& err)
{
    const SnapshotTree& tree = m_baseline.Tree();
    // Already blank means the user has been told why, so no second message follows. Otherwise
    // owners are usable only when the snapshot is of exactly this folder and has some stored.
    if (m_extra.blank || (tree.info.folder == folder && !tree.owners.empty())) return;
    m_extra.blank = true;
    err << "kestova-scan: snapshot " << tree.info.id << " keeps no owners of " << folder
        << (tree.info.folder == folder ? " (it was stored before owners were kept)"
                                       : " (owners are kept for a snapshot's own folder)")
        << ": Before and Change are left empty\n";
}

// m_extra points into m_baseline and its functions capture `this`, so the object must stay at its
// address for as long as m_extra is in use.
ComparisonColumns::ComparisonColumns(SnapshotTree baseline) : m_baseline(std::move(baseline))
{
    m_extra.headings = {"Before", "Change"};
    m_extra.baseline = &m_baseline.Tree();
    m_extra.fields = [this](const FolderStats& record, bool ownFiles) {
        return Fields(record, ownFiles);
    };
    m_extra.cells = [this](const FolderStats& record, bool ownFiles) {
        return Cells(record, ownFiles);
    };
}

// Finds the record's index in the baseline, or kNoParent when the snapshot lacks it. Results are
// remembered by record address, so the records must outlive m_places. Suppose /home is placed and
// /home/ann/docs is asked for: the chain holds docs and ann, then ann is looked up below /home and
// docs below ann.
uint32_t ComparisonColumns::PlaceOf(const FolderStats& record)
{
    // Up to the nearest record already placed (or one stored under a whole path), then down.
    std::vector<const FolderStats*> chain;
    uint32_t place = kNoParent;
    for (const FolderStats* r = &record; r; r = r->Parent().get()) {
        if (auto it = m_places.find(r); it != m_places.end()) {
            place = it->second;
            break;
        }
        chain.push_back(r);
        if (!r->Parent()) {
            // A record without a parent carries its whole path as its name, so it is found by
            // path. It is taken off the chain because its place is already stored.
            place = m_baseline.Index().Find(r->Name());
            m_places.emplace(r, place);
            chain.pop_back();
            break;
        }
    }
    for (size_t i = chain.size(); i-- > 0;) {
        // Once one folder is missing, everything below it is missing too; kNoParent is passed down
        // and stored without further lookups.
        if (place != kNoParent) place = m_baseline.Index().FindChild(place, chain[i]->Name());
        m_places.emplace(chain[i], place);
    }
    return place;
}

std::vector<Cell> ComparisonColumns::Cells(const FolderStats& record, bool ownFiles)
{
    // Two empty cells rather than none, so that the row still matches the two headings.
    if (m_countedAnotherWay) return {Cell{}, Cell{}};
    const FolderTotals now = ownFiles ? record.own.Snapshot() : record.total.Snapshot();
    const uint32_t place = PlaceOf(record);
    // The folder is not in the baseline: Before stays empty, and the change is taken against a
    // default CInt64.
    if (place == kNoParent) return {Cell{}, ChangeCell(now.bytes, CInt64())};
    const FolderTotals& before =
        ownFiles ? m_baseline.Own(place) : m_baseline.Tree().folders[place].total;
    return {before.bytes.Bits(), ChangeCell(now.bytes, before.bytes)};
}

// The text form of Cells. Each result has exactly two tabs, so later columns keep their places
// even when both fields are empty. 200 before and 500 now give tab, 200, tab, +300.
std::string ComparisonColumns::Fields(const FolderStats& record, bool ownFiles)
{
    if (m_countedAnotherWay) return "\t\t";
    const FolderTotals now = ownFiles ? record.own.Snapshot() : record.total.Snapshot();
    const uint32_t place = PlaceOf(record);
    if (place == kNoParent) return "\t\t" + ChangeText(now.bytes, CInt64());
    const FolderTotals& before =
        ownFiles ? m_baseline.Own(place) : m_baseline.Tree().folders[place].total;
    return '\t' + GroupSum(before.bytes.Bits()) + '\t' + ChangeText(now.bytes, before.bytes);
}

// Rebuilds live records from stored ones so that the usual row output can work on a snapshot. A
// parent must come before its children in tree.folders, as records[folder.parent] is read when the
// child is added.
void FillTableFromSnapshot(const SnapshotTree& tree, FolderStatsTable& table)
{
    const std::vector<FolderTotals> own = OwnTotals(tree);
    std::vector<FolderStatsRef> records(tree.folders.size());
    for (size_t i = 0; i < tree.folders.size(); ++i) {
        const SnapshotFolder& folder = tree.folders[i];
        auto record = std::make_shared<FolderStats>();
        record->total.Add(folder.total);
        record->own.Add(own[i]);
        record->state.store(SCAN_DONE, std::memory_order_relaxed);
        // The first folder is the snapshot's root: it is stored under its full name and marked as
        // scan root, while the others hang below their parent.
        if (i == 0) {
            record->isScanRoot.store(1, std::memory_order_relaxed);
            table.Set(folder.name, record);
        } else {
            table.SetChild(records[folder.parent], folder.name, record);
        }
        // Moved only now, since the calls above still need the pointer; later children find their
        // parent here.
        records[i] = std::move(record);
    }
}

// Unlike the list, which shows nothing when the file is absent, asking for one snapshot by id is
// an error then. The file is checked before opening; a server location has no file to check.
bool LoadSnapshot(const ScanCommandLine& line, int64_t id, SnapshotTree& tree, std::ostream& err)
{
    struct stat st {};
    const std::string location = SnapshotFilePath(line);
    if (!SnapshotStore::IsServerLocation(location) && stat(location.c_str(), &st) != 0) {
        err << "kestova-scan: there is no snapshot file " << location << '\n';
        return false;
    }
    std::unique_ptr<SnapshotStore> store;
    if (!OpenStore(line, store, err)) return false;
    if (StoreResult loaded = store->Load(id, tree); !loaded.Ok()) {
        err << "kestova-scan: " << loaded.message << '\n';
        return false;
    }
    return true;
}
