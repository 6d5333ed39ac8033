// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Files deleted but still held open by a process: their space stays used on the drive although
// no folder holds them. Found through /proc/PID/fd of every process this user may inspect.
//
// Processes come and go while they are read: one that ends (or closes its files) meanwhile is
// passed over, never an error. Processes whose descriptors may not be read (another user's,
// without the privilege) are counted; so is a /proc mounted with hidepid, which hides them.
// Threading: a plain function of the calling thread, meant for a worker (it reads many files).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct DeletedFileHolder {
    std::string name;  // the process's command name (/proc/PID/comm)
    int pid = 0;
    uint64_t bytes = 0;  // the sizes of the deleted files it holds on the device, each once
    uint32_t files = 0;  // however many of its descriptors hold the same file
};

struct DeletedOpenFiles {
    uint64_t bytes = 0;  // each deleted file once, however many processes hold it
    uint32_t files = 0;
    std::vector<DeletedFileHolder> holders;  // biggest first
    uint32_t processesSeen = 0;
    uint32_t processesNotInspected = 0;  // their descriptors could not be read
    bool processesHidden = false;        // /proc is mounted with hidepid
    bool procReadable = true;            // false: /proc itself could not be listed
};

// The deleted files held open on `device` (an st_dev). `procRoot` is where proc is mounted and
// `mountInfo` the mount table to look for hidepid in (test seams).
DeletedOpenFiles FindDeletedOpenFiles(dev_t device, const std::string& procRoot = "/proc",
                                      const std::string& mountInfo = "/proc/self/mountinfo");
