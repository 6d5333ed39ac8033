// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What one scan worker receives: its session (not the document, which a worker must be able to
// outlive), the folder, and the options in force when the scan was started, so that a scan
// waiting for the lock keeps them whatever the user changes meanwhile.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/DocumentHost.h"
#include "engine/FolderScanner.h"
#include "engine/ScanSession.h"

// The target cluster size of a user who never chose one: a scan then asks the drive.
inline constexpr uint32_t kClusterSizeNeverChosen = 0xFFFFFFFF;

struct ScanRequest {
    ScanSessionRef session;
    std::shared_ptr<DocumentHost> host;  // may be null
    std::string path;                    // a table key, ending with "/"
    uint32_t useDriveClusterSize = 1;
    uint32_t targetClusterSize = 0;
    ScanOptions options;
    // Started by live updates to follow a change (a new subfolder, events lost): it takes no
    // snapshot of its own, and live updates watch what it finds themselves.
    bool followsChange = false;
};

// The body of a scan worker.
void ScanThreadProc(std::unique_ptr<ScanRequest> request);
