// SPDX-License-Identifier: GPL-3.0-or-later

#include <unistd.h>

#include <iostream>
#include <new>

#include "cli/ScanCommand.h"

// Passes the arguments after the program name to RunScanCommand and returns its status; if that
// call runs out of memory, says so and returns 1.
int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return RunScanCommand(args,
                              ScanStreams{std::cout, std::cerr, isatty(STDERR_FILENO) == 1, true});
    } catch (const std::bad_alloc&) {
        std::cerr << "kestova-scan: not enough memory\n";
        return 1;
    }
}
