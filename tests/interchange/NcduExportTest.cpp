// SPDX-License-Identifier: GPL-3.0-or-later

// The ncdu export: its text, and what reading it back gives against a scan of the same tree.

#include "interchange/NcduExport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "interchange/NcduImport.h"
#include "interchange/NcduWriter.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

TEST(NcduExportTest, NamesAreEscapedAsNcduDoesAndKeepTheirBytes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\", R"("q\"b\\")"},
        {"tab\tnl\ncr\r", R"("tab\tnl\ncr\r")"},
        {std::string("nul\0x\x01\x1f", 7), R"("nul\u0000x\u0001\u001f")"},
        {"del\x7f slash/ utf-8 caf\xc3\xa9", "\"del\x7f slash/ utf-8 caf\xc3\xa9\""},
        {"invalid \xff\xfe", "\"invalid \xff\xfe\""},
    };
    for (const auto& [name, json] : cases) {
        std::string out;
        AppendNcduString(out, name);
        EXPECT_EQ(out, json);
    }
}

std::string Export(const std::string& key, unsigned threads, NcduExportResult* result = nullptr)
{
    std::ostringstream out;
    NcduExportOptions options{"test", "host"};
    options.threads = threads;
    const NcduExportResult r = ExportNcdu(key, out, options);
    EXPECT_TRUE(r.ok) << r.error;
    if (result) *result = r;
    return out.str();
}

std::map<std::string, Snapshot> Imported(const std::string& text, const NcduImportOptions& options)
{
    auto session = NewSession();
    size_t at = 0;
    auto read = [&](char* buffer, size_t capacity) -> long {
        const size_t n = std::min(capacity, text.size() - at);
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return static_cast<long>(n);
    };
    const NcduImportResult result = ImportNcdu(read, *session, options);
    EXPECT_TRUE(result.ok) << result.message;
    return SnapshotTable(session->m_folderStats);
}

// The export keeps whole seconds.
FolderTotals ToSeconds(FolderTotals t)
{
    t.newest = FileTime::FromTicks(t.newest.Ticks() / 10000000 * 10000000);
    return t;
}

// Everything after the metadata line, which holds the time of the export.
std::string Body(const std::string& text) { return text.substr(text.find('\n')); }

// Links, a sparse file, odd names, a chain deeper than the walk keeps open, and a folder whose
// files pass the text a folder holds back (so that its listing streams, or is finished by the
// writer in the parallel walk).
void MakeTree(TempTree& tree)
{
    tree.DenseFile("a/dense", 10000);
    tree.File("a/sparse", 50 << 20);
    tree.DenseFile("a/tab\tand\nline \"q\" \\ \xff", 3);
    tree.Symlink("a/link", "dense");
    tree.HardLink("a/dense", "b/dense-too");
    tree.DenseFile(".dot/f", 7);
    std::string chain = "deep";
    for (int i = 0; i < 100; ++i) chain += "/" + std::to_string(i);
    tree.DenseFile(chain + "/bottom", 5);
    tree.DenseFile("deep/0/side", 6);  // met after coming back up the chain
    const std::string longName(200, 'n');
    for (int i = 0; i < 20000; ++i) tree.File("wide/" + longName + std::to_string(i), 0);
    tree.DenseFile("wide/sub/after", 8);
}

TEST(NcduExportTest, ReadBackItGivesTheScansRecordsWithAnyNumberOfThreads)
{
    TempTree tree;
    MakeTree(tree);
    const std::string single = Export(tree.Key(), 1);
    for (bool dotFolders : {false, true}) {
        ScanOptions scan;
        scan.actualAllocation = true;
        scan.includeDotFolders = dotFolders;
        auto session = NewSession();
        ScanAsRoot(*session, tree.Key(), 4096, scan);
        const auto scanned = SnapshotTable(session->m_folderStats);
        NcduImportOptions import;
        import.includeDotFolders = dotFolders;
        const auto read = Imported(single, import);
        ASSERT_EQ(read.size(), scanned.size());
        for (const auto& [key, snap] : scanned) {
            ASSERT_TRUE(read.count(key)) << key;
            EXPECT_EQ(read.at(key).total, ToSeconds(snap.total)) << key;
            EXPECT_EQ(read.at(key).own, ToSeconds(snap.own)) << key;
        }
    }
    for (unsigned threads : {2u, 8u}) {
        NcduExportResult result;
        EXPECT_EQ(Body(Export(tree.Key(), threads, &result)), Body(single)) << threads;
        EXPECT_EQ(result.files, 20000u + 9u);
        EXPECT_EQ(result.folders, 1u + 3u + 101u + 2u);
    }
}

// A stream that refuses every write, as a full disk would.
class FullDisk : public std::streambuf {
    int overflow(int) override { return EOF; }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(NcduExportTest, AFailedWriteIsAnErrorNotASuccess)
{
    TempTree tree;
    for (int i = 0; i < 5000; ++i) tree.File("f" + std::to_string(i) + std::string(200, 'x'), 1);
    for (unsigned threads : {1u, 4u}) {
        FullDisk full;
        std::ostream out(&full);
        NcduExportOptions options;
        options.threads = threads;
        const NcduExportResult result = ExportNcdu(tree.Key(), out, options);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("cannot write the output"), std::string::npos) << result.error;
    }
}

}  // namespace
