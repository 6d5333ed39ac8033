#pragma once
// Runs the kestova-scan binary in a child process under resource limits (open files, stack,
// address space) set with setrlimit before it starts, with its output kept in files.

#include <fcntl.h>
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

// `stdoutPath`: empty to keep standard output, "-" to start with it closed, or a file to write
// it to (such as /dev/full).
inline LimitedRun RunScan(const std::vector<std::string>& args, const std::vector<Limit>& limits,
                          const std::string& stdoutPath = {})
{
    char outName[] = "/tmp/kestova-run-out-XXXXXX";
    char errName[] = "/tmp/kestova-run-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    LimitedRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        if (stdoutPath == "-") {
            close(STDOUT_FILENO);
        } else if (!stdoutPath.empty()) {
            const int fd = open(stdoutPath.c_str(), O_WRONLY);
            dup2(fd, STDOUT_FILENO);
        } else {
            dup2(outFd, STDOUT_FILENO);
        }
        dup2(errFd, STDERR_FILENO);
        for (const Limit& l : limits) {
            const rlimit value{l.soft, l.hard};
            if (setrlimit(l.resource, &value) != 0) _exit(125);
        }
        std::vector<char*> argv{const_cast<char*>(KESTOVA_SCAN_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The child's other descriptors are closed on exec by the scanner's own rules; the two
        // files stay open as the test's, which makes no difference to a limit of dozens.
        execv(KESTOVA_SCAN_BINARY, argv.data());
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

// True when the tests run under a sanitizer, whose shadow memory and stack use make address
// space and stack limits meaningless.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif
