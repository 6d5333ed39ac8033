// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// kestova-scan run inside the test process: its exit status and what it wrote.

#include <sstream>
#include <string>
#include <vector>

#include "cli/ScanCommand.h"

struct ScanRun {
    int status;
    std::string out;
    std::string err;
};

inline ScanRun Scan(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = RunScanCommand(args, ScanStreams{out, err, false});
    return {status, out.str(), err.str()};
}
