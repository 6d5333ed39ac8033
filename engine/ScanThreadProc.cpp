#include "engine/ClusterSize.h"
#include "engine/ScanRequest.h"

#include <new>

void ScanThreadProc(std::unique_ptr<ScanRequest> request)
{
    ScanSession& session = *request->session;
    std::lock_guard scanGuard(session.m_scanLock);
    // Stopped while it waited for its turn: the folder keeps what it had.
    if (session.StopRequested(request->options.stopCount)) return;
    if (request->host) request->host->BeginBusyCursor();

    // The cluster-size query goes to the volume that holds the scan's folder.
    uint32_t clusterSize = 0;
    if (request->useDriveClusterSize) clusterSize = GetClusterSize(request->path);
    if (!request->useDriveClusterSize || clusterSize == 0)
        clusterSize = request->targetClusterSize;
    // A target of 0, or one never chosen, would make no sense as a divisor: 0 scans unrounded.
    if (clusterSize == kClusterSizeNeverChosen) clusterSize = GetClusterSize(request->path);

    try {
        auto record = std::make_shared<FolderStats>();
        record->isScanRoot.store(1, std::memory_order_relaxed);
        session.m_folderStats.Set(request->path, record);
        session.MarkLayoutsStale();
        ScanFolder(request->path, clusterSize, session, record, request->options);
        record->state.store(SCAN_DONE, std::memory_order_relaxed);
        MarkStatsChanged();
    } catch (const std::bad_alloc&) {
        session.m_outOfMemory.store(true);  // no room for even the folder's own record
    }
    if (request->host) {
        ScanOutcome outcome;
        outcome.path = request->path;
        outcome.session = request->session;
        outcome.clusterSize = request->options.actualAllocation ? 0 : clusterSize;
        outcome.actualAllocation = request->options.actualAllocation;
        outcome.countLinksOnce = request->options.countLinksOnce;
        outcome.includeDotFolders = request->options.includeDotFolders;
        outcome.stopped = session.StopRequested(request->options.stopCount);
        request->host->ScanFinished(outcome);
    }

    if (request->host) request->host->EndBusyCursor();
}
