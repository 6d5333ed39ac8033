// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/FileSummaryCollector.h"
#include "engine/FileSummaryStore.h"
#include "engine/StatisticsDocument.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

TEST(FileTypeTest, TheLastSuffixLowerCasedAndBounded)
{
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"disk.ISO", "iso"},
        {"archive.tar.GZ", "gz"},
        {"Makefile", "(none)"},
        {".bashrc", "(none)"},     // starts with its only "."
        {".config.yaml", "yaml"},  // a second "." makes a suffix
        {"trailing.", "(none)"},
        {"x.0123456789abcdef", "0123456789abcdef"},              // 16 bytes: still a type
        {"x.0123456789abcdefg", "(none)"},                       // 17 bytes: none
        {".0123456789abcdef", "(none)"},                         // its only "." first, 16 bytes on
        {"caf\xc3\xa9.\xc3\x89T\xc3\x89", "\xc3\x89t\xc3\x89"},  // only ASCII letters change
        {"bad.\xff\xfe", "\xff\xfe"},
        {"tab.t\tb", "t\tb"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileTypeOf(c.name), c.type) << c.name;
}

KeptFile File(std::string path, uint64_t bytes, uint64_t allocated)
{
    return KeptFile{std::move(path), bytes, allocated, FileTime::FromTicks(1), {}};
}

TEST(FileSummaryCollectorTest, KeepsTheLargestByChartedSizeTiesByPathAndMakesFewPaths)
{
    FileSummaryCollector collector(3);
    int pathsMade = 0;
    auto offer = [&](const std::string& path, uint64_t bytes, uint64_t allocated,
                     bool regular = true) {
        collector.Count(path, regular, bytes, allocated, FileTime::FromTicks(1), {}, [&] {
            ++pathsMade;
            return path;
        });
    };
    offer("/a", 100, 4096);
    offer("/b", 5000, 0);  // sparse: ranks by its size
    offer("/c", 10, 4096);
    offer("/d", 1, 512);   // smaller than all three kept: no path made
    offer("/0", 4096, 4096);  // ties with /a and /c, ranks before both by path
    offer("/link", 1 << 20, 1 << 20, false);  // not a regular file
    EXPECT_EQ(pathsMade, 4);
    const FileSummary s = collector.Snapshot();
    const std::vector<KeptFile> expected = {File("/b", 5000, 0), File("/0", 4096, 4096),
                                            File("/a", 100, 4096)};
    EXPECT_EQ(s.largest, expected);
    // Types count every file, the link included.
    ASSERT_EQ(s.types.size(), 1u);
    EXPECT_EQ(s.types[0], (TypeTotals{"(none)", 6, 5000 + 100 + 10 + 1 + 4096 + (1 << 20),
                                      4096 * 3 + 512 + (1 << 20)}));
}

// Threads that each meet files of the same sizes: the scan holds about `limit` of them, not
// `limit` per thread, and still ends with exactly the largest.
TEST(FileSummaryCollectorTest, ThreadsShareOneListOfTheLargestFiles)
{
    constexpr unsigned kThreads = 8;
    constexpr size_t kLimit = 100;
    RunningFileSummary running(kThreads, kLimit);
    std::vector<KeptFile> all;
    for (uint64_t size = 1; size <= 500; ++size) {
        for (unsigned t = 0; t < kThreads; ++t) {
            const std::string path = "/t" + std::to_string(t) + "/f" + std::to_string(size);
            all.push_back(File(path, size, size));
            running.Collector(t).Count(path, true, size, size, FileTime::FromTicks(1), {},
                                       [&] { return path; });
        }
    }
    EXPECT_LE(running.FilesHeld(), kLimit + kThreads * 32);
    std::sort(all.begin(), all.end(), RanksBefore);
    all.resize(kLimit);
    EXPECT_EQ(running.Snapshot().largest, all);
    EXPECT_EQ(running.Take().largest, all);
}

// Folders numbered across several chunks, set from several threads in no order, some never:
// they come out by number, those never set as 0.
TEST(FolderIndexTest, FoldersComeOutByNumber)
{
    constexpr uint32_t kEnd = 10000;
    auto skipped = [](uint32_t id) { return id % 7 == 3; };
    FolderIndex index;
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t id = kEnd - 1 - t; id < kEnd; id -= 4)
                if (!skipped(id)) index.Set(id, id / 2, uint64_t{id} * 1000 + 1);
        });
    }
    for (std::thread& t : threads) t.join();
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> parents;
    index.MoveInto(kEnd, hashes, parents);
    ASSERT_EQ(hashes.size(), kEnd);
    ASSERT_EQ(parents.size(), kEnd);
    for (uint32_t id = 0; id < kEnd; ++id) {
        ASSERT_EQ(hashes[id], skipped(id) ? 0 : uint64_t{id} * 1000 + 1) << id;
        ASSERT_EQ(parents[id], skipped(id) ? 0 : id / 2) << id;
    }
}

// Files in a row whose names end like the previous file's type, some of them of another type.
TEST(FileSummaryCollectorTest, EachFileGetsItsOwnTypeWhateverTheFileBefore)
{
    FileSummaryCollector collector(0);
    const char* names[] = {"a.TXT", "b.txt", "c.tar.txt", ".txt",   "txt",  "d.atxt",
                           "e.txt", "f",     "g.(none)",  "h.Txt.", "i.txt"};
    for (const char* name : names) collector.Count(name, true, 1, 1, {}, {}, [] { return ""; });
    const std::vector<TypeTotals> expected = {
        {"(none)", 5, 5, 5}, {"txt", 5, 5, 5}, {"atxt", 1, 1, 1}};
    EXPECT_EQ(collector.Snapshot().types, expected);
}

TEST(FileSummaryCollectorTest, TypesBeyondTheBoundCountAsOther)
{
    FileSummaryCollector collector(0);
    for (size_t i = 0; i < kMaxTypes + 5; ++i)
        collector.Count("f." + std::to_string(i), true, 1, 1, {}, {}, [] { return std::string(); });
    collector.Count("g.7", true, 100, 100, {}, {}, [] { return std::string(); });
    const FileSummary s = collector.Snapshot();
    ASSERT_EQ(s.types.size(), kMaxTypes + 1);
    EXPECT_EQ(s.types.front(), (TypeTotals{"7", 2, 101, 101}));
    auto other = std::find_if(s.types.begin(), s.types.end(),
                              [](const TypeTotals& t) { return t.type == kOtherTypes; });
    ASSERT_NE(other, s.types.end());
    EXPECT_EQ(other->files, 5u);
    EXPECT_TRUE(s.largest.empty());
}

TEST(FileSummaryTest, MergingRanksAllPartsAndSumsTypes)
{
    FileSummary one{{File("/x/1", 10, 10), File("/x/3", 5, 5)}, {{"a", 2, 15, 15}}};
    FileSummary two{{File("/x/2", 7, 7)}, {{"a", 1, 7, 7}, {"b", 1, 100, 100}}};
    // With a limit of 2, the sizes 10, 7 and 5 lose the 5. Type a becomes 2 + 1 files and 15 + 7 =
    // 22 bytes, and b comes first with its 100.
    const FileSummary merged = MergeSummaries({one, two}, 2);
    EXPECT_EQ(merged.largest, (std::vector<KeptFile>{File("/x/1", 10, 10), File("/x/2", 7, 7)}));
    EXPECT_EQ(merged.types, (std::vector<TypeTotals>{{"b", 1, 100, 100}, {"a", 3, 22, 22}}));
}

TEST(FileSummaryStoreTest, FilesBelowAFolderComeFromTheDeepestScanThatHoldsThem)
{
    FileSummaryStore store;
    store.StoreSummary("/r/", {{File("/r/a/old", 50, 50), File("/r/top", 40, 40)}, {{"(none)", 2, 90, 90}}});
    EXPECT_EQ(store.LargestBelow("/r/a/", 10), (std::vector<KeptFile>{File("/r/a/old", 50, 50)}));
    // A rescan of /r/a/ replaces the files below it in /r/'s list.
    store.StoreSummary("/r/a/", {{File("/r/a/new", 30, 30)}, {{"(none)", 1, 30, 30}}});
    EXPECT_EQ(store.LargestBelow("/r/", 10),
              (std::vector<KeptFile>{File("/r/top", 40, 40), File("/r/a/new", 30, 30)}));
    // No scan was made of / itself, so the answer is put together from the scans below it, and the
    // limit applies to the merged list.
    EXPECT_EQ(store.LargestBelow("/", 1), (std::vector<KeptFile>{File("/r/top", 40, 40)}));
    EXPECT_TRUE(store.LargestBelow("/s/", 10).empty());
    // Types: the outermost scan inside the folder, or the scan that holds it.
    EXPECT_EQ(store.TypesOf("/r/").scope, "/r/");
    EXPECT_EQ(store.TypesOf("/r/").types[0].files, 2u);
    EXPECT_EQ(store.TypesOf("/r/a/").types[0].files, 1u);
    EXPECT_EQ(store.TypesOf("/r/top-folder/").scope, "/r/");
    EXPECT_EQ(store.TypesOf("/").scope, "/");
    EXPECT_EQ(store.TypesOf("/s/").scope, "");

    // A file moved to the trash leaves the lists and the types of every scan that counted it.
    EXPECT_TRUE(store.RemoveFile("/r/a/new", 30, 30));
    EXPECT_EQ(store.LargestBelow("/r/", 10), (std::vector<KeptFile>{File("/r/top", 40, 40)}));
    EXPECT_TRUE(store.TypesOf("/r/a/").types.empty());
    // The removal takes one file of 30 off the 2 files and 90 bytes stored for /r/; storing /r/a/
    // had left those totals as they were.
    EXPECT_EQ(store.TypesOf("/r/").types[0], (TypeTotals{"(none)", 1, 60, 60}));
    EXPECT_FALSE(store.RemoveFile("/elsewhere/f", 1, 1));

    // A scan of a folder above replaces everything below it.
    store.StoreSummary("/", {{File("/r/top", 40, 40)}, {}});
    // /r/a/ no longer has a summary of its own, so the one for / answers, and its only file lies
    // outside /r/a/.
    EXPECT_EQ(store.LargestBelow("/r/a/", 10), std::vector<KeptFile>{});
}

// Live updates give every new folder a scan of its own: reading the largest files and the totals
// below the scans' common folder costs each file's folders and each scan's nested ones, not every
// pair of files and scans or of scans.
TEST(FileSummaryStoreTest, ReadsBelowManyScansCostTheirFilesAndScansNotTheirPairs)
{
    FileSummaryStore store;
    FileSummary top{{File("/r/a/big", 1000, 1000)}, {{"(none)", 1, 1000, 1000}}};
    top.breakdown = std::make_shared<TypeBreakdown>();  // where it counted its files
    top.breakdown->folderHashes = {FolderStatsTable::HashPath("/r/"),
                                   FolderStatsTable::HashPath("/r/a/")};
    top.breakdown->folderParents = {0, 0};
    top.breakdown->typeNames = {"(none)"};
    top.breakdown->entries = {{{1, 0, 1, 1000, 1000}}};
    store.StoreSummary("/r/", std::move(top));
    constexpr uint64_t kScans = 100;
    for (uint64_t i = 0; i < kScans; ++i) {
        const std::string root = "/r/n" + std::to_string(i) + "/";
        store.StoreSummary(root, {{File(root + "f", i + 1, i + 1)}, {{"(none)", 1, i + 1, i + 1}}});
    }
    const uint64_t before = store.ReadSteps();
    EXPECT_EQ(store.LargestBelow("/r/", 3),
              (std::vector<KeptFile>{File("/r/a/big", 1000, 1000), File("/r/n99/f", 100, 100),
                                     File("/r/n98/f", 99, 99)}));
    const uint64_t sum = kScans * (kScans + 1) / 2;
    EXPECT_EQ(store.TypesOf("/r/").types,
              (std::vector<TypeTotals>{{"(none)", kScans + 1, 1000 + sum, 1000 + sum}}));
    EXPECT_LE(store.ReadSteps() - before, 6 * (kScans + 1));
}

// Holds a scan before it lists one folder until the test lets it go.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false, released = false;

    // Both waits test a flag under the lock, so neither side misses a signal that came before it
    // began to wait. The released flag is never cleared, so a later arrival passes straight
    // through.
    void Arrive()
    {
        std::unique_lock guard(lock);
        reached = true;
        changed.notify_all();
        changed.wait(guard, [this] { return released; });
    }
    void WaitArrived()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return reached; });
    }
    void Release()
    {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

TEST(FileSummaryScanTest, AScanKeepsItsLargestFilesAndTypesAndShowsThemWhileItRuns)
{
    TempTree tree;
    tree.File("top.iso", 9000);
    tree.File("hold/inner.LOG", 20000);
    tree.File("a/b/deep.log", 5000);
    tree.File("a/small.txt", 10);
    tree.File("a/empty", 0);
    tree.Symlink("a/link.iso", "../top.iso");
    auto session = NewSession();
    Gate gate;
    ScanOptions options;
    options.largestFiles = 3;
    options.beforeListing = [&](const std::string& key) {
        if (key == tree.Path("hold/")) gate.Arrive();
    };
    // The scan needs a thread of its own because it stops inside beforeListing until Release. From
    // here to the join the checks are EXPECT: a failed ASSERT would return early and destroy a
    // joinable thread, which ends the program.
    std::thread scan([&] { ScanAsRoot(*session, tree.Key(), 4096, options); });
    gate.WaitArrived();
    // The root was listed before its subfolders: its file shows already.
    EXPECT_TRUE(session->m_fileSummaries.ScanRunning());
    const auto early = session->m_fileSummaries.LargestBelow(tree.Key(), 10);
    EXPECT_NE(std::find_if(early.begin(), early.end(),
                           [&](const KeptFile& f) { return f.path == tree.Path("top.iso"); }),
              early.end());
    gate.Release();
    scan.join();

    const FileSummaryStore& store = session->m_fileSummaries;
    EXPECT_FALSE(store.ScanRunning());
    const std::vector<KeptFile> largest = store.LargestBelow(tree.Key(), 10);
    ASSERT_EQ(largest.size(), 3u);
    EXPECT_EQ(largest[0].path, tree.Path("hold/inner.LOG"));
    // 20,000 bytes fill five clusters of 4,096. top.iso comes to 12,288 and deep.log to 8,192,
    // which gives the order of the next two.
    EXPECT_EQ(largest[0].allocated, 20480u);
    EXPECT_EQ(largest[1].path, tree.Path("top.iso"));
    EXPECT_EQ(largest[2].path, tree.Path("a/b/deep.log"));
    // Asks for ten but finds only deep.log: the scan kept three files in all, and small.txt was
    // not among them.
    EXPECT_EQ(store.LargestBelow(tree.Path("a/"), 10).size(), 1u);

    const FolderTypes types = store.TypesOf(tree.Key());
    EXPECT_EQ(types.scope, tree.Key());
    ASSERT_EQ(types.types.size(), 4u);
    EXPECT_EQ(types.types[0], (TypeTotals{"log", 2, 25000, 20480 + 8192}));
    EXPECT_EQ(types.types[1].type, "iso");
    EXPECT_EQ(types.types[1].files, 2u);  // the link counts as a file of its own size
    EXPECT_EQ(types.types[2], (TypeTotals{"txt", 1, 10, 4096}));
    EXPECT_EQ(types.types[3], (TypeTotals{"(none)", 1, 0, 0}));
}

TEST(FileSummaryScanTest, ThreadsAndLinkCountingGiveTheSameSummaryAsOneThread)
{
    TempTree tree;
    // Files 29 to 39 are 2,073 to 2,443 bytes long and each takes five clusters of 512. Eleven
    // files thus tie for five places, so the result has to rest on the tie rule and not on which
    // thread came first.
    for (int i = 0; i < 40; ++i)
        tree.File("d" + std::to_string(i % 7) + "/s" + std::to_string(i % 3) + "/f" +
                      std::to_string(i) + (i % 2 ? ".a" : ".b"),
                  1000 + 37 * i);
    const bool linked = tree.HardLink("d1/s1/f1.a", "d2/again.a");
    auto summaryOf = [&](unsigned threads, bool linksOnce) {
        auto session = NewSession();
        ScanOptions options;
        options.threads = threads;
        options.largestFiles = 5;
        options.countLinksOnce = linksOnce;
        ScanAsRoot(*session, tree.Key(), 512, options);
        return std::make_pair(session->m_fileSummaries.LargestBelow(tree.Key(), 100),
                              session->m_fileSummaries.TypesOf(tree.Key()).types);
    };
    const auto one = summaryOf(1, false);
    EXPECT_EQ(one.first.size(), 5u);
    EXPECT_EQ(one, summaryOf(8, false));
    if (!linked) GTEST_SKIP() << "no hard links here";
    const auto once = summaryOf(8, true);
    EXPECT_EQ(once, summaryOf(1, true));
    auto countOf = [](const std::vector<TypeTotals>& types, const char* type) {
        for (const TypeTotals& t : types)
            if (t.type == type) return t.files;
        return uint64_t{0};
    };
    // Twenty of the forty files have an odd number and so the suffix .a; the second name of f1.a
    // makes 21, unless links count once.
    EXPECT_EQ(countOf(one.second, "a"), 21u);
    EXPECT_EQ(countOf(once.second, "a"), 20u);
}

ScanOptions Threads(unsigned threads)
{
    ScanOptions options;
    options.threads = threads;
    return options;
}

TEST(FileSummaryScanTest, TypeTotalsAboveARescannedFolderEqualThoseOfAFreshScan)
{
    TempTree tree;
    tree.File("top.a", 7);
    tree.File("r/one.a", 100);
    tree.File("r/two.b", 200);
    tree.File("r/deep/three.b", 300);
    tree.File("r/deep/four.c", 400);
    tree.File("side/five.a", 50);
    auto typesOf = [](ScanSession& session, const std::string& key) {
        return session.m_fileSummaries.TypesOf(key).types;
    };
    auto freshTypes = [&](const std::string& key) {
        auto fresh = NewSession();
        // Cluster size 0 makes the allocated size equal the byte size, which is why RemoveFile
        // below is given 60 and 7 twice.
        ScanAsRoot(*fresh, tree.Key(), 0, Threads(3));
        return typesOf(*fresh, key);
    };
    auto session = NewSession();
    ScanAsRoot(*session, tree.Key(), 0, Threads(3));

    // r/ changes on the disk and is scanned again, then a folder inside it, then r/ again:
    // each time the top's types are those of a fresh scan of the whole tree.
    struct Step {
        const char* rescan;
        std::function<void()> change;
    };
    // Each step builds on the tree the last one left. r/deep/ lies inside two earlier scans, and
    // the last step scans r/ again over the newer scan of r/deep/, where a wrong correction would
    // count files twice or not at all.
    const std::vector<Step> steps = {
        {"r/", [&] { tree.Remove("r/two.b"); tree.File("r/new.d", 5000); }},
        {"r/deep/", [&] { tree.Remove("r/deep/four.c"); tree.File("r/deep/more.a", 60); }},
        {"side/", [&] { tree.File("side/six.b", 70); }},
        {"r/", [&] { tree.File("r/deep/last.c", 80); }},
    };
    for (const Step& step : steps) {
        step.change();
        ScanAsRoot(*session, tree.Path(step.rescan), 0, Threads(2));
        EXPECT_EQ(typesOf(*session, tree.Key()), freshTypes(tree.Key())) << step.rescan;
    }

    // A file moved to the trash leaves them once, wherever it was counted.
    ASSERT_TRUE(session->m_fileSummaries.RemoveFile(tree.Path("r/deep/more.a"), 60, 60));
    tree.Remove("r/deep/more.a");
    EXPECT_EQ(typesOf(*session, tree.Key()), freshTypes(tree.Key()));
    ASSERT_TRUE(session->m_fileSummaries.RemoveFile(tree.Path("top.a"), 7, 7));
    tree.Remove("top.a");
    EXPECT_EQ(typesOf(*session, tree.Key()), freshTypes(tree.Key()));
}

TEST(FileSummaryScanTest, ResetClearsTheSummariesWithTheStatistics)
{
    TempTree tree;
    tree.File("f.bin", 10);
    StatisticsDocument document;
    document.OnNewDocument();
    document.m_scanThreads = 1;
    // The deadline turns a scan that hangs into a failed test.
    ASSERT_TRUE(document.StartScan(tree.Key()).WaitUntil(std::chrono::steady_clock::now() +
                                                         std::chrono::seconds(60)));
    EXPECT_EQ(document.Session()->m_fileSummaries.LargestBelow(tree.Key(), 10).size(), 1u);
    document.OnNewDocument();
    // Session() is called afresh after the reset, so the check reads the session the document has
    // now.
    EXPECT_TRUE(document.Session()->m_fileSummaries.LargestBelow(tree.Key(), 10).empty());
    EXPECT_EQ(document.Session()->m_fileSummaries.TypesOf(tree.Key()).scope, "");
}

}  // namespace

// A treemap coloured by type asks each folder's main type over its subtree, by size on the disk.
TEST(FileSummaryStoreTest, MainTypesAreEachFoldersLargestTypeBelowIt)
{
    auto breakdown = std::make_shared<TypeBreakdown>();
    const char* const keys[] = {"/r/", "/r/a/", "/r/a/b/", "/r/c/", "/r/empty/"};
    for (const char* key : keys) breakdown->folderHashes.push_back(FolderStatsTable::HashPath(key));
    breakdown->folderParents = {0, 0, 1, 0, 0};
    breakdown->typeNames = {"txt", "jpg", "mp4"};
    breakdown->entries.resize(2);
    breakdown->entries[0] = {{0, 0, 1, 100, 100}, {1, 1, 1, 60, 60}, {1, 2, 1, 5, 5}};
    breakdown->entries[1] = {{2, 1, 1, 50, 50}, {3, 2, 1, 10, 90}};  // allocation counts
    FileSummaryStore store;
    FileSummary summary;
    summary.breakdown = breakdown;
    store.StoreSummary("/r/", std::move(summary));
    const MainTypeMap map = store.MainTypesBelow("/r/");
    auto typeOf = [&](const char* key) -> std::string {
        auto found = map.byFolder.find(FolderStatsTable::HashPath(key));
        return found == map.byFolder.end() ? "-" : map.names[found->second];
    };
    EXPECT_EQ(typeOf("/r/a/b/"), "jpg");
    EXPECT_EQ(typeOf("/r/a/"), "jpg");  // 60 + 50 of jpg over 5 of mp4
    EXPECT_EQ(typeOf("/r/c/"), "mp4");
    EXPECT_EQ(typeOf("/r/"), "jpg");      // 110 of jpg below it over its own 100 of txt
    EXPECT_EQ(typeOf("/r/empty/"), "-");  // no files: no type
    auto found = map.ownByFolder.find(FolderStatsTable::HashPath("/r/"));
    ASSERT_NE(found, map.ownByFolder.end());
    EXPECT_EQ(map.names[found->second], "txt") << "its own files alone";
    EXPECT_TRUE(store.MainTypesBelow("/elsewhere/").byFolder.empty());
}

// Many folders looked up at once give what one look-up each gives: a missing one -1, one asked
// twice found twice.
TEST(FileSummaryStoreTest, FoldersFoundAtOnceAsOneByOne)
{
    TypeBreakdown breakdown;
    for (const char* key : {"/r/", "/r/a/", "/r/a/b/", "/r/c/"})
        breakdown.folderHashes.push_back(FolderStatsTable::HashPath(key));
    std::vector<uint64_t> asked;
    for (const char* key : {"/r/c/", "/r/missing/", "/r/a/", "/r/", "/r/c/"})
        asked.push_back(FolderStatsTable::HashPath(key));
    std::vector<int64_t> oneByOne;
    for (const uint64_t hash : asked) oneByOne.push_back(breakdown.FindFolder(hash));
    EXPECT_EQ(oneByOne, (std::vector<int64_t>{3, -1, 1, 0, 3}));
    EXPECT_EQ(breakdown.FindFolders(asked), oneByOne);
}
