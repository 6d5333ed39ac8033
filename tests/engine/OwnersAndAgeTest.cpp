// SPDX-License-Identifier: GPL-3.0-or-later

// Owner totals and old bytes of a scan against a model that walks the fixture by itself.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "engine/FileSummaryStore.h"
#include "engine/StatisticsDocument.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

// Compares each folder's owner totals and old bytes, as a scan stores them, with sums from a
// separate recursive lstat walk. ModelOwners and ModelOldBytes walk the disk afresh at each call,
// so what they expect follows whatever a test has just done to the tree; the disk must therefore
// be changed before the comparison. Both sides round to the same cluster size and date files
// against the same fixed time, which Options hands to the scan. The tests cover a fresh scan,
// rescans of subfolders with the ancestors corrected by the difference, and files taken out of the
// totals without a rescan.
constexpr uint32_t kCluster = 512;
// The scan's time: files are dated against it.
constexpr time_t kNow = 1'800'000'000;
constexpr time_t kDay = 86400;

// One set of sums is filled by a whole walk: each level of the recursion adds to it through the
// same reference.
struct ModelSums {
    std::map<std::string, TypeTotals> owners;  // by OwnerKey
    uint64_t oldBytes = 0;
};

// Every file at or below `path` (a folder ending with "/"), by lstat alone.
void Model(const std::string& path, ModelSums& sums)
{
    DIR* dir = opendir(path.c_str());
    // A fatal assertion returns from this level only, so the walk above carries on with incomplete
    // sums; the test still counts as failed.
    ASSERT_NE(dir, nullptr) << path;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        ASSERT_EQ(lstat((path + name).c_str(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            Model(path + name + "/", sums);
            continue;
        }
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        const std::string key = OwnerKey(st.st_uid, st.st_gid);
        // The first file of an owner creates the entry with its key; later files get the existing
        // entry back.
        TypeTotals& t = sums.owners.try_emplace(key, TypeTotals{key}).first->second;
        // Rounded up to whole clusters: 1000 bytes give (1000 + 511) / 512 = 1 + 1 spare part, so
        // 2 clusters or 1024 bytes, and an empty file gives 0.
        t.Add(1, size, (size + kCluster - 1) / kCluster * kCluster);
        // Strictly older than 365 days: the file of 366 days counts, the one of 364 does not, and
        // one of exactly 365 days would not either.
        if (st.st_mtim.tv_sec < kNow - 365 * kDay) sums.oldBytes += size;
    }
    closedir(dir);
}

std::vector<TypeTotals> ModelOwners(const std::string& path)
{
    ModelSums sums;
    Model(path, sums);
    std::vector<TypeTotals> owners;
    for (auto& [key, t] : sums.owners) owners.push_back(t);
    // The map yields owners in key order. The engine's own ranking puts them in the order its
    // lists have, since the tests compare the vectors element by element.
    RankAndBoundTypes(owners);
    return owners;
}

uint64_t ModelOldBytes(const std::string& path)
{
    ModelSums sums;
    Model(path, sums);
    return sums.oldBytes;
}

ScanOptions Options(unsigned threads)
{
    ScanOptions options;
    options.threads = threads;
    // A fixed time keeps the ages in the fixture exact whatever the clock says when the test runs.
    options.now = FileTime::FromTicks(TicksFromTimespec(kNow, 0));
    return options;
}

// A tree of three owners (root, nobody and a number no user has) and of files a few days, a
// year less a day, a year and a day, and ten years old.
class OwnersAndAgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here also keeps the test body from running, so no test sees a half-built tree.
        if (geteuid() != 0) GTEST_SKIP() << "owners are set with chown, which needs root";
        struct FileSpec {
            const char* path;
            uint64_t size;
            uid_t uid;
            gid_t gid;
            time_t age;  // days
        };
        // The files of 366 days and more are the old ones: 79000 bytes in mine/, 13145 in shared/
        // and 92145 in the whole tree. Both mine/ and shared/ also hold young files, so a scan
        // that counted everything would fail.
        const std::vector<FileSpec> files = {
            {"top.txt", 1000, 0, 0, 2},
            {"mine/a.bin", 70000, 4242, 4242, 3650},
            {"mine/b.bin", 3000, 4242, 100, 364},
            {"mine/deep/c.log", 9000, 4242, 4242, 366},
            {"shared/x.dat", 12345, 65534, 65534, 400},
            {"shared/y.dat", 600, 0, 0, 1},
            {"shared/z.dat", 4096, 4242, 4242, 10},
            {"shared/inner/w.dat", 800, 65534, 65534, 2000},
            {"shared/inner/v.dat", 80, 0, 0, 30},
        };
        for (const FileSpec& f : files) {
            tree.File(f.path, f.size);
            ASSERT_EQ(lchown(tree.Path(f.path).c_str(), f.uid, f.gid), 0);
            // The time is set after the file is written, because writing stamps it with the real
            // clock.
            tree.SetTime(f.path, kNow - f.age * kDay);
        }
    }

    TempTree tree;
};

// Relative to the fixture's root, which is the empty entry. The others end with "/", as Model
// appends names directly to the path. A folder added to the fixture is compared only once it is
// listed here.
const std::vector<std::string> kFolders = {"", "mine/", "mine/deep/", "shared/", "shared/inner/"};

TEST_F(OwnersAndAgeTest, OwnerTotalsAndOldBytesOfEveryFolderEqualTheModel)
{
    for (unsigned threads : {1u, 4u}) {
        // A new session for each thread count, so that records of the first run cannot stand in
        // for missing ones in the second.
        auto session = NewSession();
        ScanAsRoot(*session, tree.Key(), kCluster, Options(threads));
        for (const std::string& folder : kFolders) {
            const FolderTypes owners = session->m_fileSummaries.OwnersOf(tree.Path(folder));
            EXPECT_EQ(owners.scope, tree.Path(folder));
            EXPECT_EQ(owners.types, ModelOwners(tree.Path(folder)))
                << folder << " with " << threads;
            const FolderStatsRef record = session->m_folderStats.Find(tree.Path(folder));
            ASSERT_TRUE(record) << folder;
            EXPECT_EQ(record->total.Snapshot().oldBytes.Bits(), ModelOldBytes(tree.Path(folder)))
                << folder;
        }
    }
}

TEST_F(OwnersAndAgeTest, AfterASubfolderRescanTheDeepestScanCounts)
{
    StatisticsDocument document;
    document.OnNewDocument();
    auto session = document.Session();
    ScanAsRoot(*session, tree.Key(), kCluster, Options(2));
    struct Step {
        const char* rescan;
        std::function<void()> change;
    };
    // The second step rescans a folder inside the one the first step rescanned, so shared/inner/
    // has then been covered by three scans and the latest must win. The last step makes an old
    // file young, which takes 9000 old bytes from mine/deep/ and the folders above it.
    const std::vector<Step> steps = {
        {"shared/",
         [&] {
             ASSERT_EQ(lchown(tree.Path("shared/y.dat").c_str(), 4242, 4242), 0);
             tree.Remove("shared/x.dat");
         }},
        {"shared/inner/",
         [&] {
             tree.File("shared/inner/u.dat", 5555);
             ASSERT_EQ(lchown(tree.Path("shared/inner/u.dat").c_str(), 65534, 0), 0);
             tree.SetTime("shared/inner/u.dat", kNow - 900 * kDay);
         }},
        {"mine/deep/", [&] { tree.SetTime("mine/deep/c.log", kNow - 5 * kDay); }},
    };
    for (const Step& step : steps) {
        step.change();
        const std::string key = tree.Path(step.rescan);
        // Taken before the rescan, which replaces the totals under this key. The scan covers only
        // the subtree, so the folders above learn of the change through the difference between the
        // two snapshots.
        const FolderTotals before = session->m_folderStats.Find(key)->total.Snapshot();
        ScanAsRoot(*session, key, kCluster, Options(1));
        const FolderTotals after = session->m_folderStats.Find(key)->total.Snapshot();
        document.PropagateToAncestors(key, ChangeBetween(before, after));
        for (const std::string& folder : kFolders) {
            EXPECT_EQ(session->m_fileSummaries.OwnersOf(tree.Path(folder)).types,
                      ModelOwners(tree.Path(folder)))
                << step.rescan << " then " << folder;
            EXPECT_EQ(
                session->m_folderStats.Find(tree.Path(folder))->total.Snapshot().oldBytes.Bits(),
                ModelOldBytes(tree.Path(folder)))
                << step.rescan << " then " << folder;
        }
    }
    // A file moved to the trash leaves the old bytes it was among.
    ASSERT_TRUE(document.RemoveFileFromTotals(tree.Path("mine/a.bin"), 70000, 70144, true));
    // The totals were corrected from the sizes passed in, 70144 being 137 clusters of 512; the
    // file now goes from the disk too, so that the model agrees. With c.log made young before,
    // mine/ has no old bytes left.
    tree.Remove("mine/a.bin");
    for (const std::string& folder : kFolders)
        EXPECT_EQ(session->m_folderStats.Find(tree.Path(folder))->total.Snapshot().oldBytes.Bits(),
                  ModelOldBytes(tree.Path(folder)))
            << folder;
}

// A kept file moved to the trash leaves its owner's totals, in a folder of one owner or of
// several, wherever the scans count it.
TEST_F(OwnersAndAgeTest, AFileMovedToTheTrashLeavesItsOwnersTotals)
{
    auto session = NewSession();
    ScanAsRoot(*session, tree.Key(), kCluster, Options(2));
    // A second scan below the first: files in shared/ are now covered by both, while
    // mine/deep/c.log and top.txt are known from the root's scan alone.
    ScanAsRoot(*session, tree.Path("shared/"), kCluster, Options(1));
    // The sizes must equal those in the fixture, because RemoveFile is told them and the model
    // reads them from the disk.
    const struct {
        const char* path;
        uint64_t size;
    } removed[] = {{"shared/x.dat", 12345},
                   {"shared/inner/v.dat", 80},
                   {"mine/deep/c.log", 9000},
                   {"top.txt", 1000}};
    for (const auto& r : removed) {
        const uint64_t allocated = (r.size + kCluster - 1) / kCluster * kCluster;
        ASSERT_TRUE(session->m_fileSummaries.RemoveFile(tree.Path(r.path), r.size, allocated));
        tree.Remove(r.path);
        // Once c.log is gone, mine/deep/ is empty and the model's list has no owners, so a
        // leftover entry with zero files would fail here.
        for (const std::string& folder : kFolders)
            EXPECT_EQ(session->m_fileSummaries.OwnersOf(tree.Path(folder)).types,
                      ModelOwners(tree.Path(folder)))
                << r.path << " then " << folder;
    }
}

}  // namespace
