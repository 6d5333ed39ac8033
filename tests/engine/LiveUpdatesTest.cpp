// SPDX-License-Identifier: GPL-3.0-or-later

// Live updates: after each kind of change the watched totals equal a fresh scan's, with either
// watcher; a folder made unreadable, swapped for a link, deleted whole or unmounted ends as a
// scan leaves it; overflows scan again; a small budget leaves folders unwatched and says which; a
// folder is listed at most once per tick.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/LiveUpdates.h"
#include "engine/StatisticsDocument.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerGate.h"

namespace {

enum class Mechanism { Inotify, Fanotify };

std::unique_ptr<ChangeWatcher> MakeWatcher(Mechanism m)
{
    return m == Mechanism::Fanotify ? MakeFanotifyWatcher() : MakeInotifyWatcher();
}

// Why fanotify cannot be tested here (empty: it can).
std::string FanotifyRefusal(const std::string& folder)
{
    auto probe = MakeFanotifyWatcher();
    return probe && probe->Watch(folder) == WatchOutcome::Watched
               ? ""
               : "the kernel refuses a fanotify filesystem mark here";
}

// A test's name from its (mechanism, case) parameter.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return std::string(std::get<0>(info.param) == Mechanism::Fanotify ? "Fanotify"
                                                                          : "Inotify") +
               std::get<1>(info.param).name;
    }
};

// A watcher the kernel never tells anything: what it misses only an overflow can put right.
class DeafWatcher final : public ChangeWatcher {
public:
    const char* Mechanism() const override { return "deaf"; }
    bool CoversSubtrees() const override { return true; }
    WatchOutcome Watch(const std::string&) override { return WatchOutcome::Watched; }
    void UnwatchBelow(const std::string&) override {}
    size_t WatchCount() const override { return 1; }
    int Descriptor() const override { return -1; }
    void Drain(const std::function<void(const FolderChange&)>&) override {}
};

void Configure(StatisticsDocument& doc)
{
    doc.m_actualAllocation = 1;
    doc.m_countLinksOnce = 1;
    doc.m_useDriveClusterSize = 0;
    doc.m_targetClusterSize = 0;
    doc.m_scanThreads = 1;
    ASSERT_TRUE(doc.SetSkipPatternText("skipme"));
}

LiveRules RulesOf(const StatisticsDocument& doc)
{
    LiveRules rules;
    rules.actualAllocation = true;
    rules.countLinksOnce = true;
    rules.skip = doc.m_skipPatterns;
    return rules;
}

// Totals without the newest time (a deleted newest file leaves its time until a Refresh).
struct Sums {
    CInt64 bytes, allocated;
    uint32_t files;
    CInt64 oldBytes;
    bool operator==(const Sums&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Sums& s)
{
    return os << s.bytes.Bits() << " bytes, " << s.allocated.Bits() << " allocated, " << s.files
              << " files, " << s.oldBytes.Bits() << " old";
}
Sums SumsOf(const FolderTotals& t)
{
    return {t.bytes, t.allocated, t.files, t.oldBytes};
}

void MakeTree(TempTree& tree)
{
    tree.DenseFile("a/f1", 3000);
    tree.DenseFile("a/f2", 100);
    tree.DenseFile("a/b/g", 2000);
    tree.DenseFile("a/b/deep/h", 700);
    tree.DenseFile("c/k", 400);
    tree.DenseFile("c/.dot/x", 50);
    tree.DenseFile("c/skipme/y", 60);
    // Two years old: the scan counts them as not written for a year; growing one makes it new.
    const time_t twoYearsAgo = std::time(nullptr) - 2 * 365 * 24 * 3600;
    for (const char* old : {"a/f2", "a/b/g", "a/b/deep/h"}) tree.SetTime(old, twoYearsAgo);
}

void Append(const std::string& path, size_t bytes)
{
    std::ofstream(path, std::ios::app) << std::string(bytes, 'x');
}

// What differs between `doc` and a fresh scan of the tree (empty: nothing): every folder the
// scan records, with its totals and its unreadable and skipped marks, and no other folder.
std::string DifferencesFromFreshScan(const StatisticsDocument& doc, const TempTree& tree)
{
    StatisticsDocument fresh;
    Configure(fresh);
    fresh.StartScan(tree.Key()).Wait();
    std::ostringstream out;
    const auto marks = [](const FolderStats& r) {
        return r.Marks() & (FOLDER_UNREADABLE | FOLDER_SKIPPED);
    };
    size_t recorded = 0;
    fresh.Session()->m_folderStats.Visit([&](const std::string& key, const FolderStatsRef& r) {
        ++recorded;
        const FolderStatsRef live = doc.FindFolderStats(key);
        if (!live) {
            out << key << ": no record\n";
            return;
        }
        if (SumsOf(live->total.Snapshot()) != SumsOf(r->total.Snapshot()) ||
            SumsOf(live->own.Snapshot()) != SumsOf(r->own.Snapshot()))
            out << key << ": " << SumsOf(live->total.Snapshot()) << " for "
                << SumsOf(r->total.Snapshot()) << "\n";
        if (marks(*live) != marks(*r)) out << key << ": marks " << marks(*live) << "\n";
    });
    // Records let go of (below a folder removed or scanned again) are not in the tree.
    const auto stands = [](const FolderStats* at) {
        for (; at; at = at->Parent().get())
            if (at->IsDetached()) return false;
        return true;
    };
    size_t below = 0;
    doc.Session()->m_folderStats.Visit([&](const std::string& key, const FolderStatsRef& r) {
        if (key.starts_with(tree.Key()) && stands(r.get())) ++below;
    });
    if (below != recorded) out << below << " folders recorded for " << recorded << "\n";
    return out.str();
}

// Every folder a fresh scan of the tree records has the same totals in `doc` (only the top
// when `topOnly`: a file with several links may count at another of its names).
void ExpectSameAsFreshScan(const StatisticsDocument& doc, const TempTree& tree, bool topOnly)
{
    StatisticsDocument fresh;
    Configure(fresh);
    fresh.StartScan(tree.Key()).Wait();
    size_t compared = 0;
    fresh.Session()->m_folderStats.Visit([&](const std::string& key, const FolderStatsRef& r) {
        if (topOnly && key != tree.Key()) return;
        const FolderStatsRef live = doc.FindFolderStats(key);
        ASSERT_TRUE(live) << key;
        EXPECT_EQ(SumsOf(live->total.Snapshot()), SumsOf(r->total.Snapshot())) << key;
        EXPECT_EQ(SumsOf(live->own.Snapshot()), SumsOf(r->own.Snapshot())) << key;
        ++compared;
    });
    EXPECT_GT(compared, 0u);
}

// The small tree, scanned and watched; `prepare` runs on the empty tree first.
struct WatchedTree {
    explicit WatchedTree(LiveUpdates::WatcherFactory makeWatcher,
                         const std::function<void(TempTree&)>& prepare = {})
        : live(doc, std::move(makeWatcher), nullptr)
    {
        if (prepare) prepare(tree);
        MakeTree(tree);
        Configure(doc);
        doc.StartScan(tree.Key()).Wait();
        live.WatchScanned(tree.Key(), RulesOf(doc));
    }
    TempTree tree;
    StatisticsDocument doc;
    LiveUpdates live;
};

struct Change {
    const char* name;
    std::function<void(TempTree& tree, TempTree& outside)> apply;
    bool topOnly = false;                         // hard links: only the top's totals are fixed
    std::function<void(TempTree&)> prepare = {};  // on the empty tree, before the scan
};

const Change kChanges[] = {
    {"Create", [](TempTree& t, TempTree&) { t.DenseFile("a/new", 5000); }},
    {"Grow", [](TempTree& t, TempTree&) { Append(t / "a/b/g", 9000); }},
    {"Delete", [](TempTree& t, TempTree&) { t.Remove("a/f1"); }},
    {"DeleteOld", [](TempTree& t, TempTree&) { t.Remove("a/f2"); }},
    {"RenameWithin",
     [](TempTree& t, TempTree&) {
         ASSERT_EQ(std::rename((t / "a/b").c_str(), (t / "c/b2").c_str()), 0);
         ASSERT_EQ(std::rename((t / "a/f2").c_str(), (t / "c/f2").c_str()), 0);
     }},
    {"MoveOut",
     [](TempTree& t, TempTree& out) {
         ASSERT_EQ(std::rename((t / "a/b").c_str(), (out / "b").c_str()), 0);
     }},
    {"NewSubfolder",
     [](TempTree& t, TempTree&) {
         t.DenseFile("a/n/m/file", 1234);
         t.DenseFile("a/n/top", 10);
     }},
    {"DeleteSubtree", [](TempTree& t, TempTree&) { t.Remove("a/b"); }},
    {"HardLinkAdded", [](TempTree& t, TempTree&) { ASSERT_TRUE(t.HardLink("a/f1", "c/l")); }, true},
    {"CountedNameDeleted",
     [](TempTree& t, TempTree&) {
         ASSERT_TRUE(t.HardLink("c/k", "a/b/k2"));
         t.Remove("c/k");
     },
     true},
    {"RenameInPlace",
     [](TempTree& t, TempTree&) {
         ASSERT_EQ(std::rename((t / "a/b").c_str(), (t / "a/b2").c_str()), 0);
     }},
    {"MoveIn",
     [](TempTree& t, TempTree& out) {
         out.DenseFile("in/sub/x", 6000);
         out.DenseFile("in/y", 70);
         ASSERT_EQ(std::rename((out / "in").c_str(), (t / "c/in").c_str()), 0);
     }},
    {"RenameThenWrite",
     [](TempTree& t, TempTree&) {
         ASSERT_EQ(std::rename((t / "a/b").c_str(), (t / "c/z").c_str()), 0);
         t.DenseFile("c/z/deep/new", 8000);
         Append(t / "c/z/g", 500);
     }},
    {"WriteThenRenameParent",
     [](TempTree& t, TempTree&) {
         Append(t / "a/b/deep/h", 4000);
         t.DenseFile("a/b/new", 900);
         ASSERT_EQ(std::rename((t / "a").c_str(), (t / "z").c_str()), 0);
     }},
    {"LinkedFolderMoved",
     [](TempTree& t, TempTree&) {
         ASSERT_EQ(std::rename((t / "a/b").c_str(), (t / "c/b2").c_str()), 0);
         t.Remove("c/b2/linked");  // the name that counted it: the other name counts it now
     },
     true,
     [](TempTree& t) {
         t.DenseFile("a/b/linked", 6000);  // met first: it counts there
         t.Folder("c/x/y");
         ASSERT_TRUE(t.HardLink("a/b/linked", "c/x/y/l2"));
     }},
    {"RenameOverAnEmptyFolder",
     [](TempTree& t, TempTree&) {
         ASSERT_EQ(std::rename((t / "a/b").c_str(), (t / "c/empty").c_str()), 0);
     },
     false, [](TempTree& t) { t.Folder("c/empty"); }},
    {"DotFolderAndSkippedIgnored",
     [](TempTree& t, TempTree&) {
         t.DenseFile("c/.dot/more", 5000);
         t.DenseFile("c/skipme/more", 5000);
     }},
};

class LiveChangeTest : public ::testing::TestWithParam<std::tuple<Mechanism, Change>> {};

TEST_P(LiveChangeTest, TotalsEqualFreshScanAfterChange)
{
    const auto& [mechanism, change] = GetParam();
    TempTree outside;
    if (mechanism == Mechanism::Fanotify)
        if (std::string why = FanotifyRefusal(outside.Key()); !why.empty()) GTEST_SKIP() << why;
    WatchedTree watched([&] { return MakeWatcher(mechanism); }, change.prepare);
    auto& [tree, doc, live] = watched;
    ASSERT_TRUE(live.Watching());
    EXPECT_EQ(live.Mechanism(), mechanism == Mechanism::Fanotify ? "fanotify" : "inotify");
    EXPECT_TRUE(live.Unwatched().empty());

    change.apply(tree, outside);
    live.TickUntilQuiet();
    ExpectSameAsFreshScan(doc, tree, change.topOnly);

    // The watch goes on where the change left it: a later write in the same place follows too.
    tree.DenseFile("a/later", 321);
    live.TickUntilQuiet();
    ExpectSameAsFreshScan(doc, tree, change.topOnly);
}

INSTANTIATE_TEST_SUITE_P(Changes, LiveChangeTest,
                         ::testing::Combine(::testing::Values(Mechanism::Inotify,
                                                              Mechanism::Fanotify),
                                            ::testing::ValuesIn(kChanges)),
                         CaseName());

// The file summaries of `doc` against a fresh scan's, both keeping `limit` largest files
// (empty: the same): the largest files, the top's types and owners, a folder's owners, and the
// main type of every folder.
std::string SummaryDifferences(const StatisticsDocument& doc, const TempTree& tree, size_t limit)
{
    StatisticsDocument fresh;
    Configure(fresh);
    fresh.m_largestFiles = limit;
    fresh.StartScan(tree.Key()).Wait();
    const FileSummaryStore& live = doc.Session()->m_fileSummaries;
    const FileSummaryStore& scanned = fresh.Session()->m_fileSummaries;
    std::ostringstream out;
    const auto files = [&](const FileSummaryStore& store) {
        std::ostringstream text;
        for (const KeptFile& f : store.LargestBelow(tree.Key(), SIZE_MAX))
            text << f.path.substr(tree.Key().size()) << " " << f.bytes << " " << f.allocated
                 << " inode " << f.identity.inode << " at " << f.modified.Ticks() << " owner "
                 << OwnerKey(f.uid, f.gid) << "; ";
        return text.str();
    };
    if (files(live) != files(scanned)) out << "largest " << files(live) << "for " << files(scanned);
    const auto totals = [](const FolderTypes& kinds) {
        std::ostringstream text;
        for (const TypeTotals& t : kinds.types)
            text << t.type << " " << t.files << " " << t.bytes << " " << t.allocated << "; ";
        return text.str();
    };
    const std::string folder = tree / "a/";
    const std::pair<const char*, std::function<FolderTypes(const FileSummaryStore&)>> kinds[] = {
        {"types", [&](const FileSummaryStore& s) { return s.TypesOf(tree.Key()); }},
        {"owners", [&](const FileSummaryStore& s) { return s.OwnersOf(tree.Key()); }},
        {"owners of a/", [&](const FileSummaryStore& s) { return s.OwnersOf(folder); }},
    };
    for (const auto& [name, of] : kinds)
        if (totals(of(live)) != totals(of(scanned)))
            out << "\n" << name << " " << totals(of(live)) << "for " << totals(of(scanned));
    const auto mainTypes = [&](const FileSummaryStore& store) {
        const MainTypeMap map = store.MainTypesBelow(tree.Key());
        std::map<uint64_t, std::pair<std::string, std::string>> byFolder;
        for (const auto& [hash, type] : map.byFolder) byFolder[hash].first = map.names[type];
        for (const auto& [hash, type] : map.ownByFolder) byFolder[hash].second = map.names[type];
        return byFolder;
    };
    if (mainTypes(live) != mainTypes(scanned)) out << "\nmain types differ";
    return out.str();
}

struct FileChange {
    const char* name;
    std::function<void(TempTree&)> apply;
    size_t limit = kDefaultLargestFiles;
};

const FileChange kFileChanges[] = {
    {"CreateLarge", [](TempTree& t) { t.DenseFile("a/new.log", 9000); }},
    {"Grow", [](TempTree& t) { Append(t / "a/f2", 9000); }},
    {"GrowPastBound", [](TempTree& t) { Append(t / "a/f2", 9000); }, 3},
    {"Delete", [](TempTree& t) { t.Remove("a/f1"); }},
    {"ReplaceType",
     [](TempTree& t) {
         t.Remove("a/f1");
         t.DenseFile("a/f1.txt", 9000);
     }},
    {"Deeper", [](TempTree& t) { Append(t / "a/b/deep/h", 20000); }},
    {"DeleteSubfolder", [](TempTree& t) { t.Remove("a/b"); }},
    {"RenameSubfolder",
     [](TempTree& t) { ASSERT_EQ(std::rename((t / "a/b").c_str(), (t / "a/b2").c_str()), 0); }},
    {"MoveSubfolder",
     [](TempTree& t) { ASSERT_EQ(std::rename((t / "a/b").c_str(), (t / "c/b").c_str()), 0); }},
    {"MoveThenGrow",
     [](TempTree& t) {
         ASSERT_EQ(std::rename((t / "a/b").c_str(), (t / "c/b").c_str()), 0);
         Append(t / "c/b/deep/h", 30000);
     }},
};

void PrintTo(const FileChange& change, std::ostream* os)
{
    *os << change.name;
}

class LiveFileSummaryTest : public ::testing::TestWithParam<FileChange> {};

TEST_P(LiveFileSummaryTest, LargestFilesAndTypesEqualFreshScan)
{
    const FileChange& change = GetParam();
    TempTree tree;
    MakeTree(tree);
    StatisticsDocument doc;
    Configure(doc);
    doc.m_largestFiles = change.limit;
    doc.StartScan(tree.Key()).Wait();
    LiveUpdates live(
        doc, [] { return MakeInotifyWatcher(); }, nullptr);
    LiveRules rules = RulesOf(doc);
    rules.largestFiles = change.limit;
    live.WatchScanned(tree.Key(), rules);
    ASSERT_EQ(SummaryDifferences(doc, tree, change.limit), "");

    const uint64_t revision = doc.Session()->m_fileSummaries.Revision();
    change.apply(tree);
    live.TickUntilQuiet();
    EXPECT_EQ(SummaryDifferences(doc, tree, change.limit), "");
    // The Largest Files pane reads the store again when its revision moves.
    EXPECT_NE(doc.Session()->m_fileSummaries.Revision(), revision);
}

INSTANTIATE_TEST_SUITE_P(Changes, LiveFileSummaryTest, ::testing::ValuesIn(kFileChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A tree scanned and watched with the mechanism of the parameter (fanotify skipped where the
// kernel refuses it).
class LiveMoveTest : public ::testing::TestWithParam<Mechanism> {
protected:
    void SetUp() override
    {
        if (GetParam() == Mechanism::Fanotify)
            if (std::string why = FanotifyRefusal(m_outside.Key()); !why.empty())
                GTEST_SKIP() << why;
        m_watched.emplace([this] { return MakeWatcher(GetParam()); });
    }
    TempTree m_outside;
    std::optional<WatchedTree> m_watched;
};

// A folder moved within the tree keeps its record and everything below it: nothing in it is
// listed or scanned again, and its largest files take their new paths.
TEST_P(LiveMoveTest, AMovedFolderKeepsItsRecordAndItsFilesFollow)
{
    auto& [tree, doc, live] = *m_watched;
    std::vector<std::string> visited;  // folders listed again or scanned
    live.m_listed = [&](const std::string& path) { visited.push_back(path); };
    doc.m_beforeListing = [&](const std::string& key) { visited.push_back(key); };

    ASSERT_EQ(std::rename((tree / "a/b").c_str(), (tree / "c/b2").c_str()), 0);
    live.TickUntilQuiet();
    for (const std::string& path : visited)
        EXPECT_FALSE(path.starts_with(tree / "c/b2/")) << path << " was visited again";
    EXPECT_TRUE(doc.FindFolderStats(tree / "c/b2/deep/"));
    EXPECT_FALSE(doc.FindFolderStats(tree / "a/b/"));
    ExpectSameAsFreshScan(doc, tree, false);
    std::vector<std::string> largest;
    for (const KeptFile& file : doc.Session()->m_fileSummaries.LargestBelow(tree.Key(), 10))
        largest.push_back(file.path.substr(tree.Key().size()));
    // Equal in size on the disk: by path.
    EXPECT_EQ(largest, (std::vector<std::string>{"a/f1", "a/f2", "c/b2/deep/h", "c/b2/g", "c/k"}));
    EXPECT_EQ(SummaryDifferences(doc, tree, kDefaultLargestFiles), "");

    // A folder new since the scan (scanned on its own) keeps its record the same way.
    tree.DenseFile("a/n/m/x", 6000);
    live.TickUntilQuiet();
    visited.clear();
    ASSERT_EQ(std::rename((tree / "a/n").c_str(), (tree / "c/b2/n2").c_str()), 0);
    live.TickUntilQuiet();
    for (const std::string& path : visited)
        EXPECT_FALSE(path.starts_with(tree / "c/b2/n2/")) << path << " was visited again";
    ExpectSameAsFreshScan(doc, tree, false);
    EXPECT_EQ(SummaryDifferences(doc, tree, kDefaultLargestFiles), "");
}

// A moved folder holding more folders than a move keeps is dropped and scanned again at its
// new place instead (its records would be made again in one piece): the totals, largest files
// and types are still those of a fresh scan.
TEST_P(LiveMoveTest, AFolderHoldingMoreThanAMoveKeepsIsScannedAgain)
{
    auto& [tree, doc, live] = *m_watched;
    live.m_mostKeptOnMove = 1;  // a/b holds a/b/deep
    std::vector<std::string> visited;
    doc.m_beforeListing = [&](const std::string& key) { visited.push_back(key); };

    ASSERT_EQ(std::rename((tree / "a/b").c_str(), (tree / "c/b2").c_str()), 0);
    live.TickUntilQuiet();
    EXPECT_NE(std::find(visited.begin(), visited.end(), tree / "c/b2/"), visited.end())
        << "the moved folder was not scanned at its new place";
    EXPECT_TRUE(doc.FindFolderStats(tree / "c/b2/deep/"));
    EXPECT_FALSE(doc.FindFolderStats(tree / "a/b/"));
    ExpectSameAsFreshScan(doc, tree, false);
    EXPECT_EQ(SummaryDifferences(doc, tree, kDefaultLargestFiles), "");
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, LiveMoveTest,
                         ::testing::Values(Mechanism::Inotify, Mechanism::Fanotify),
                         [](const auto& info) {
                             return std::string(info.param == Mechanism::Fanotify ? "Fanotify"
                                                                                  : "Inotify");
                         });

// A listing taken before its folder moved (a window lists on a worker meanwhile) is not applied
// to the old place: the folder is listed again where it went.
TEST(LiveUpdatesTest, AListingTakenBeforeAMoveIsTakenAgainWhereItWent)
{
    WatchedTree watched([] { return MakeInotifyWatcher(); });
    auto& [tree, doc, live] = watched;
    Append(tree / "a/b/g", 7000);
    live.Collect();
    std::vector<RelistJob> jobs = live.TakeDue();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].path, tree / "a/b/");
    const OwnListing listing = ListOwnFiles(std::move(jobs[0]));
    ASSERT_EQ(std::rename((tree / "a/b").c_str(), (tree / "c/b2").c_str()), 0);
    live.Collect();  // the move
    live.Apply(listing);
    live.TickUntilQuiet();
    ExpectSameAsFreshScan(doc, tree, false);
}

// What can happen to a watched folder besides its entries changing. Each runs in a child: as
// nobody where permissions must bite (they do not bite root), in a mount namespace of its own
// where a file system is mounted.
struct Fault {
    const char* name;
    // In the child, before the tree is made: the reason to skip, or empty.
    std::function<std::string()> enter;
    std::function<void(TempTree&)> prepare;  // on the empty tree
    std::function<void(TempTree& tree, TempTree& outside)> apply;
    std::function<void(TempTree&)> restore;  // so that the tree can be removed
    // Once the fault is applied: a change the watch must still follow (unset: none can be).
    std::function<void(TempTree&)> then;
};

void WriteLater(TempTree& t)
{
    t.DenseFile("a/later", 321);
}

void MakeTreeAgain(TempTree& t)
{
    MakeTree(t);
    t.DenseFile("a/b/other", 900);
}

std::string MountTmpfs(TempTree& t)
{
    return mount("none", t.Key().c_str(), "tmpfs", 0, nullptr) == 0 ? "" : "cannot mount";
}

std::string AsRootInANamespace()
{
    return geteuid() != 0 || !EnterPrivateMountNamespace() ? "mounting needs root and a mount "
                                                             "namespace"
                                                           : "";
}

std::string AsNobody()
{
    return geteuid() == 0 && !BecomeNobody() ? "cannot become nobody" : "";
}

const Fault kFaults[] = {
    // Then readable again: its mark goes, as a scan would leave it.
    {"MadeUnreadable",
     AsNobody,
     {},
     [](TempTree& t, TempTree&) { ASSERT_EQ(chmod((t / "a/b").c_str(), 0), 0); },
     [](TempTree& t) { chmod((t / "a/b").c_str(), 0755); },
     [](TempTree& t) { ASSERT_EQ(chmod((t / "a/b").c_str(), 0755), 0); }},
    // Unreadable when scanned, so never watched itself.
    {"MadeReadable", AsNobody,
     [](TempTree& t) {
         t.DenseFile("a/u/v/w", 800);
         ASSERT_EQ(chmod((t / "a/u").c_str(), 0), 0);
     },
     [](TempTree& t, TempTree&) { ASSERT_EQ(chmod((t / "a/u").c_str(), 0755), 0); },
     [](TempTree& t) { chmod((t / "a/u").c_str(), 0755); },
     [](TempTree& t) { t.DenseFile("a/u/v/later", 99); }},
    {"SwappedForALink",
     {},
     {},
     [](TempTree& t, TempTree& out) {
         ASSERT_EQ(std::rename((t / "a/b").c_str(), (out / "b").c_str()), 0);
         t.Symlink("a/b", out / "b");
         t.Symlink("c/up", t.Key());  // a loop, were links followed
     },
     {},
     WriteLater},
    {"DeletedWhole", {}, {}, [](TempTree& t, TempTree&) { t.Remove(""); }, {}, {}},
    {"DeletedAndMadeAgain",
     {},
     {},
     [](TempTree& t, TempTree&) {
         t.Remove("");
         MakeTreeAgain(t);
     },
     {},
     WriteLater},
    {"Replaced",
     {},
     {},
     [](TempTree& t, TempTree& out) {
         ASSERT_EQ(std::rename(t.Key().c_str(), (out / "old").c_str()), 0);
         MakeTreeAgain(t);
     },
     {},
     WriteLater},
    {"Unmounted",
     AsRootInANamespace,
     [](TempTree& t) { ASSERT_EQ(MountTmpfs(t), ""); },
     [](TempTree& t, TempTree&) { ASSERT_EQ(umount2(t.Key().c_str(), MNT_DETACH), 0); },
     {},
     [](TempTree& t) { t.DenseFile("later", 321); }},
    {"Remounted", AsRootInANamespace, [](TempTree& t) { ASSERT_EQ(MountTmpfs(t), ""); },
     [](TempTree& t, TempTree&) {
         ASSERT_EQ(umount2(t.Key().c_str(), MNT_DETACH), 0);
         ASSERT_EQ(MountTmpfs(t), "");
         MakeTreeAgain(t);
     },
     [](TempTree& t) { umount2(t.Key().c_str(), MNT_DETACH); }, WriteLater},
};

void PrintTo(const Fault& fault, std::ostream* os)
{
    *os << fault.name;
}

class LiveFaultTest : public ::testing::TestWithParam<std::tuple<Mechanism, Fault>> {};

// The tree after the fault is what a fresh scan finds (for a tree deleted whole, what Refresh
// leaves: its top scanned again), and a change made after it is followed as well: what the
// fault made to be scanned again is watched again.
TEST_P(LiveFaultTest, LeavesTheTreeAsAScanWould)
{
    const auto& [mechanism, fault] = GetParam();
    const std::optional<std::string> result = RunInChild([&]() -> std::string {
        if (fault.enter)
            if (std::string why = fault.enter(); !why.empty()) return "skip: " + why;
        TempTree outside;
        if (mechanism == Mechanism::Fanotify)
            if (std::string why = FanotifyRefusal(outside.Key()); !why.empty())
                return "skip: " + why;
        WatchedTree watched([&] { return MakeWatcher(mechanism); }, fault.prepare);
        auto& [tree, doc, live] = watched;
        // Only a folder that cannot be read cannot be watched.
        const auto watchedAll = [&] {
            for (const std::string& path : live.Unwatched())
                if (!(doc.FindFolderStats(path)->Marks() & FOLDER_UNREADABLE)) return false;
            return live.Watching();
        };
        if (!watchedAll()) return "not watched";
        fault.apply(tree, outside);
        live.TickUntilQuiet();
        std::string differences = DifferencesFromFreshScan(doc, tree);
        if (differences.empty() && fault.then) {
            fault.then(tree);
            live.TickUntilQuiet();
            differences = DifferencesFromFreshScan(doc, tree);
            if (!watchedAll()) differences += "not watched afterwards";
        }
        if (fault.restore) fault.restore(tree);
        return differences;
    });
    ASSERT_TRUE(result) << "the child crashed";
    if (result->starts_with("skip: ")) GTEST_SKIP() << result->substr(6);
    EXPECT_EQ(*result, "");
}

INSTANTIATE_TEST_SUITE_P(Faults, LiveFaultTest,
                         ::testing::Combine(::testing::Values(Mechanism::Inotify,
                                                              Mechanism::Fanotify),
                                            ::testing::ValuesIn(kFaults)),
                         CaseName());

// Deleting through the program corrects the totals at once; the kernel's word of the same
// deletion must not take it off a second time.
TEST(LiveUpdatesTest, ADeletionMadeThroughTheProgramCountsOnce)
{
    WatchedTree watched([] { return MakeInotifyWatcher(); });
    auto& [tree, doc, live] = watched;

    struct stat st;
    ASSERT_EQ(lstat((tree / "a/f1").c_str(), &st), 0);
    tree.Remove("a/f1");
    ASSERT_TRUE(doc.RemoveFileFromTotals(tree / "a/f1", static_cast<uint64_t>(st.st_size),
                                         static_cast<uint64_t>(st.st_blocks) * 512));
    tree.Remove("a/b");
    ASSERT_TRUE(doc.RemoveFolderAndCorrect(tree / "a/b/"));
    live.TickUntilQuiet();
    ExpectSameAsFreshScan(doc, tree, false);
}

// A new subfolder whose scan has ended but is not counted in its ancestors yet, gone before
// that: its ancestors never counted what the scan found, so they must not lose it either.
TEST(LiveUpdatesTest, ANewSubfolderGoneBeforeItsScanIsCountedLeavesNoTrace)
{
    WatchedTree watched([] { return MakeInotifyWatcher(); });
    auto& [tree, doc, live] = watched;
    // The new subfolder's scan is held until the tick has ended, so that the tick cannot count
    // it: it ends uncounted.
    WorkerGate held;
    doc.m_beforeListing = [&](const std::string& key) {
        if (key == tree / "a/n/") held.Pass();
    };
    tree.DenseFile("a/n/x", 7000);
    EXPECT_EQ(live.Tick(), 1u);  // a is listed: a/n is new and scanned
    const auto scans = live.RunningScans();
    ASSERT_EQ(scans.size(), 1u);
    held.WaitUntilHeld();
    held.Open();
    scans[0].Wait();
    doc.m_beforeListing = nullptr;

    tree.Remove("a/n");
    live.Collect();
    for (const RelistJob& job : live.TakeDue()) live.Apply(ListOwnFiles(job));
    live.TickUntilQuiet();
    ExpectSameAsFreshScan(doc, tree, false);
}

// Events lost while a new subfolder's scan is not yet counted: the top's scan again must not
// count that subfolder a second time when its own scan is counted.
TEST(LiveUpdatesTest, AnOverflowWhileASubfolderScanIsUncountedCountsItOnce)
{
    WatchedTree watched([] { return MakeInotifyWatcher(); });
    auto& [tree, doc, live] = watched;
    WorkerGate held;  // as above: the subfolder's scan ends after the tick, uncounted
    doc.m_beforeListing = [&](const std::string& key) {
        if (key == tree / "a/n/") held.Pass();
    };
    tree.DenseFile("a/n/x", 7000);
    EXPECT_EQ(live.Tick(), 1u);  // a/n is new and scanned
    ASSERT_EQ(live.RunningScans().size(), 1u);
    held.WaitUntilHeld();
    held.Open();
    for (const WorkerHandle& scan : live.RunningScans()) scan.Wait();
    // The top's scan, once started, is held where its new record stands and lists nothing yet
    // while the subfolder's scan is counted.
    WorkerGate gate;
    doc.m_beforeListing = [&](const std::string& key) {
        if (key == tree.Key()) gate.Pass();
    };
    live.Deliver({FolderChange::Kind::Overflow, {}, {}, {}});
    if (!live.RunningScans().empty()) gate.WaitUntilHeld();
    live.FinishScans();
    gate.Open();
    live.TickUntilQuiet();
    ExpectSameAsFreshScan(doc, tree, false);
}

TEST(LiveUpdatesTest, OverflowScansTheTopAgainAndShowsItScanning)
{
    WatchedTree watched([] { return std::make_unique<DeafWatcher>(); });
    auto& [tree, doc, live] = watched;

    tree.DenseFile("a/b/unseen", 4000);
    tree.Remove("c/k");
    EXPECT_EQ(live.Tick(), 0u);  // nothing heard: the totals are behind

    WorkerGate gate;
    doc.m_beforeListing = [&](const std::string& key) {
        if (key == tree.Key()) gate.Pass();
    };
    live.Deliver({FolderChange::Kind::Overflow, {}, {}, {}});
    gate.WaitUntilHeld();
    EXPECT_FALSE(doc.FindFolderStats(tree.Key())->IsDone());  // shown as being scanned
    gate.Open();
    live.TickUntilQuiet();
    ExpectSameAsFreshScan(doc, tree, false);
}

TEST(LiveUpdatesTest, FoldersBeyondTheBudgetAreUnwatchedAndSaySo)
{
    // The top, a, a/b, a/b/deep and c want watches (c/skipme never does); three are free.
    WatchedTree watched([] { return MakeInotifyWatcher(3); });
    auto& [tree, doc, live] = watched;
    // Parents first: the budget goes to the folders nearest the top.
    EXPECT_EQ(live.Unwatched(), (std::set<std::string>{tree / "a/b/", tree / "a/b/deep/"}));
    for (const char* folder : {"a/b/", "a/b/deep/", "a/", "c/"})
        EXPECT_EQ((doc.FindFolderStats(tree / folder)->Marks() & FOLDER_UNWATCHED) != 0,
                  folder[2] == 'b')
            << folder;

    tree.DenseFile("a/f3", 500);  // a is watched: followed
    live.TickUntilQuiet();
    EXPECT_EQ(SumsOf(doc.FindFolderStats(tree / "a/")->own.Snapshot()).files, 3u);
}

TEST(LiveUpdatesTest, AFileSystemTellsWhatAWatchHears)
{
    constexpr long kFuse = 0x65735546;
    const struct {
        long type;
        const char* name;
        WatchReach reach;
    } cases[] = {
        {0xEF53, "ext4", WatchReach::Everything},   {0x01021994, "tmpfs", WatchReach::Everything},
        {0x6969, "nfs4", WatchReach::Nothing},      {0xFF534D42, "cifs", WatchReach::Nothing},
        {0xFE534D42, "smb3", WatchReach::Nothing},  {0x01021997, "9p", WatchReach::Nothing},
        {kFuse, "fuse.sshfs", WatchReach::Nothing}, {kFuse, "fuse.encfs", WatchReach::ThisComputer},
        {kFuse, "fuseblk", WatchReach::Everything},
    };
    for (const auto& c : cases) EXPECT_EQ(ReachOfFileSystem(c.type, c.name), c.reach) << c.name;
}

// A top on a network file system is left unwatched, marked, and its file system named; on FUSE
// it is watched, and its file system named as heard only in part.
TEST(LiveUpdatesTest, AFileSystemAWatchCannotFullyHearIsNamed)
{
    for (const WatchReach reach : {WatchReach::Nothing, WatchReach::ThisComputer}) {
        TempTree tree;
        MakeTree(tree);
        StatisticsDocument doc;
        Configure(doc);
        doc.StartScan(tree.Key()).Wait();
        LiveUpdates live(
            doc, [] { return MakeInotifyWatcher(); }, nullptr);
        live.m_reachOf = [&](const std::string&) { return MountReach{reach, "nfs4", tree.Key()}; };
        live.WatchScanned(tree.Key(), RulesOf(doc));
        const bool heard = reach == WatchReach::ThisComputer;
        EXPECT_EQ(live.Watching(), heard);
        ASSERT_EQ(live.Unheard().size(), 1u);
        EXPECT_EQ(live.Unheard()[0].type, "nfs4");
        EXPECT_EQ(live.Unheard()[0].mountPoint, tree.Key());
        EXPECT_TRUE(live.Unwatched().empty());  // not among the folders a budget left out
        const FolderStatsRef top = doc.FindFolderStats(tree.Key());
        EXPECT_EQ((top->Marks() & FOLDER_UNWATCHED) != 0, !heard);
        live.StopWatching();
        EXPECT_EQ(top->Marks() & FOLDER_UNWATCHED, 0u);
    }
}

TEST(LiveUpdatesTest, BudgetIsHalfTheFreeWatches)
{
    TempTree tree;
    tree.File("max", 0);
    std::ofstream(tree / "max") << "1001\n";
    tree.Folder("proc");  // no process holds a watch there
    EXPECT_EQ(InotifyWatchBudget(tree / "max", tree / "proc"), 500u);
    EXPECT_EQ(InotifyWatchBudget(tree / "missing", tree / "proc"), 0u);
}

TEST(LiveUpdatesTest, AFolderIsListedOncePerTickWhateverItsEvents)
{
    WatchedTree watched([] { return MakeInotifyWatcher(); });
    auto& [tree, doc, live] = watched;
    std::map<std::string, int> listed;
    live.m_listed = [&](const std::string& path) { ++listed[path]; };

    for (int i = 0; i < 40; ++i) {
        tree.DenseFile("a/many" + std::to_string(i), 10);
        Append(tree / "a/f1", 10);
    }
    live.Deliver({FolderChange::Kind::Changed, tree / "a/", {}, {}});  // and one more by hand
    EXPECT_EQ(live.Tick(), 1u);
    EXPECT_EQ(listed, (std::map<std::string, int>{{tree / "a/", 1}}));
    ExpectSameAsFreshScan(doc, tree, false);
}

// A folder whose listing is large is listed less often: here with two files and one allowed
// per tick, at most every second tick.
TEST(LiveUpdatesTest, ALargeFolderIsListedLessOften)
{
    WatchedTree watched([] { return MakeInotifyWatcher(); });
    auto& [tree, doc, live] = watched;
    live.m_filesPerTick = 1;
    std::map<std::string, int> listed;
    live.m_listed = [&](const std::string& path) { ++listed[path]; };

    for (int tick = 0; tick < 3; ++tick) {
        Append(tree / "a/f1", 10);
        live.Tick();
    }
    EXPECT_EQ(listed, (std::map<std::string, int>{{tree / "a/", 2}}));
    ExpectSameAsFreshScan(doc, tree, false);
}

// Applying a listing does its folder's own part only: what it found below it (subfolders new
// or gone) waits for steps of their own, so that one listing never holds a window long.
TEST(LiveUpdatesTest, ApplyingAListingLeavesItsSubfoldersToSteps)
{
    WatchedTree watched([] { return MakeInotifyWatcher(); });
    auto& [tree, doc, live] = watched;
    for (const char* folder : {"a/n1", "a/n2", "a/n3"})
        tree.DenseFile(folder + std::string("/x"), 500);
    tree.Remove("a/b");
    live.Collect();
    for (const RelistJob& job : live.TakeDue()) live.Apply(ListOwnFiles(job));
    EXPECT_TRUE(live.RunningScans().empty());
    EXPECT_NE(doc.FindFolderStats(tree / "a/b/"), nullptr);
    EXPECT_EQ(live.PendingSteps(), 4u);
    // One step at a time: the drop first, then a scan per new subfolder.
    ASSERT_TRUE(live.StepPending());
    EXPECT_EQ(doc.FindFolderStats(tree / "a/b/"), nullptr);
    EXPECT_TRUE(live.RunningScans().empty());
    for (int left = 2; left >= 0; --left) {
        ASSERT_TRUE(live.StepPending());
        EXPECT_EQ(live.PendingSteps(), static_cast<size_t>(left));
    }
    EXPECT_FALSE(live.StepPending());
    live.TickUntilQuiet();
    ExpectSameAsFreshScan(doc, tree, false);
}

// Ending a subtree's watches costs a call to the kernel each (a subtree moved away may hold tens
// of thousands): UnwatchBelow only forgets them and the drains end them, a bounded number each;
// a folder watched again before that keeps the watch the kernel gives back.
TEST(LiveUpdatesTest, WatchesLetGoAreEndedByTheDrainsAndOneWatchedAgainStays)
{
    TempTree tree;
    for (const char* folder : {"a/b", "a/c", "d"}) tree.Folder(folder);
    auto watcher = MakeInotifyWatcher(100);
    auto& inotify = dynamic_cast<InotifyWatcher&>(*watcher);
    for (const char* folder : {"a/", "a/b/", "a/c/", "d/"})
        ASSERT_EQ(watcher->Watch(tree / folder), WatchOutcome::Watched);
    watcher->UnwatchBelow(tree / "a/");
    EXPECT_EQ(watcher->WatchCount(), 1u);
    EXPECT_EQ(inotify.RemovalsPending(), 3u);
    ASSERT_EQ(watcher->Watch(tree / "a/b/"), WatchOutcome::Watched);
    EXPECT_EQ(inotify.RemovalsPending(), 2u);
    std::set<std::string> changed;
    const auto collect = [&](const FolderChange& change) {
        if (change.kind == FolderChange::Kind::Changed) changed.insert(change.path);
    };
    watcher->Drain(collect);
    EXPECT_EQ(inotify.RemovalsPending(), 0u);
    tree.DenseFile("a/b/new", 10);
    tree.DenseFile("a/c/new", 10);
    tree.DenseFile("a/new", 10);
    watcher->Drain(collect);
    EXPECT_EQ(changed, std::set<std::string>{tree / "a/b/"});
}

// Taking the folders due stops at its deadline too: one at least, the rest at the next tick.
TEST(LiveUpdatesTest, TakingTheFoldersDueStopsAtItsDeadline)
{
    WatchedTree watched([] { return std::make_unique<DeafWatcher>(); });
    auto& [tree, doc, live] = watched;
    for (const char* folder : {"a/", "a/b/", "c/"})
        live.Deliver({FolderChange::Kind::Changed, tree / folder, {}, {}});
    EXPECT_EQ(live.TakeDue(SIZE_MAX, std::chrono::steady_clock::now()).size(), 1u);
    EXPECT_EQ(live.TakeDue().size(), 2u);
}

// A writer can queue events as fast as they are read: a drain given a deadline stops between two
// reads once it has passed, and says that more may be queued.
TEST(LiveUpdatesTest, ADrainStopsAtItsDeadlineAndSaysMoreMayBeQueued)
{
    TempTree tree;
    tree.Folder("a");
    auto watcher = MakeInotifyWatcher(10);
    ASSERT_EQ(watcher->Watch(tree / "a/"), WatchOutcome::Watched);
    // Well beyond one read: three events or more per file.
    for (int i = 0; i < 2000; ++i) tree.DenseFile("a/file" + std::to_string(i), 1);
    size_t first = 0, all = 0;
    const auto passed = std::chrono::steady_clock::now();
    EXPECT_TRUE(watcher->DrainUntil([&](const FolderChange&) { ++first; }, passed));
    EXPECT_GT(first, 0u);
    EXPECT_FALSE(watcher->DrainUntil([&](const FolderChange&) { ++all; },
                                     std::chrono::steady_clock::time_point::max()));
    EXPECT_GT(all, 0u);
    EXPECT_FALSE(watcher->DrainUntil([&](const FolderChange&) { ++all; }, passed));
}

}  // namespace
