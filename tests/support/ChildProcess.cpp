// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/ChildProcess.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs test code that would change its process for good, by leaving it to a forked child. The
// child writes the body's text into a pipe and leaves with `_exit`, which skips the exit handlers
// and buffered output copied from the parent. The parent reads to the end of the pipe before it
// waits, since a child with more text than the pipe holds would otherwise block. The other two
// functions alter the calling process, so they belong inside such a body.
std::optional<std::string> RunInChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string text = body();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

bool BecomeNobody()
{
    const gid_t nogroup = 65534;
    // The user goes last: once `setuid` has given up root, the process may no longer change its
    // groups.
    return setgroups(1, &nogroup) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

bool EnterPrivateMountNamespace()
{
    if (unshare(CLONE_NEWNS) != 0) return false;
    // A new namespace starts with copies of mounts that may still be shared, so all are made
    // private before the caller mounts anything.
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
