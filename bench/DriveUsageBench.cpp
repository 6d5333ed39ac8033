// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-drive-usage-bench: how long the drive-usage breakdown takes with many processes.
//
//   kestova-drive-usage-bench [PROCESSES] [ROUNDS] [FOLDER]
//
// Starts PROCESSES (default 300) sleeping children, each holding 16 open files in FOLDER
// (default /var/tmp), deleted (one with 64 KiB in it, the others empty), so that /proc holds as many
// processes and descriptors to read as a busy desktop. Then measures the breakdown (statvfs and
// the walk of /proc/*/fd) ROUNDS times (default 20) and prints the median and the slowest.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/DriveUsage.h"

namespace {

pid_t StartHolder(const std::string& folder, int index, int readyFd)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (int i = 0; i < 16; ++i) {
        const std::string path = folder + "/kestova-bench-" + std::to_string(index) + "-" + std::to_string(i);
        const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
        if (fd < 0) continue;
        if (i == 0) {
            static char block[65536];
            (void)!write(fd, block, sizeof block);
        }
        // Deleted at once and held open: the first with 64 KiB in it, the others empty; nothing
        // is left behind when the children end.
        unlink(path.c_str());
    }
    (void)!write(readyFd, "r", 1);
    pause();
    _exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    const int processes = argc > 1 ? std::atoi(argv[1]) : 300;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::string folder = argc > 3 ? argv[3] : "/var/tmp";
    int ready[2];
    if (pipe(ready) != 0) return 1;
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) children.push_back(StartHolder(folder, i, ready[1]));
    for (int i = 0; i < processes; ++i) {
        char c;
        if (read(ready[0], &c, 1) != 1) break;
    }
    std::vector<double> times;
    DriveUsage usage;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        usage = MeasureDriveUsage(folder, 0, 0);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    for (pid_t pid : children) kill(pid, SIGKILL);
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    std::sort(times.begin(), times.end());
    std::printf("%d holders (%u processes seen), %u deleted files open (%llu bytes)\n", processes,
                usage.deleted.processesSeen, usage.deleted.files,
                static_cast<unsigned long long>(usage.deleted.bytes));
    std::printf("drive usage: median %.1f ms, slowest %.1f ms of %d rounds\n", times[times.size() / 2],
                times.back(), rounds);
    return 0;
}
