// SPDX-License-Identifier: GPL-3.0-or-later

// The Prometheus text format of a scan's metrics: label values escaped as the format asks, and
// a file replaced whole.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "interchange/PrometheusMetrics.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"

namespace {

TEST(PrometheusMetricsTest, LabelValuesAreEscapedAndStayUtf8)
{
    const struct {
        std::string raw, written;
    } kCases[] = {
        {"/srv/plain/", "/srv/plain/"},
        {"/a\\b/", "/a\\\\b/"},
        {"/say \"hi\"/", "/say \\\"hi\\\"/"},
        {"/line\nbreak/", "/line\\nbreak/"},
        {"/tab\there/", "/tab\there/"},
        {"/caf\xc3\xa9 \xf0\x9f\x93\x81/", "/caf\xc3\xa9 \xf0\x9f\x93\x81/"},
        // Bytes that are not UTF-8: a lone byte, a cut sequence, an overlong form, a surrogate.
        {"/\xff\xfe/", "/\\\\xff\\\\xfe/"},
        {"/cut \xe2\x82/", "/cut \\\\xe2\\\\x82/"},
        {"/long \xc0\xaf/", "/long \\\\xc0\\\\xaf/"},
        {"/sur \xed\xa0\x80/", "/sur \\\\xed\\\\xa0\\\\x80/"},
    };
    for (const auto& c : kCases) EXPECT_EQ(PrometheusLabelValue(c.raw), c.written) << c.raw;
}

TEST(PrometheusMetricsTest, WritesEveryFamilyWithHostAndPath)
{
    ScanMetrics metrics;
    metrics.host = "db1";
    metrics.folders = {{"/var/", 10, 4096, 2}, {"/var/log/", 7, 4096, 1}};
    metrics.durationSeconds = 1.5;
    metrics.timestampMs = 1798957691074;
    metrics.unreadableFolders = 3;
    std::ostringstream out;
    WritePrometheusMetrics(metrics, out);
    const std::string text = out.str();
    for (const char* line : {"# TYPE kestova_folder_bytes gauge\n",
                             "kestova_folder_bytes{host=\"db1\",path=\"/var/log/\"} 7\n",
                             "kestova_folder_allocated_bytes{host=\"db1\",path=\"/var/\"} 4096\n",
                             "kestova_folder_files{host=\"db1\",path=\"/var/\"} 2\n",
                             "kestova_scan_duration_seconds{host=\"db1\"} 1.5\n",
                             "kestova_scan_timestamp_seconds{host=\"db1\"} 1798957691.074\n",
                             "kestova_unreadable_folders{host=\"db1\"} 3\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing from\n" << text;
}

TEST(PrometheusMetricsTest, AFileIsReplacedWholeAndNothingElseIsLeft)
{
    TempTree folder;
    folder.DenseFile("kestova.prom", 100);
    const std::string path = folder / "kestova.prom";
    ScanMetrics metrics;
    metrics.host = "h";
    ASSERT_EQ(WritePrometheusFile(metrics, path), "");
    EXPECT_NE(ReadFile(path).find("kestova_unreadable_folders{host=\"h\"} 0\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // the collector reads it as a user of its own
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    // A folder that does not exist: a message, and no file.
    const std::string error = WritePrometheusFile(metrics, folder / "missing/kestova.prom");
    EXPECT_NE(error.find("cannot write " + folder / "missing/kestova.prom"), std::string::npos)
        << error;
}

}  // namespace
