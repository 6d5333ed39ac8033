// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Drive usage measured from a scan of its own: the whole file system that holds a folder,
// counted one way whatever the caller's own accounting options, so that the window and
// kestova-scan --drive-usage give the same figures on the same file system.
//
// Call order: a caller that scans itself (kestova-scan) applies UseDriveUsageAccounting to its
// document before the scan and reads the figures with MeasureScannedDriveUsage after it;
// ScanDriveUsage does both around a scan of its own.
// Threading: ScanDriveUsage runs on the calling thread (a worker: it takes as long as a scan of
// the file system) and calls `progress` there; `stop` may be set from any thread. The document
// it scans with is its own: it shares nothing with the caller's.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/DriveUsage.h"

class StatisticsDocument;

// How a drive-usage scan counts, for people (one sentence).
inline constexpr const char* kDriveUsageCounting =
    "Counted as kestova-scan --drive-usage counts: space allocated on disk (st_blocks), each "
    "hard-linked file once, hidden folders included, other file systems mounted below not "
    "entered.";

// Sets the document's options to that accounting: allocation as the file system reports it
// (cluster options then do not matter), links once, folders beginning with "." counted, mounts
// not crossed. Skip patterns and threads are left as they are.
void UseDriveUsageAccounting(StatisticsDocument& document);

// The usage of the file system whose top folder is `top`, with what the finished scan of `top`
// in `document` found and the folders it could not read.
DriveUsage MeasureScannedDriveUsage(const StatisticsDocument& document, const std::string& top,
                                    const std::string& procRoot = "/proc");

struct DriveUsageProgress {
    uint64_t folders = 0;
    uint64_t files = 0;
    uint64_t allocated = 0;  // found so far
};

struct DriveUsageOutcome {
    std::optional<DriveUsage> usage;  // nothing: stopped, or `error`
    bool stopped = false;
    std::string error;  // why nothing was measured, when not stopped
};

struct DriveUsageScanOptions {
    unsigned threads = 0;  // 0 chooses as a scan does
    std::chrono::milliseconds progressInterval{200};
    std::string procRoot = "/proc";
};

// Scans `top` (a table key ending with "/", normally MountRootOf of the folder the user chose)
// with the drive-usage accounting and measures the usage of its file system. `progress` is
// called at most every progressInterval while the scan runs; `stop` is looked at every 50 ms
// and ends the scan (the outcome is then `stopped`, with no figures).
DriveUsageOutcome ScanDriveUsage(const std::string& top, const std::atomic<bool>& stop,
                                 const std::function<void(const DriveUsageProgress&)>& progress,
                                 const DriveUsageScanOptions& options = {});
