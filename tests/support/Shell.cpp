// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/Shell.h"

#include <sys/wait.h>

#include <cstdio>

// Runs shell commands through `popen`, reading all output before `pclose` collects the exit
// status; `Installed` is built on that status.
ShellRun Shell(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    ShellRun run{-1, {}};
    if (!pipe) return run;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quote(const std::string& s)
{
    std::string q = "'";
    // A single quote closes the word, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool Installed(const char* tool)
{
    return Shell(std::string("command -v ") + tool).status == 0;
}
