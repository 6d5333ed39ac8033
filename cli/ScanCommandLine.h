// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The command line of kestova-scan.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/TableOutput.h"
#include "treemap/TreemapColours.h"

enum class RowSort { Name, Size, Total, Files, Age };

struct ScanCommandLine {
    std::string folder;
    unsigned depth = 0;
    bool filesColumn = false;
    bool longFormat = false;
    RowSort sort = RowSort::Name;
    OutputStyle style = OutputStyle::Export;  // --raw, --json
    // Accounting: by default what the file system reports (allocation from st_blocks, a file
    // with several hard links once, dot folders counted); --clusters, --count-links-each and
    // --skip-dot-folders give back rounding, each link and skipping. --cluster-size implies
    // rounding (to that size) unless --disk-usage is given too.
    std::optional<uint32_t> clusterSize;  // none: ask the drive (when rounding)
    bool includeDotFolders = true;
    bool actualAllocation = true;
    bool countLinksOnce = true;
    unsigned jobs = 0;  // 0: automatic
    std::optional<size_t> largest;  // print the N largest files instead of folder rows
    bool types = false;             // print the file types instead of folder rows
    bool owners = false;            // print the owners' totals instead of folder rows
    // --largest keeps only files not written for more than / within the last this many days.
    std::optional<uint64_t> olderThanDays;
    std::optional<uint64_t> newerThanDays;
    std::string outputFile;  // empty: standard output
    bool ncdu = false;           // write the scan in the ncdu JSON export format instead of rows
    std::string importFile;      // rows of this ncdu JSON export instead of a scan of FOLDER
    bool listUnreadable = false;
    std::vector<std::string> excludes;      // --exclude patterns, checked
    std::vector<std::string> excludeFiles;  // --exclude-from files, read when the scan starts
    bool crossMounts = false;
    bool driveUsage = false;
    bool prometheus = false;  // write the scan's metrics (Prometheus text format) instead of rows
    std::string host;         // the host a snapshot and the metrics name; empty: this machine's
    // Snapshots: store this scan; another snapshot file; the baseline of Before and Change (an
    // id, "latest" or a YYYY-MM-DD date); list snapshots instead of scanning; the rows of a
    // stored snapshot instead of a scan.
    bool save = false;
    std::string snapshotFile;  // empty: the default file; or a PostgreSQL URI
    std::string compare;       // empty: no comparison
    bool listSnapshots = false;
    std::optional<int64_t> fromSnapshot;
    // --treemap: the map as SVG instead of rows, WxH pixels, coloured by type, age or growth.
    std::string treemapFile;
    unsigned treemapWidth = 1280;
    unsigned treemapHeight = 800;
    TreemapColourBy treemapColour = TreemapColourBy::Type;
    bool treemapStyled = false;  // --size or --color-by given
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<ScanCommandLine> line;  // none: a usage error
    std::string error;                    // the usage error's message
};

ParseResult ParseScanCommandLine(const std::vector<std::string>& args);

extern const char* const kScanUsage;
