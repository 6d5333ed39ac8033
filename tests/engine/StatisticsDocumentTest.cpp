// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/StatisticsDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <thread>

#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

// A change of `bytes` (allocated alike) and `files`.
FolderTotals Delta(int64_t bytes, int32_t files)
{
    // A negative count turns into its unsigned counterpart, -1 into 4294967295, so adding it to a
    // 32-bit count wraps round to one less.
    return Totals(bytes, bytes, static_cast<uint32_t>(files));
}

// A record with `bytes` in one file as its total. Its own totals stay empty and its state is
// SCAN_RUNNING, which the test of AddToFolderTotals relies on.
FolderStatsRef WithBytes(uint64_t bytes)
{
    return MakeRecord(Delta(static_cast<int64_t>(bytes), 1));
}

// The key must have a record, since the reference found is used without a check.
uint64_t TotalBytes(const StatisticsDocument& doc, const std::string& key)
{
    return doc.FindFolderStats(key)->total.Snapshot().bytes.Bits();
}

TEST(StatisticsDocumentTest, PropagateToAncestorsStopsAtTheFirstAncestorWithoutRecord)
{
    StatisticsDocument doc;
    for (const char* key : {"/", "/a/", "/a/b/", "/a/b/c/"}) doc.SetFolderStats(key, WithBytes(100));
    // True says that the walk got up to the root without meeting a gap. Each ancestor goes from
    // 100 to 60 bytes and from one file to none.
    EXPECT_TRUE(doc.PropagateToAncestors("/a/b/c/", Delta(-40, -1)));
    EXPECT_EQ(TotalBytes(doc, "/a/b/c/"), 100u);  // the folder itself is never changed
    EXPECT_EQ(TotalBytes(doc, "/a/b/"), 60u);
    EXPECT_EQ(TotalBytes(doc, "/a/"), 60u);
    EXPECT_EQ(TotalBytes(doc, "/"), 60u);  // the root is an ancestor too
    EXPECT_EQ(doc.FindFolderStats("/a/")->total.Snapshot().files, 0u);

    StatisticsDocument gap;
    gap.SetFolderStats("/", WithBytes(100));
    gap.SetFolderStats("/x/y/", WithBytes(100));
    // "/x/" has no record, so the walk up from "/x/y/" ends at its first step. The root keeps its
    // 100 bytes although it has a record, because nothing beyond the gap is touched.
    EXPECT_FALSE(gap.PropagateToAncestors("/x/y/", Delta(5, 1)));
    EXPECT_EQ(TotalBytes(gap, "/"), 100u);
}

TEST(StatisticsDocumentTest, AddToFolderTotalsChangesOnlyTotal)
{
    StatisticsDocument doc;
    doc.SetFolderStats("/a/", WithBytes(10));
    FolderTotals d = Delta(5, 2);
    // The time goes in with the same call as the sums and has to reach the total as well.
    d.newest = FileTime::FromTicks(99);
    EXPECT_TRUE(doc.AddToFolderTotals("/a/", d));
    // A key without a record is answered with false.
    EXPECT_FALSE(doc.AddToFolderTotals("/b/", d));
    FolderStatsRef r = doc.FindFolderStats("/a/");
    EXPECT_EQ(r->total.Snapshot().bytes.Bits(), 15u);
    EXPECT_EQ(r->total.Snapshot().newest.Ticks(), 99u);
    // What the folder holds itself and how far its scan has come are not affected by a change to
    // the total.
    EXPECT_EQ(r->own.Snapshot(), FolderTotals{});
    EXPECT_EQ(r->state.load(), SCAN_RUNNING);
}

TEST(StatisticsDocumentTest, TableKeysAreExact)
{
    StatisticsDocument doc;
    doc.SetFolderStats("/Data/", WithBytes(1));
    EXPECT_TRUE(doc.FindFolderStats("/Data/"));
    // Keys are compared byte for byte, so letter case counts, and so does the final slash tested
    // next.
    EXPECT_FALSE(doc.FindFolderStats("/DATA/"));
    EXPECT_FALSE(doc.FindFolderStats("/Data"));
    EXPECT_TRUE(doc.RemoveFolderStats("/Data/"));
    // The second removal finds nothing and says so.
    EXPECT_FALSE(doc.RemoveFolderStats("/Data/"));
    EXPECT_EQ(doc.GetFolderCount(), 0u);
}

TEST(StatisticsDocumentTest, TableChangesMarkChartLayoutsStale)
{
    StatisticsDocument doc;
    const uint64_t before = doc.LayoutGeneration();
    doc.SetFolderStats("/a/", WithBytes(1));
    // Just a rise is required, not a step of one, so a change may raise the number more than once.
    EXPECT_GT(doc.LayoutGeneration(), before);
    const uint64_t set = doc.LayoutGeneration();
    doc.RemoveFolderStats("/a/");
    EXPECT_GT(doc.LayoutGeneration(), set);
}

TEST(StatisticsDocumentTest, RecordsTheTableLetsGoOfAreMarkedDetached)
{
    // Whoever keeps a record (the charts' rows) relies on this to know it still stands for its
    // key.
    StatisticsDocument doc;
    // The test holds its own references, so the records can still be asked after the table has
    // dropped them.
    FolderStatsRef first = WithBytes(1), kept = WithBytes(2), removed = WithBytes(3),
                   cleared = WithBytes(4);
    doc.SetFolderStats("/a/", first);
    doc.SetFolderStats("/a/", kept);
    EXPECT_TRUE(first->IsDetached()) << "replaced";
    // Storing the record that is already there replaces it by itself. Marking it detached as the
    // old one would make a record that is still in the table look stale.
    doc.SetFolderStats("/a/", kept);
    EXPECT_FALSE(kept->IsDetached()) << "stored again under its own key";
    doc.SetFolderStats("/b/", removed);
    doc.RemoveFolderStats("/b/");
    EXPECT_TRUE(removed->IsDetached()) << "removed";
    doc.SetFolderStats("/c/", cleared);
    EXPECT_FALSE(cleared->IsDetached());
    // Two records are left at this point, "/a/" and "/c/", and clearing must mark both, just as
    // removing them one by one would.
    doc.StopAndClear();
    EXPECT_TRUE(kept->IsDetached() && cleared->IsDetached()) << "cleared with the session";
}

TEST(StatisticsDocumentTest, ScansRunOneAfterAnotherAndEndDone)
{
    TempTree a, b;
    a.File("x/f", 10);
    b.File("y/f", 20);
    StatisticsDocument doc;
    WorkerHandle first = doc.StartScan(a.Key());
    // Started without waiting for the first: both handles are valid at once, and the scans
    // themselves take turns on the session's scan lock.
    WorkerHandle second = doc.StartScan(b.Key());
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    first.Wait();
    second.Wait();
    for (const auto& [key, bytes] : {std::pair{a.Key(), 10u}, std::pair{b.Key(), 20u}}) {
        FolderStatsRef r = doc.FindFolderStats(key);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->state.load(), SCAN_DONE);
        // The folder given to StartScan is marked as a scan root, which is what a later refresh of
        // everything starts from.
        EXPECT_EQ(r->isScanRoot.load(), 1u);
        EXPECT_EQ(r->total.Snapshot().bytes.Bits(), bytes);
    }
    // Each tree gives two records, its top folder and the one subfolder, so 2 + 2 = 4. Files get
    // no record of their own.
    EXPECT_EQ(doc.GetFolderCount(), 4u);
}

TEST(StatisticsDocumentTest, ScansAboveOrBelowAFolderAreThoseNotEndedOnItsBranch)
{
    TempTree tree;
    StatisticsDocument doc;
    const std::string root = tree.Key();
    {
        // The scan lock held: every scan waits, none has ended.
        std::lock_guard hold(doc.Session()->m_scanLock);
        // None of these folders exists on disk. StartScan still hands out a valid handle, and the
        // scans are told apart by their keys alone.
        for (const char* folder : {"a/", "a/b/", "a/b/c/", "ab/", "c/"})
            ASSERT_TRUE(doc.StartScan(root + folder).IsValid());
        struct Case {
            const char* folder;
            size_t scans;
        };
        // "a/" finds itself and the two scans below it, 3 in all. "a/x/" finds just the scan of
        // "a/" above it. "ab/" is not below "a/", because the slash is part of the compared key.
        // The empty name stands for the top folder, which has all 5 below it.
        for (const Case& c : {Case{"a/", 3}, Case{"a/b/", 3}, Case{"a/b/c/", 3}, Case{"a/x/", 1},
                              Case{"ab/", 1}, Case{"c/", 1}, Case{"", 5}, Case{"d/", 0}}) {
            SCOPED_TRACE(c.folder);
            EXPECT_EQ(doc.ScansAboveOrBelow(root + c.folder).size(), c.scans);
        }
    }
    // This has to come after the block: waiting with the scan lock still held would never end, as
    // the scans need that lock.
    for (const WorkerHandle& scan : doc.ScansAboveOrBelow(root)) scan.Wait();
    // Ended scans no longer count, even though the document that started them lives on.
    EXPECT_TRUE(doc.ScansAboveOrBelow(root).empty());
}

TEST(StatisticsDocumentTest, ScanKeepsTheClusterOptionsOfItsStart)
{
    TempTree tree;
    tree.File("f", 1);
    StatisticsDocument doc;
    // Turns the drive's own cluster size off, so that the target size decides the rounding.
    doc.m_useDriveClusterSize = 0;
    doc.m_targetClusterSize = 4096;
    // Declared outside the block, so that the handle is still there to wait on once the lock is
    // released.
    WorkerHandle scan;
    {
        // Hold the scan lock so that the scan waits while the options change.
        std::lock_guard hold(doc.Session()->m_scanLock);
        scan = doc.StartScan(tree.Key());
        doc.m_targetClusterSize = 1;
        doc.m_useDriveClusterSize = 1;
    }
    scan.Wait();
    // The single byte takes one whole cluster of 4096. Had the scan read the options when it got
    // the lock, the target of 4096 would already have been gone.
    EXPECT_EQ(doc.FindFolderStats(tree.Key())->total.Snapshot().allocated.Bits(), 4096u);
}

TEST(StatisticsDocumentTest, ZeroTargetClusterSizeScansWithoutRounding)
{
    TempTree tree;
    tree.File("f", 1234);
    StatisticsDocument doc;
    doc.m_useDriveClusterSize = 0;
    // There are no multiples of zero to round up to, so zero means no rounding, and the 1234 bytes
    // count as 1234 allocated.
    doc.m_targetClusterSize = 0;
    doc.StartScan(tree.Key()).Wait();
    EXPECT_EQ(doc.FindFolderStats(tree.Key())->total.Snapshot().allocated.Bits(), 1234u);
}

TEST(StatisticsDocumentTest, RescanOfAScanRootReplacesItsRecord)
{
    TempTree tree;
    tree.File("sub/f", 10);
    StatisticsDocument doc;
    doc.StartScan(tree.Key()).Wait();
    // These references keep the first scan's records alive after the table has replaced them, so
    // that old and new can be compared.
    FolderStatsRef old = doc.FindFolderStats(tree.Key());
    FolderStatsRef oldSub = doc.FindFolderStats(tree.Key() + "sub/");
    ASSERT_TRUE(oldSub);
    tree.File("sub/g", 5);
    // This gives no handle to wait on, so the loop below polls the table for up to 1000 times 10
    // ms, about ten seconds.
    doc.RecalcAll();
    FolderStatsRef now;
    for (int i = 0; i < 1000; ++i) {  // the rescan runs in the background
        now = doc.FindFolderStats(tree.Key());
        // Being done is not enough, because the old record is done too from the first scan. Only a
        // different record that is done shows that the rescan has ended.
        if (now != old && now->IsDone()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(now, old);
    EXPECT_TRUE(old->IsDetached());
    EXPECT_FALSE(now->IsDetached());
    EXPECT_TRUE(oldSub->IsDetached()) << "the subfolders get fresh records too";
    // The new total counts both files, 10 + 5, and is not added on top of the old one.
    EXPECT_EQ(now->total.Snapshot().bytes.Bits(), 15u);
    EXPECT_EQ(old->total.Snapshot().bytes.Bits(), 10u);  // still readable by whoever holds it
}

TEST(StatisticsDocumentTest, ResetWithoutWorkersOnlyEmptiesTheTable)
{
    StatisticsDocument doc;
    doc.SetFolderStats("/a/", WithBytes(1));
    doc.StopAndClear();
    // The flag is shared by the whole process. Left set, it would also stop scans started later by
    // other documents.
    EXPECT_EQ(g_stopScans.load(), 0u);
    EXPECT_EQ(doc.GetFolderCount(), 0u);
}

TEST(StatisticsDocumentTest, AfterANewSessionScansRunNormally)
{
    TempTree tree;
    tree.File("f", 3);
    StatisticsDocument doc;
    doc.StartScan(tree.Key()).Wait();
    // The reset happens with the ended worker of the first scan behind it, unlike in the test
    // above, where no scan was ever started.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetFolderCount(), 0u);
    EXPECT_EQ(g_stopScans.load(), 0u);
    doc.StartScan(tree.Key()).Wait();
    // 3 and not 6: the second scan starts from a fresh record and not from the total of the
    // session before.
    EXPECT_EQ(doc.FindFolderStats(tree.Key())->total.Snapshot().bytes.Bits(), 3u);
}

TEST(StatisticsDocumentTest, ADestroyedDocumentLeavesLaterScansRunning)
{
    TempTree tree;
    tree.File("f", 3);
    {
        StatisticsDocument doc;
        doc.StartScan(tree.Key()).Wait();
        // Destroyed with a worker registered: the reset stops and waits, as at program exit.
    }
    EXPECT_EQ(g_stopScans.load(), 0u) << "the flag mirrors a stop in progress only";
    // A second document shares nothing with the first but the process-wide state, so this scan
    // fails if the destructor leaves the flag set.
    StatisticsDocument next;
    next.StartScan(tree.Key()).Wait();
    ASSERT_NE(next.FindFolderStats(tree.Key()), nullptr);
    EXPECT_EQ(next.FindFolderStats(tree.Key())->total.Snapshot().bytes.Bits(), 3u);
    EXPECT_TRUE(next.FindFolderStats(tree.Key())->IsDone());
}

TEST(StatisticsDocumentTest, OptionsSurviveAReset)
{
    StatisticsDocument doc;
    doc.m_includeDotFolders = 1;
    doc.m_targetClusterSize = 2048;
    doc.OnNewDocument();
    EXPECT_EQ(doc.m_includeDotFolders, 1u);
    EXPECT_EQ(doc.m_targetClusterSize, 2048u);
    // A new document starts with another value than 2048, so the check above cannot pass merely
    // because the reset restored the defaults.
    EXPECT_EQ(StatisticsDocument().m_targetClusterSize, 0xFFFFFFFFu);
}

TEST(ScanThreadsTest, SpinningDisksGetOneThreadOthersTheProcessors)
{
    TempTree sys;
    // A count other than zero is used as asked. The calls below pass 0, which leaves the choice to
    // the kind of disk.
    EXPECT_EQ(ChooseScanThreads("/", 3), 3u);
    // A fake sysfs whose device for the temporary folder's file system is rotational.
    struct stat st {};
    ASSERT_EQ(stat(sys.Key().c_str(), &st), 0);
    // Sysfs lists block devices under dev/block by "major:minor", each a link to the folder of the
    // device.
    const std::string id = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // The partition has no queue folder of its own. The flag belongs to the whole disk one level
    // up, so the search has to go on from the partition to its parent.
    sys.Folder("devices/disk0/part1");
    sys.File("devices/disk0/queue/rotational", 0);
    {
        std::FILE* f = std::fopen(sys.Path("devices/disk0/queue/rotational").c_str(), "w");
        std::fputs("1\n", f);
        std::fclose(f);
    }
    sys.Symlink("dev/block/" + id, sys.Path("devices/disk0/part1"));
    // The last argument takes the place of the system's sysfs folder. A spinning disk gets one
    // thread, since several would make its head jump between places.
    EXPECT_EQ(ChooseScanThreads(sys.Key(), 0, sys.Path("")), 1u);
    const unsigned processors = UsableProcessors();
    // This sysfs folder does not exist. A disk that nothing is known about counts as one that does
    // not spin.
    EXPECT_EQ(ChooseScanThreads(sys.Key(), 0, sys.Path("nothing")), processors);
    // A paravirtual disk's flag says nothing about the storage behind it.
    sys.Remove("dev");
    sys.Folder("devices/virtio1/vda/queue");
    sys.Remove("devices/disk0");
    {
        // The flag reads 1 here too, so the different answer can only come from where the device
        // sits, below virtio1.
        std::FILE* f = std::fopen(sys.Path("devices/virtio1/vda/queue/rotational").c_str(), "w");
        std::fputs("1\n", f);
        std::fclose(f);
    }
    sys.Symlink("dev/block/" + id, sys.Path("devices/virtio1/vda"));
    EXPECT_EQ(ChooseScanThreads(sys.Key(), 0, sys.Path("")), processors);
}

// Records placed by name under their parent are found by their whole path, and one stored
// by whole path and one stored by name under the same path are the same entry.
TEST(FolderStatsTableTest, ChildrenStoredByNameAreFoundByTheirPath)
{
    FolderStatsTable table;
    auto root = MakeRecord({});
    table.Set("/", root);
    auto usr = MakeRecord({});
    // SetChild takes the bare name without slashes. The path "/usr/" comes from the parent's path,
    // the name and a final slash.
    table.SetChild(root, "usr", usr);
    auto odd = MakeRecord({});
    // A tab, a space and a byte that is not valid UTF-8: names are plain bytes and must come back
    // unchanged.
    table.SetChild(usr, "tab\there \xff", odd);
    EXPECT_EQ(table.Find("/usr/"), usr);
    EXPECT_EQ(table.Find("/usr/tab\there \xff/"), odd);
    EXPECT_EQ(odd->Path(), "/usr/tab\there \xff/");
    EXPECT_EQ(odd->Name(), "tab\there \xff");
    EXPECT_EQ(odd->Parent(), usr);
    // Each of these is close to a stored key but differs in a slash, in its level or by being
    // empty, and must not be tidied up into a match.
    for (const char* missing : {"/usr", "usr/", "/usr/tab\there \xff", "/usr/usr/", "//usr/", ""})
        EXPECT_FALSE(table.Find(missing)) << missing;

    // A refresh stores a new record by whole path; a scan below it stores by name again.
    auto fresh = MakeRecord({});
    table.Set("/usr/", fresh);
    EXPECT_TRUE(usr->IsDetached());
    EXPECT_EQ(table.Find("/usr/"), fresh);
    auto again = MakeRecord({});
    // This works in the other direction as well: a record placed by name replaces the one stored
    // by whole path.
    table.SetChild(root, "usr", again);
    EXPECT_TRUE(fresh->IsDetached());
    EXPECT_EQ(table.Find("/usr/"), again);
    // The root, "/usr/" and the oddly named child. Replacing "/usr/" twice has added no entries.
    EXPECT_EQ(table.Count(), 3u);

    // A child outlives its parent's entry with its path whole.
    EXPECT_TRUE(table.Remove("/usr/"));
    EXPECT_EQ(table.Find("/usr/tab\there \xff/")->Path(), "/usr/tab\there \xff/");
    // Storing null under a key that has no record adds nothing, so the root and the oddly named
    // child remain.
    table.Set("/usr/x/", nullptr);
    EXPECT_EQ(table.Count(), 2u);
}

// A child looked up through its parent's record finds what its whole path finds, however the
// records were placed: by name under the parent, by whole path, under a replaced parent.
TEST(FolderStatsTableTest, ChildrenFoundThroughTheParentAreThoseOfTheirPath)
{
    FolderStatsTable table;
    auto root = MakeRecord({});
    table.Set("/", root);
    auto usr = MakeRecord({});
    table.SetChild(root, "usr", usr);
    auto lib = MakeRecord({});
    table.SetChild(usr, "lib", lib);
    auto odd = MakeRecord({});
    table.SetChild(usr, "tab\there \xff", odd);
    auto whole = MakeRecord({});
    table.Set("/usr/share/", whole);  // a scan root below a scanned folder
    auto deep = MakeRecord({});
    // Placed under the first record of "/usr/lib/", which is replaced next. A look-up from the new
    // record must still find it, so comparing parent records alone would not be enough.
    table.SetChild(lib, "x", deep);
    // The parent refreshed by whole path: its old children stay, placed under the old record.
    auto freshLib = MakeRecord({});
    table.Set("/usr/lib/", freshLib);
    auto otherUsr = MakeRecord({});
    table.Set("/srv/usr/", otherUsr);  // the same names on another path

    struct Case {
        const char* row;
        FolderStatsRef parent;
        std::string name;
        FolderStatsRef expected;
    };
    const Case cases[] = {
        {"placed under the parent", usr, "lib", freshLib},
        {"odd bytes in the name", usr, "tab\there \xff", odd},
        {"stored by whole path", usr, "share", whole},
        {"under a replaced parent", freshLib, "x", deep},
        {"no such child", usr, "bin", nullptr},
        {"a name of another level", root, "lib", nullptr},
        {"the same name elsewhere", otherUsr, "lib", nullptr},
        {"from the top", root, "usr", usr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.FindChild(*c.parent, c.name), c.expected) << c.row;
        // The same question asked by whole path must give the same record, or null for both.
        EXPECT_EQ(table.Find(c.parent->Path() + c.name + "/"), c.expected) << c.row;
    }
}

// Many children at once, on several threads, while a scan goes on storing: each is found as
// one look-up by path finds it.
TEST(FolderStatsTableTest, ManyChildrenFoundTogetherAreThoseFoundOneByOne)
{
    FolderStatsTable table;
    auto root = MakeRecord({});
    table.Set("/r/", root);
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back("n" + std::to_string(i));
    for (size_t i = 0; i < names.size(); i += 2) table.SetChild(root, names[i], MakeRecord({}));
    // The views point into `names`, which must therefore stay unchanged while the threads read it.
    const auto nameOf = [&names](size_t i) { return std::string_view(names[i]); };
    std::thread writer([&] {
        for (size_t i = 1; i < names.size(); i += 2) table.SetChild(root, names[i], MakeRecord({}));
    });
    std::vector<FolderStatsRef> found;
    // The writer is still storing the odd names, so those may or may not be found in this round.
    // The even ones were there before, and only they are checked below.
    table.FindChildren(*root, names.size(), nameOf, found, 4);
    // Joined before the first ASSERT, because leaving the test with a thread still joinable would
    // end the program.
    writer.join();
    ASSERT_EQ(found.size(), names.size());
    for (size_t i = 0; i < names.size(); i += 2) EXPECT_EQ(found[i], table.Find("/r/" + names[i] + "/"));
    // Nothing is stored any more, so every name is checked now. `found` still holds the previous
    // results and must be overwritten in full.
    for (unsigned threads : {1u, 3u, 64u}) {
        table.FindChildren(*root, names.size(), nameOf, found, threads);
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(found[i], table.Find("/r/" + names[i] + "/")) << threads << " threads";
    }
}

TEST(FolderStatsTableTest, ALongChainIsFreedWithoutOneCallPerLevel)
{
    // Freed recursively, a chain this long would overflow the stack.
    FolderStatsTable table;
    FolderStatsRef parent = MakeRecord({});
    table.Set("/deep/", parent);
    for (int i = 0; i < 200000; ++i) {
        auto child = MakeRecord({});
        table.SetChild(parent, "d", child);
        // From here on the test holds only the newest record, one level deeper with each round.
        parent = std::move(child);
    }
    // The 200000 children and the record at the top.
    EXPECT_EQ(table.Count(), 200001u);
    table.Clear();
    // The deepest record is still held here after Clear, so whatever it keeps alive of its chain
    // is freed only by this line.
    parent.reset();
}

}  // namespace
