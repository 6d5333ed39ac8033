// SPDX-License-Identifier: GPL-3.0-or-later

#include "tree/ChildProbeWorker.h"

#include "platform/fs/SubfolderListing.h"

// Probes the request's folders in order on the calling thread and hands the sink pairs of item id
// and answer, a batch at a time, until the items run out or the session asks to stop.
void ChildProbeThreadProc(ChildProbeRequest request)
{
    using Clock = std::chrono::steady_clock;
    std::vector<ChildProbeResult> batch;
    Clock::time_point lastDelivery = Clock::now();
    std::string path;
    for (const ChildProbeItem& item : request.items) {
        if (request.session->StopRequested()) break;
        const std::string& parent = request.parents[item.parent];
        path.assign(parent).append(request.names, item.nameStart, item.nameLength);
        if (!parent.empty()) path.push_back('/');
        if (request.beforeItem) request.beforeItem(path);
        // Asked again because the hook may have run for long: a stop that came meanwhile spares
        // the probe.
        if (request.session->StopRequested()) break;
        const bool has = request.withFiles ? HasListedEntry(path, request.includeDotFolders)
                                           : HasSubfolder(path, request.includeDotFolders);
        batch.push_back({item.itemId, has});
        // Batches keep a folder of many thousand children from flooding the event queue.
        if (batch.size() >= kMaxProbeBatch || Clock::now() - lastDelivery >= request.batchInterval) {
            request.sink->Deliver(std::move(batch));
            batch.clear();
            lastDelivery = Clock::now();
        }
    }
    // Reached after a stop too, and with an empty batch when the last one has just left.
    request.sink->Deliver(std::move(batch));
}
