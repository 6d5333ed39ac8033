#pragma once
// The command line of kestova-scan.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class RowSort { Name, Size, Total, Files, Age };

struct ScanCommandLine {
    std::string folder;
    unsigned depth = 0;
    bool filesColumn = false;
    bool longFormat = false;
    RowSort sort = RowSort::Name;
    std::optional<uint32_t> clusterSize;  // none: ask the drive
    bool includeDotFolders = false;
    bool actualAllocation = false;
    bool countLinksOnce = false;
    unsigned jobs = 0;  // 0: automatic
    std::optional<size_t> largest;  // print the N largest files instead of folder rows
    bool types = false;             // print the file types instead of folder rows
    std::string outputFile;  // empty: standard output
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<ScanCommandLine> line;  // none: a usage error
    std::string error;                    // the usage error's message
};

ParseResult ParseScanCommandLine(const std::vector<std::string>& args);

extern const char* const kScanUsage;
