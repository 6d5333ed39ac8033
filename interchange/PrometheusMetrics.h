// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The metrics of one scan in the text format Prometheus reads (node_exporter's textfile
// collector reads files of it): per folder its size, allocated size and file count, labelled
// with its path and host, and the scan's duration, time and unreadable folders.
//
// Label values are written as the format asks (backslash, double quote and line feed escaped).
// The format wants UTF-8, so a byte of a path that is not part of valid UTF-8 is written as the
// text \xNN (its backslash escaped like any other): every path keeps a label of its own, and
// the name stays readable. One thread; the values are plain copies.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct FolderMetric {
    std::string path;  // a table key: absolute, ending with "/"
    uint64_t bytes = 0;
    uint64_t allocated = 0;
    uint64_t files = 0;
};

struct ScanMetrics {
    std::string host;
    std::vector<FolderMetric> folders;  // in the order they are written
    double durationSeconds = 0;
    int64_t timestampMs = 0;  // when the scan ended, since 1970-01-01 UTC
    uint64_t unreadableFolders = 0;
};

// `raw` as a label value between its quotes.
std::string PrometheusLabelValue(std::string_view raw);

void WritePrometheusMetrics(const ScanMetrics& metrics, std::ostream& out);

// Writes the metrics to a temporary file beside `path` and renames it over `path`, so that a
// collector reading the folder never sees a half-written file. Empty on success, otherwise why
// not (and nothing is left behind).
std::string WritePrometheusFile(const ScanMetrics& metrics, const std::string& path);
