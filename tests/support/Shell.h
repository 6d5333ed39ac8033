// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Runs real tools (ncdu, promtool, psql, ...) through the shell.

#include <string>

struct ShellRun {
    int status;       // the exit status; -1 when the command did not end normally
    std::string out;  // its standard output
};

// Runs a shell command; its standard output, its standard error thrown away unless the command
// redirects it itself.
ShellRun Shell(const std::string& command);

// `s` as one shell word.
std::string Quote(const std::string& s);

// True when `tool` is on the PATH.
bool Installed(const char* tool);
