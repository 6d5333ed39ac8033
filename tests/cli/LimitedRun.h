// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Runs the kestova-scan binary in a child process under resource limits (open files, stack,
// address space) set with setrlimit before it starts, with its output kept in files.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ReadFile.h"

struct Limit {
    int resource;  // RLIMIT_*
    rlim_t soft;
    rlim_t hard;
};

struct LimitedRun {
    int status = -1;  // the exit status, -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string err;

    // Rows after the heading and the underline.
    size_t Rows() const
    {
        size_t lines = 0;
        for (char c : out) lines += c == '\n';
        return lines >= 2 ? lines - 2 : 0;
    }
};

struct RunOptions {
    std::vector<Limit> limits;
    // Empty to keep standard output, "-" to start with it closed, or a file to write it to
    // (such as /dev/full).
    std::string stdoutPath;
    uid_t user = 0;  // not 0: run as this user (the caller being root)
};

inline RunOptions WithLimit(int resource, rlim_t soft, rlim_t hard)
{
    RunOptions options;
    options.limits.push_back({resource, soft, hard});
    return options;
}

inline RunOptions WritingTo(std::string stdoutPath)
{
    RunOptions options;
    options.stdoutPath = std::move(stdoutPath);
    return options;
}

// Runs `argv` (the program first, found on the PATH).
inline LimitedRun RunProgram(const std::vector<std::string>& argv, const RunOptions& options)
{
    char outName[] = "/tmp/kestova-run-out-XXXXXX";
    char errName[] = "/tmp/kestova-run-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    LimitedRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.stdoutPath == "-") {
            close(STDOUT_FILENO);
        } else if (!options.stdoutPath.empty()) {
            const int fd = open(options.stdoutPath.c_str(), O_WRONLY);
            dup2(fd, STDOUT_FILENO);
            close(fd);
        } else {
            dup2(outFd, STDOUT_FILENO);
        }
        dup2(errFd, STDERR_FILENO);
        // Only the standard three, whatever the test runner left open: limits on descriptors
        // then mean the same everywhere.
        close_range(3, ~0U, 0);
        if (options.user &&
            (setgroups(0, nullptr) != 0 || setgid(options.user) != 0 || setuid(options.user) != 0))
            _exit(126);
        for (const Limit& l : options.limits) {
            const rlimit value{l.soft, l.hard};
            if (setrlimit(l.resource, &value) != 0) _exit(125);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) run.signal = WTERMSIG(raw);
    close(outFd);
    close(errFd);
    run.out = ReadFile(outName);
    run.err = ReadFile(errName);
    unlink(outName);
    unlink(errName);
    return run;
}

inline LimitedRun RunScan(std::vector<std::string> args, const RunOptions& options)
{
    args.insert(args.begin(), KESTOVA_SCAN_BINARY);
    return RunProgram(args, options);
}

// True when the tests run under a sanitizer, whose shadow memory and stack use make address
// space and stack limits meaningless.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif
