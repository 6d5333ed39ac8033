// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/DriveUsageScan.h"

#include "engine/StatisticsDocument.h"

// Scans a file system with a document of its own and turns the totals into drive-usage figures.
// ScanDriveUsage sets the options before StartScan, waits in short steps while it passes on stop
// requests and progress, and measures only once the scan has ended. ProgressOf and
// MeasureScannedDriveUsage both look up the record of `top`, so `top` must be the key the scan was
// started with.
void UseDriveUsageAccounting(StatisticsDocument& document)
{
    document.m_includeDotFolders = 1;
    document.m_actualAllocation = 1;
    document.m_countLinksOnce = 1;
    document.m_crossMounts = 0;
}

DriveUsage MeasureScannedDriveUsage(const StatisticsDocument& document, const std::string& top,
                                    const std::string& procRoot)
{
    const FolderStatsRef record = document.FindFolderStats(top);
    const uint64_t found = record ? record->total.Snapshot().allocated.Bits() : 0;
    // This counter belongs to the session, not to `top`: it covers whatever the session has
    // scanned.
    const uint32_t unreadable =
        document.Session()->m_unreadableFolders.load(std::memory_order_relaxed);
    return MeasureDriveUsage(top, found, unreadable, procRoot);
}

namespace {

DriveUsageProgress ProgressOf(const StatisticsDocument& document, const std::string& top)
{
    DriveUsageProgress progress;
    progress.folders = document.GetFolderCount();
    progress.files = document.Session()->m_filesSeen.load(std::memory_order_relaxed);
    if (const FolderStatsRef record = document.FindFolderStats(top))
        progress.allocated = record->total.Snapshot().allocated.Bits();
    return progress;
}

}  // namespace

DriveUsageOutcome ScanDriveUsage(const std::string& top, const std::atomic<bool>& stop,
                                 const std::function<void(const DriveUsageProgress&)>& progress,
                                 const DriveUsageScanOptions& options)
{
    DriveUsageOutcome outcome;
    StatisticsDocument document;
    document.OnNewDocument();
    UseDriveUsageAccounting(document);
    document.m_scanThreads = options.threads;
    document.m_largestFiles = 0;  // only the totals are read
    WorkerHandle scan = document.StartScan(top);
    if (!scan.IsValid()) {
        outcome.error = "no thread could be started for the scan";
        return outcome;
    }
    // The stop flag is looked at more often than progress leaves, so that a caller that waits
    // for the worker after setting it waits little.
    constexpr auto kStopPoll = std::chrono::milliseconds(50);
    auto nextProgress = std::chrono::steady_clock::now() + options.progressInterval;
    while (!scan.WaitUntil(std::chrono::steady_clock::now() + kStopPoll)) {
        // The loop still waits for the worker to end after this, and repeats the request on each
        // turn until then.
        if (stop.load(std::memory_order_relaxed)) document.StopScans();
        if (!progress || std::chrono::steady_clock::now() < nextProgress) continue;
        progress(ProgressOf(document, top));
        // Counted from the end of the callback, so a slow callback is not followed by a burst of
        // late calls.
        nextProgress = std::chrono::steady_clock::now() + options.progressInterval;
    }
    // Checked again after the loop: a stop set just as the scan ends still discards its figures.
    if (stop.load(std::memory_order_relaxed)) {
        outcome.stopped = true;
        return outcome;
    }
    const ScanSession& session = *document.Session();
    // Totals cut short by lack of memory would make the missing bytes look like space not
    // accounted for.
    if (session.m_outOfMemory.load() || session.m_memoryShortfalls.load() != 0) {
        outcome.error = "not enough memory to scan " + top;
        return outcome;
    }
    outcome.usage = MeasureScannedDriveUsage(document, top, options.procRoot);
    return outcome;
}
