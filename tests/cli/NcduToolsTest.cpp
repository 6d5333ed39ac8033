// SPDX-License-Identifier: GPL-3.0-or-later

// The ncdu JSON export against the real tools: ncdu's export imported gives the rows of a scan,
// kestova-scan's export is read by ncdu and gdu, and read back gives the scan's own rows.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/ReadFile.h"
#include "tests/support/Shell.h"
#include "tests/support/TempTree.h"

namespace {

const std::string kScan = KESTOVA_SCAN_BINARY;

// Awkward names, links, a sparse file, a dot folder, an empty folder; a mount point and an
// unreadable folder when the system allows them (the caller says).
class NcduToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"ncdu", "gdu", "gzip", "zstd"})
            ASSERT_TRUE(Installed(tool)) << tool << " is missing: run scripts/install-deps.sh test";
        m_tree.DenseFile("plain", 5000);
        m_tree.File("sparse", 50 << 20);
        m_tree.DenseFile("names/tab\there", 10);
        m_tree.DenseFile("names/line\nbreak", 20);
        m_tree.DenseFile("names/quote\"and\\backslash", 30);
        m_tree.DenseFile("names/not utf-8 \xff\xfe", 40);
        m_tree.DenseFile("names/caf\xc3\xa9 \xf0\x9f\x93\x81", 50);
        m_tree.DenseFile("names/control \x01\x1f byte", 60);
        m_tree.DenseFile("deep/er/est/f", 7000);
        m_tree.DenseFile(".dot/hidden", 900);
        m_tree.Folder("empty");
        m_tree.Folder("dir with \"quotes\"\t/sub");
        m_tree.Symlink("link", "plain");
        if (!m_tree.HardLink("plain", "plain-again") || !m_tree.HardLink("plain", "deep/er/far"))
            GTEST_SKIP() << "this file system refuses hard links";
        m_tree.SetTime("deep/er/est/f", 1600000000);
        m_tree.SetTime("names", 1500000000);
        m_root = m_tree.Key().substr(0, m_tree.Key().size() - 1);
    }

    void TearDown() override
    {
        if (m_mounted) umount2(m_tree.Path("mnt").c_str(), MNT_DETACH);
        if (!m_unreadable.empty()) chmod(m_unreadable.c_str(), 0755);
    }

    // A file system mounted inside the tree, when this process may mount one.
    void TryMount()
    {
        m_tree.Folder("mnt");
        m_mounted = mount("none", m_tree.Path("mnt").c_str(), "tmpfs", 0, "size=1m") == 0;
        if (m_mounted) std::ofstream(m_tree / "mnt/inside") << "not counted";
    }

    // `--long --depth 99` rows of a scan of the tree or of an import.
    static std::string Rows(const std::string& command)
    {
        const ShellRun run = Shell(command);
        EXPECT_EQ(run.status, 0) << command;
        return run.out;
    }
    std::string ScanRows(const std::string& options = "")
    {
        return Rows(m_as + Quote(kScan) + " --long --depth 99 --disk-usage " + options + " " +
                    Quote(m_root));
    }
    static std::string ImportRows(const std::string& file, const std::string& options = "")
    {
        return Rows(Quote(kScan) + " --long --depth 99 " + options + " --import " + Quote(file));
    }

    void ExpectSameRows(const std::string& file, const char* what)
    {
        EXPECT_EQ(ImportRows(file), ScanRows()) << what;
        EXPECT_EQ(ImportRows(file, "--hidden"), ScanRows("--hidden")) << what;
        // The first name of a linked inode depends on the order of the walk: compare the total.
        EXPECT_EQ(Shell(Quote(kScan) + " --count-links-once --import " + Quote(file)).out,
                  Shell(m_as + Quote(kScan) + " --count-links-once --disk-usage " + Quote(m_root)).out)
            << what;
    }

    void CheckAgainstTheTools()
    {
        const std::string ncduFile = m_out / "ncdu.json";
        const std::string ours = m_out / "kestova.json";
        ASSERT_EQ(Shell(m_as + "ncdu -0 -x -e -o- " + Quote(m_root) + " > " + Quote(ncduFile)).status,
                  0);
        ASSERT_EQ(Shell(m_as + Quote(kScan) + " --ncdu -o - " + Quote(m_root) + " > " + Quote(ours))
                      .status,
                  0);
        ExpectSameRows(ncduFile, "ncdu's export");
        ExpectSameRows(ours, "our export");
        // ncdu reads ours whole; gdu reads it to the same totals as ncdu's own.
        EXPECT_EQ(Shell("ncdu -0 -f " + Quote(ours) + " -o- >/dev/null").status, 0);
        for (const char* apparent : {"", " -a"}) {
            const std::string gdu = std::string("gdu -n -s --no-prefix") + apparent + " -f ";
            const ShellRun theirs = Shell(gdu + Quote(ncduFile));
            EXPECT_EQ(theirs.status, 0);
            EXPECT_EQ(Shell(gdu + Quote(ours)).out, theirs.out) << apparent;
        }
        // Compressed, told by the data, not the name.
        ASSERT_EQ(Shell("gzip -c " + Quote(ours) + " > " + Quote(ours + ".data")).status, 0);
        ASSERT_EQ(Shell("zstd -q -c " + Quote(ours) + " > " + Quote(ours + ".zst")).status, 0);
        EXPECT_EQ(ImportRows(ours + ".data"), ScanRows()) << "gzip";
        EXPECT_EQ(ImportRows(ours + ".zst"), ScanRows()) << "zstd";
    }

    TempTree m_tree;
    TempTree m_out;  // the exports, outside the tree
    std::string m_root;
    std::string m_as;  // a prefix that runs a command as another user
    bool m_mounted = false;
    std::string m_unreadable;
};

TEST_F(NcduToolsTest, ExportsAndImportsAgreeWithNcduAndGdu)
{
    TryMount();
    CheckAgainstTheTools();
    if (m_mounted) {
        // Not entered by any of them; ours marks it as another file system.
        EXPECT_NE(ReadFile(m_out / "kestova.json").find(R"("name":"mnt","dev":)"),
                  std::string::npos);
        EXPECT_NE(ReadFile(m_out / "kestova.json").find(R"("excluded":"otherfs"})"),
                  std::string::npos);
    }
}

// A folder that cannot be listed: ncdu and our export mark it read_error, every import counts it
// as the scan does (empty, reported). Root reads everything: then the rows run as nobody.
TEST_F(NcduToolsTest, UnreadableFoldersAgreeToo)
{
    if (geteuid() == 0) {
        if (!Installed("runuser")) GTEST_SKIP() << "root, and no runuser to drop the rights";
        m_as = "runuser -u nobody -- ";
        chmod(m_root.c_str(), 0755);
        if (Shell(m_as + "test -r " + Quote(m_root)).status != 0)
            GTEST_SKIP() << "nobody cannot reach the temporary folder";
        if (Shell(m_as + "test -x " + Quote(kScan)).status != 0)
            GTEST_SKIP() << "nobody cannot run " << kScan << " from this build folder";
    }
    m_tree.DenseFile("locked/secret", 123);
    m_unreadable = m_tree / "locked";
    chmod(m_unreadable.c_str(), 0);
    CheckAgainstTheTools();
    EXPECT_NE(ReadFile(m_out / "kestova.json").find(R"("read_error":true)"), std::string::npos);
    const ShellRun imported = Shell("(" + Quote(kScan) + " --import " +
                                    Quote(m_out / "kestova.json") + " 2>&1 >/dev/null)");
    EXPECT_NE(imported.out.find("1 folder could not be read"), std::string::npos) << imported.out;
}

}  // namespace
