// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the command line asks of a start:
//   kestova [/Embedding | -Automation] [FOLDER...] [--import FILE...]
//   kestova --help | --version
// The switches "Embedding" and "Automation" (after "/" or "-", in any case) start without the
// splash picture and so without the start-up sequence. Every other argument that does not begin
// with "-" is a folder to put at the tree's top level; the first of them is scanned when the
// splash picture closes. --help and --version print to standard output and quit before any window
// opens. Other "-" options are ignored, except the hidden --bench-startup.

#include <QStringList>
#include <string>
#include <vector>

struct CommandLineInfo {
    bool m_bShowSplash = true;
    // Absolute paths, in the order given, resolved through the file system where they exist.
    std::vector<std::string> m_folders;
    // Scan files to import (ncdu JSON exports), as given: every argument after --import.
    std::vector<std::string> m_importFiles;
    // Print the time of the first paint and quit (bench/startup.sh).
    bool m_bBenchStartup = false;
    // Print the usage text or the version and quit.
    bool m_bPrintHelp = false;
    bool m_bPrintVersion = false;

    // What --help prints.
    static const char* Usage();

    // `arguments` without the program's name.
    static CommandLineInfo Parse(const QStringList& arguments);
};
