// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// kestova-scan: scans one folder as the window's Start Folder Scan does and writes the rows the
// folder tree would show, in the export's format.

#include <ostream>
#include <string>
#include <vector>

struct ScanStreams {
    std::ostream& out;
    std::ostream& err;
    bool progress;  // standard error is a terminal: show a progress line
    // The process ends right after: the statistics are left for the exit to reclaim instead of
    // being freed record by record (a tenth of a second on a million files).
    bool exitAfter = false;
};

// The process's exit status: 0 done, 1 the folder or the output failed, 2 a usage error.
int RunScanCommand(const std::vector<std::string>& args, ScanStreams streams);
