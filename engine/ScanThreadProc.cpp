// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ClusterSize.h"
#include "engine/ScanRequest.h"
#include "platform/fs/Volumes.h"

#include <new>

namespace {

// The space used on the file system whose top folder `path` is (noted in the session); 0 for
// any other folder.
uint64_t DriveUsedBelow(ScanSession& session, const std::string& path)
{
    if (MountRootOf(path) != path) return 0;
    const auto space = QueryDriveSpace(path);
    if (!space) return 0;
    session.NoteDriveSpace(path, *space);
    return space->used;
}

}  // namespace

void ScanThreadProc(std::unique_ptr<ScanRequest> request)
{
    ScanSession& session = *request->session;
    std::lock_guard scanGuard(session.m_scanLock);
    // Stopped while it waited for its turn: the folder keeps what it had.
    if (session.StopRequested(request->options.stopCount)) return;
    // Every step may run out of memory: the scan then counts as short and the thread ends
    // normally (the cursor is given back whatever happened).
    bool busy = false;
    try {
        if (request->host) request->host->BeginBusyCursor();
        busy = true;
    } catch (const std::bad_alloc&) {
    }

    const uint32_t shortfallsBefore = session.m_memoryShortfalls.load();
    uint32_t clusterSize = 0;
    FolderStatsRef record;
    try {
        // The cluster-size query goes to the volume that holds the scan's folder.
        if (request->useDriveClusterSize) clusterSize = GetClusterSize(request->path);
        if (!request->useDriveClusterSize || clusterSize == 0)
            clusterSize = request->targetClusterSize;
        // A target of 0, or one never chosen, would make no sense as a divisor: 0 scans
        // unrounded.
        if (clusterSize == kClusterSizeNeverChosen) clusterSize = GetClusterSize(request->path);

        record = std::make_shared<FolderStats>();
        record->isScanRoot.store(1, std::memory_order_relaxed);
        session.m_folderStats.Set(request->path, record);
        session.MarkLayoutsStale();
        session.SetRunningScan({request->path, record, DriveUsedBelow(session, request->path)});
        ScanFolder(request->path, clusterSize, session, record, request->options);
        session.ClearRunningScan();
        record->state.store(SCAN_DONE, std::memory_order_relaxed);
        MarkStatsChanged();
    } catch (const std::bad_alloc&) {
        session.ClearRunningScan();
        session.m_outOfMemory.store(true);  // no room for even the folder's own record
        session.m_memoryShortfalls.fetch_add(1);
        if (record) record->state.store(SCAN_DONE, std::memory_order_relaxed);
    }
    if (request->host) {
        try {
            ScanOutcome outcome;
            outcome.path = request->path;
            outcome.session = request->session;
            outcome.clusterSize = request->options.actualAllocation ? 0 : clusterSize;
            outcome.actualAllocation = request->options.actualAllocation;
            outcome.countLinksOnce = request->options.countLinksOnce;
            outcome.includeDotFolders = request->options.includeDotFolders;
            outcome.followsChange = request->followsChange;
            // Stop Scan cut the walk somewhere below, or memory ran short: the totals are
            // partial too.
            outcome.descriptorLimit = session.m_descriptorsShort.load();
            outcome.stopped = outcome.descriptorLimit != 0 ||
                              session.StopRequested(request->options.stopCount) ||
                              (record && (record->Marks() & FOLDER_CUT) != 0) ||
                              session.m_memoryShortfalls.load() != shortfallsBefore;
            request->host->ScanFinished(outcome);
        } catch (const std::bad_alloc&) {
        }
    }

    try {
        if (request->host && busy) request->host->EndBusyCursor();
    } catch (const std::bad_alloc&) {
    }
}
