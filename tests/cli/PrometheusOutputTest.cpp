// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-scan --prometheus against the real promtool: awkward names make valid metrics, the
// depth limits the folders, and the file appears whole.

#include <gtest/gtest.h>

#include "tests/support/ReadFile.h"
#include "tests/support/Shell.h"
#include "tests/support/TempTree.h"

namespace {

const std::string kScan = KESTOVA_SCAN_BINARY;

class PrometheusOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Installed("promtool"))
            << "promtool is missing: run scripts/install-deps.sh test";
        m_tree.DenseFile("plain/f", 5000);
        m_tree.DenseFile("line\nbreak/f", 20);
        m_tree.DenseFile("quote\"and\\backslash/f", 30);
        // Two names that differ only in bytes that are not UTF-8 keep two series.
        m_tree.DenseFile("not utf-8 \xff/f", 40);
        m_tree.DenseFile("not utf-8 \xfe/f", 50);
        m_tree.DenseFile("plain/deeper/f", 7);
    }

    TempTree m_tree;
    TempTree m_out;
};

TEST_F(PrometheusOutputTest, PromtoolAcceptsTheMetricsOfAwkwardNames)
{
    const std::string file = m_out / "kestova.prom";
    const ShellRun scan = Shell(Quote(kScan) + " --prometheus --depth 1 --host 'web \"1\"' " +
                                Quote(m_tree.Path()) + " -o " + Quote(file));
    ASSERT_EQ(scan.status, 0);
    EXPECT_EQ(scan.out, "");  // nothing on standard output: the file has it all
    const ShellRun check = Shell("(promtool check metrics < " + Quote(file) + " 2>&1)");
    EXPECT_EQ(check.status, 0) << check.out << ReadFile(file);

    const std::string text = ReadFile(file);
    const std::string host = "host=\"web \\\"1\\\"\"";
    EXPECT_NE(text.find("kestova_folder_files{" + host + ",path=\"" + m_tree.Path() + "\"} 6\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("path=\"" + m_tree.Path() + "line\\nbreak/\"} 20\n"), std::string::npos);
    EXPECT_NE(text.find("path=\"" + m_tree.Path() + "not utf-8 \\\\xff/\"} 40\n"),
              std::string::npos);
    EXPECT_NE(text.find("kestova_unreadable_folders{" + host + "} 0\n"), std::string::npos);
    EXPECT_NE(text.find("kestova_scan_timestamp_seconds{" + host + "} "), std::string::npos);
    // Depth 1: the folder two levels down has no series.
    EXPECT_EQ(text.find("deeper"), std::string::npos);
}

TEST_F(PrometheusOutputTest, WithoutAFileTheMetricsGoToStandardOutput)
{
    const ShellRun scan = Shell(Quote(kScan) + " --prometheus " + Quote(m_tree.Path()) +
                                " | (promtool check metrics 2>&1)");
    EXPECT_EQ(scan.status, 0) << scan.out;
}

TEST_F(PrometheusOutputTest, OptionsThatWriteSomethingElseAreRefused)
{
    for (const char* other : {"--ncdu", "--types", "--largest 3", "--drive-usage"}) {
        const ShellRun scan =
            Shell(Quote(kScan) + " --prometheus " + other + " " + Quote(m_tree.Path()));
        EXPECT_EQ(scan.status, 2) << other;
    }
}

}  // namespace
