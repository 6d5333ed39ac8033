// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the used space of a drive went: what the scan found, and the difference broken down as
// far as it can be measured here (folders that could not be read, files deleted but still
// open); the rest is file-system metadata, snapshots or space hidden under mount points.
//
// Threading: MeasureDriveUsage reads /proc (many files, a few milliseconds to a few tenths of a
// second): call it on a worker. The rest are plain functions of values.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/fs/DeletedOpenFiles.h"
#include "platform/fs/Volumes.h"

struct DriveUsage {
    std::string root;                 // the scanned folder at the top of the file system
    std::optional<DriveSpace> space;  // nothing: the file system did not answer
    uint64_t found = 0;               // allocated bytes the scan counted below `root`
    uint32_t unreadableFolders = 0;
    DeletedOpenFiles deleted;

    // Used space that neither the scan nor the open deleted files explain (negative when the
    // scan counted more than the drive uses: hard links at every name, compression).
    int64_t NotAccountedFor() const;
};

// Asks the file system of `root` for its space and looks for deleted files held open on it.
DriveUsage MeasureDriveUsage(const std::string& root, uint64_t found, uint32_t unreadableFolders,
                             const std::string& procRoot = "/proc");

// The lines "Label<TAB>bytes": Size, Used, Free, Found by the scan, Unreadable folders (a
// count), Deleted but still open, Not accounted for; then "Held open by NAME (PID)<TAB>bytes"
// for the biggest holders (at most `holders`). A figure that could not be measured is left out.
void WriteDriveUsage(const DriveUsage& usage, std::ostream& out, size_t holders = 10);

// The same lines as labels and figures, in that order.
struct DriveUsageLine {
    std::string label;
    int64_t value = 0;
};
std::vector<DriveUsageLine> DriveUsageLines(const DriveUsage& usage, size_t holders = 10);

// Sentences on what could not be measured (empty when everything was).
std::vector<std::string> DriveUsageNotes(const DriveUsage& usage);

// The name of the remainder, for people.
inline constexpr const char* kNotAccountedForMeaning =
    "file-system metadata, reserved blocks, snapshots or space hidden under mount points";
