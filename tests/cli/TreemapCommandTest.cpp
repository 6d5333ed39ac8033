// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-scan --treemap: the SVG read back by python3's XML parser (a real client), its tiles
// checked by tests/cli/treemap-check.py, for a scan, an import and a stored snapshot.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/InProcessScan.h"
#include "tests/support/Shell.h"
#include "tests/support/TempTree.h"

namespace {

// The checker's report, its standard error with it.
ShellRun CheckSvg(const std::string& file)
{
    // Grouped, so that Shell's own redirection of standard error comes after this one.
    return Shell("{ python3 " + Quote(KESTOVA_TREEMAP_CHECK) + " " + Quote(file) + " 2>&1; }");
}

class TreemapCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tree.Folder("scan");
        m_tree.File("scan/top.txt", 3000);
        m_tree.Folder("scan/a & <b> \"q\"");
        m_tree.DenseFile("scan/a & <b> \"q\"/photo.jpg", 900000);
        m_tree.Folder(
            "scan/bad\xFF"
            "name");
        m_tree.DenseFile(
            "scan/bad\xFF"
            "name/x.bin",
            450000);
        // Many small folders, to be gathered beside a large file (written: sparse files take
        // no room), and a few folders with folders inside.
        m_tree.DenseFile("scan/disk.img", 30 << 20);
        m_tree.Folder("scan/many");
        for (int i = 0; i < 300; ++i) {
            const std::string folder = "scan/many/f" + std::to_string(i);
            m_tree.Folder(folder);
            m_tree.File(folder + "/d", 100 + 37 * i);
        }
        for (int i = 0; i < 6; ++i) {
            const std::string folder = "scan/big" + std::to_string(i);
            m_tree.Folder(folder);
            m_tree.Folder(folder + "/inner");
            m_tree.DenseFile(folder + "/inner/v.mp4", 200000 * (i + 1));
            m_tree.DenseFile(folder + "/w.txt", 50000);
        }
    }

    std::string Svg() const { return m_tree / "map.svg"; }

    TempTree m_tree;
};

}  // namespace

TEST_F(TreemapCommandTest, AScanImportAndSnapshotMapAsCheckedSvg)
{
    const std::string db = m_tree / "snapshots.sqlite";
    const std::string json = m_tree / "scan.json";
    ASSERT_EQ(Scan({"--ncdu", "-o", json, m_tree / "scan"}).status, 0);
    ASSERT_EQ(Scan({"--save", "--db", db, "-o", m_tree / "rows.txt", m_tree / "scan"}).status, 0);
    const std::vector<std::vector<std::string>> sources = {
        {m_tree / "scan"},
        {"--import", json},
        {"--db", db, "--from-snapshot", "1"},
        {"--color-by", "age", m_tree / "scan"},
        {"--color-by", "growth", "--db", db, "--compare", "1", m_tree / "scan"},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.front());
        std::vector<std::string> args = {"--treemap", Svg(), "--size", "300x200"};
        args.insert(args.end(), source.begin(), source.end());
        const ScanRun run = Scan(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const ShellRun checked = CheckSvg(Svg());
        EXPECT_EQ(checked.status, 0) << checked.out;
        EXPECT_NE(checked.out.find("path: " + m_tree.Path("scan/") + "\n"), std::string::npos);
        // Names as the window shows them: the parser unescaped them, invalid UTF-8 is U+FFFD.
        EXPECT_NE(checked.out.find("path: " + m_tree.Path("scan/a & <b> \"q\"/") + "\n"),
                  std::string::npos)
            << checked.out.substr(0, 2000);
        EXPECT_NE(checked.out.find(m_tree.Path("scan/bad\xEF\xBF\xBDname/")), std::string::npos);
        EXPECT_NE(checked.out.find(" more: "), std::string::npos)
            << "the 300 small folders gathered";
    }
}

TEST_F(TreemapCommandTest, AFileThatCannotBeWrittenIsExitOneWithTheReason)
{
    const std::string file = m_tree / "no such folder/map.svg";
    const ScanRun run = Scan({"--treemap", file, m_tree / "scan"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + file + ": No such file or directory"),
              std::string::npos)
        << run.err;
}

TEST_F(TreemapCommandTest, ASizeOutsideItsRangeIsAUsageError)
{
    const struct {
        const char* size;
        int status;
    } cases[] = {
        {"16x16", 0}, {"16384x16", 0}, {"15x16", 2}, {"16x15", 2}, {"16385x100", 2},
        {"100", 2},   {"x100", 2},     {"100x", 2},  {"-5x20", 2}, {"20x20x20", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const ScanRun run = Scan({"--treemap", Svg(), "--size", c.size, m_tree / "scan"});
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 2) {
            EXPECT_NE(run.err.find("--size needs"), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(Scan({"--size", "100x100", m_tree / "scan"}).status, 2);
    EXPECT_EQ(Scan({"--treemap", Svg(), "--color-by", "colour", m_tree / "scan"}).status, 2);
    EXPECT_EQ(Scan({"--treemap", Svg(), "--ncdu", m_tree / "scan"}).status, 2);
}

// The map replaces the rows: what shapes rows (--raw, --json) or replaces them too
// (--prometheus) is refused with it, before anything is scanned or written.
TEST_F(TreemapCommandTest, OptionsForRowsOrMetricsAreAUsageErrorWithIt)
{
    const struct {
        const char* option;
        const char* says;
    } cases[] = {
        {"--raw", "--raw writes rows: --treemap writes an SVG map"},
        {"--json", "--json writes rows: --treemap writes an SVG map"},
        {"--prometheus",
         "no --ncdu, --largest, --types, --drive-usage, --snapshots or --prometheus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const ScanRun run = Scan({"--treemap", Svg(), c.option, m_tree / "scan"});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Svg()));
    }
}
