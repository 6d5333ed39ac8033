// SPDX-License-Identifier: GPL-3.0-or-later

// What an ncdu JSON export becomes in the statistics table: the records a scan would make.

#include "interchange/NcduImport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/FileTime.h"
#include "tests/support/ScanFixtures.h"

namespace {

// Feeds `text` to ImportNcdu as a source read in pieces. `at` lives outside the lambda, so each
// call carries on where the last one stopped; once it reaches text.size() the minimum is 0, and
// that return ends the data.
NcduImportResult Import(const std::string& text, ScanSession& session,
                        const NcduImportOptions& options = {})
{
    size_t at = 0;
    auto read = [&](char* buffer, size_t capacity) -> long {
        const size_t n = std::min(capacity, text.size() - at);
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return static_cast<long>(n);
    };
    return ImportNcdu(read, session, options);
}

// Turns an mtime in whole seconds into ticks, so that the expected records can quote the seconds
// written in the JSON.
uint64_t T(int64_t seconds) { return TicksFromTimespec(seconds, 0); }

// ncdu's own way: every name of a linked inode carries ino, hlnkc and nlink; folders carry the
// size of their directory inode.
const char* const kNcduExport = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1700000000},
[{"name":"/srv/r/","asize":4096,"dsize":4096,"dev":1,"mtime":100},
 {"name":"a","asize":10,"dsize":4096,"mtime":300},
 {"name":"link1","asize":100,"dsize":4096,"ino":9,"hlnkc":true,"nlink":2,"mtime":50},
 {"name":"sym","asize":5,"notreg":true,"mtime":10},
 {"name":"gone","asize":77,"read_error":true},
 {"name":"skip.iso","asize":1000,"excluded":"pattern"},
 [{"name":"sub","asize":4096,"dsize":4096,"mtime":200},
  {"name":"link2","asize":100,"dsize":4096,"ino":9,"hlnkc":true,"nlink":2,"mtime":50},
  {"name":"sparse","asize":1048576,"dsize":8192,"mtime":150}],
 [{"name":"locked","asize":4096,"dsize":4096,"read_error":true,"mtime":120}],
 [{"name":".cache","mtime":900},{"name":"c","asize":500,"dsize":4096}],
 [{"name":"mnt","dev":2,"excluded":"othfs"},{"name":"inside","asize":1}],
 [{"name":"empty","mtime":110}]
]])";

TEST(NcduImportTest, EveryFolderGetsTheRecordAScanWouldMake)
{
    auto session = NewSession();
    const NcduImportResult result = Import(kNcduExport, *session);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.summary.rootKey, "/srv/r/");
    EXPECT_EQ(result.summary.header.timestamp, 1700000000);
    // Both gone and locked carry read_error, yet just one of the two adds to this count.
    EXPECT_EQ(result.summary.unreadable, 1u);
    EXPECT_EQ(result.summary.excluded, 2u);  // the pattern and the mount point

    // Worked for the root: a, link1 and sym give 10 + 100 + 5 = 115 bytes of its own, and 4096 +
    // 4096 = 8192 allocated, as sym has no dsize. With sub's 100 + 1048576 the total is 1048791
    // bytes in 5 files. The newest time stays at 300, from a, so the 900 of .cache must not reach
    // it. sub takes 200 from its own mtime, which is later than that of either file in it.
    const auto table = SnapshotTable(session->m_folderStats);
    // Files: a, link1, sym (gone could not be read, skip.iso is excluded; folder sizes count
    // as nothing); .cache is skipped as a scan skips it, mnt is another file system.
    const std::map<std::string, Snapshot> expected = {
        {"/srv/r/",
         {Totals(10 + 100 + 5 + 100 + 1048576, 4096 + 4096 + 4096 + 8192, 5, T(300)),
          Totals(115, 8192, 3, T(300)), SCAN_DONE}},
        {"/srv/r/sub/", {Totals(1048676, 12288, 2, T(200)), Totals(1048676, 12288, 2, T(200)),
                         SCAN_DONE}},
        {"/srv/r/locked/", {Totals(0, 0, 0, T(120)), Totals(0, 0, 0, T(120)), SCAN_DONE}},
        {"/srv/r/empty/", {Totals(0, 0, 0, T(110)), Totals(0, 0, 0, T(110)), SCAN_DONE}},
    };
    // Compared before the loop, which visits the expected keys alone and would not notice an extra
    // record, such as one for .cache or mnt.
    ASSERT_EQ(table.size(), expected.size());
    for (const auto& [key, snap] : expected) {
        ASSERT_TRUE(table.count(key)) << key;
        EXPECT_EQ(table.at(key).total, snap.total) << key;
        EXPECT_EQ(table.at(key).own, snap.own) << key;
        EXPECT_EQ(table.at(key).state, snap.state) << key;
    }
    EXPECT_EQ(session->m_folderStats.Find("/srv/r/")->isScanRoot.load(), 1u);
    EXPECT_EQ(FindInconsistentFolder(table), "");
}

TEST(NcduImportTest, OptionsChooseDotFoldersLinksAndClusters)
{
    struct Case {
        const char* name;
        NcduImportOptions options;
        int64_t bytes, allocated;
        uint32_t files;
        size_t folders;
    };
    // The options are filled by position: dot folders, links once, cluster size. With none of them
    // set the export gives 1048791 bytes, 20480 allocated, 5 files and 4 folders. Links once drops
    // link2, so 100 bytes and 4096 allocated go. Clusters of 1024 round each asize up: the four
    // small files take one each and sparse takes 1048576 / 1024 = 1024, its dsize of 8192 being
    // ignored.
    const Case cases[] = {
        {"dot folders counted", {true, false, {}}, 1048791 + 500, 20480 + 4096, 6, 5},
        {"links once", {false, true, {}}, 1048691, 16384, 4, 4},
        {"clusters of 1024 from asize", {false, false, 1024}, 1048791, 1024 * (1 + 1 + 1 + 1 + 1024),
         5, 4},
    };
    for (const Case& c : cases) {
        auto session = NewSession();
        ASSERT_TRUE(Import(kNcduExport, *session, c.options).ok) << c.name;
        const FolderTotals total = session->m_folderStats.Find("/srv/r/")->total.Snapshot();
        EXPECT_EQ(total.bytes.Signed(), c.bytes) << c.name;
        EXPECT_EQ(total.allocated.Signed(), c.allocated) << c.name;
        EXPECT_EQ(total.files, c.files) << c.name;
        EXPECT_EQ(session->m_folderStats.Count(), c.folders) << c.name;
    }
}

// Some gdu versions give each folder the total of everything below it, and an item count; only
// the names after an inode's first carry hlnkc (the first has no inode at all).
TEST(NcduImportTest, GduFolderTotalsAndLinkMarksAreNotCountedTwice)
{
    // The three files add up to 100 + 100 + 1000 = 1200 bytes. The 1300 on /g and the 1200 on d
    // are already totals, so they must add nothing.
    const char* const gdu = R"([1,2,{"progname":"gdu","progver":"5.0","timestamp":1},
[{"name":"/g","asize":1300,"dsize":12288,"items":4,"mtime":1},
 {"name":"first","asize":100,"dsize":4096},
 [{"name":"d","asize":1200,"dsize":8192,"items":2},
  {"name":"again","asize":100,"dsize":4096,"ino":5,"hlnkc":true},
  {"name":"big","asize":1000,"dsize":4096}]
]])";
    for (bool once : {false, true}) {
        auto session = NewSession();
        NcduImportOptions options;
        options.countLinksOnce = once;
        const NcduImportResult result = Import(gdu, *session, options);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.summary.totalFolders, 2u);
        const FolderTotals total = session->m_folderStats.Find("/g/")->total.Snapshot();
        // Counting links once drops `again`, though no earlier entry names inode 5. That leaves
        // 1100 bytes in 2 files, and d keeps the 1000 of big.
        EXPECT_EQ(total.bytes.Signed(), once ? 1100 : 1200);
        EXPECT_EQ(total.files, once ? 2u : 3u);
        EXPECT_EQ(session->m_folderStats.Find("/g/d/")->total.Snapshot().bytes.Signed(),
                  once ? 1000 : 1100);
    }
}

TEST(NcduImportTest, TopNamesBecomeKeys)
{
    // A non-empty name gets a leading and one closing slash, doubled slashes collapse, and `.` and
    // `b/..` drop out. An empty name stays empty instead of turning into the root.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},          {"/srv/data", "/srv/data/"}, {"/srv//data/", "/srv/data/"},
        {"/a/./b/../c", "/a/c/"}, {"relative/x", "/relative/x/"}, {"", ""},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(NcduRootKey(name), key) << name;
}

TEST(NcduImportTest, DuplicateFolderNamesAreRefused)
{
    auto session = NewSession();
    // Both folders would claim the key /r/x/, so the second one ends the import with an error.
    const NcduImportResult result =
        Import(R"([1,2,{},[{"name":"/r"},[{"name":"x"}],[{"name":"x"}]]])", *session);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("a second folder named \"x\""), std::string::npos)
        << result.message;
}

// Sizes that sum past the largest one saturate (kestova-scan writes them with a "+"), in a
// folder's own files and in the sum of its subfolders.
TEST(NcduImportTest, HugeSumsSaturate)
{
    auto session = NewSession();
    const std::string huge =
        R"({"name":"f","asize":9223372036854775807,"dsize":9223372036854775807})";
    ASSERT_TRUE(Import("[1,2,{},[{\"name\":\"/r\"}," + huge + "," + huge + "," +
                           R"([{"name":"s"},)" + huge + "]]]",
                       *session)
                    .ok);
    const FolderTotals root = session->m_folderStats.Find("/r/")->total.Snapshot();
    EXPECT_TRUE(root.bytes.IsSaturated()) << root.bytes.Signed();
    EXPECT_TRUE(root.allocated.IsSaturated()) << root.allocated.Signed();
    EXPECT_EQ(root.files, 3u);
}

}  // namespace
