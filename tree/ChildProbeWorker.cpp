#include "tree/ChildProbeWorker.h"

#include "platform/fs/SubfolderListing.h"

void ChildProbeThreadProc(ChildProbeRequest request)
{
    using Clock = std::chrono::steady_clock;
    std::vector<ChildProbeResult> batch;
    Clock::time_point lastDelivery = Clock::now();
    for (const ChildProbeItem& item : request.items) {
        if (request.session->StopRequested()) break;
        if (request.beforeItem) request.beforeItem(item.path);
        if (request.session->StopRequested()) break;
        const bool has = request.withFiles ? HasListedEntry(item.path, request.includeDotFolders)
                                           : HasSubfolder(item.path, request.includeDotFolders);
        batch.push_back({item.itemId, has});
        // Batches keep a folder of many thousand children from flooding the event queue.
        if (batch.size() >= kMaxProbeBatch || Clock::now() - lastDelivery >= request.batchInterval) {
            request.sink->Deliver(std::move(batch));
            batch.clear();
            lastDelivery = Clock::now();
        }
    }
    request.sink->Deliver(std::move(batch));
}
