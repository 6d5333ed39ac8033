// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the statistics document asks of whoever shows it: the window, or kestova-scan.
//
// Threading: ShowMessage is called on the thread that called the document (the user-interface
// thread). The cursor calls and ScanFinished come from scan threads: an implementation must hand them to its
// user-interface thread without blocking, and must stay callable for as long as a scan of any
// session may run (the document shares ownership of the host with its sessions' workers).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ScanSession;

// How one scan ended, as its worker tells the host: what a snapshot of it needs.
struct ScanOutcome {
    std::string path;                       // the scanned folder, a table key
    std::shared_ptr<ScanSession> session;   // the session whose table holds the scan's records
    uint32_t clusterSize = 0;               // the cluster size the sizes were rounded to (0: none)
    bool actualAllocation = false;
    bool countLinksOnce = false;
    bool includeDotFolders = false;
    bool followsChange = false;  // started by live updates (ScanRequest::followsChange)
    bool stopped = false;  // the scan was stopped (a reset, an exit): its totals are partial
    // Not 0: the scan stopped because descriptors ran out; the soft open-file limit then.
    uint64_t descriptorLimit = 0;
};

class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    // A message box with an OK button and the program's caption.
    virtual void ShowMessage(std::string_view text) = 0;
    // The busy-while-working cursor, for the time a scan runs; calls nest.
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
    // Called on the scan's thread once its scan root is marked done, before the busy cursor
    // ends; an implementation hands it to its own thread without blocking.
    virtual void ScanFinished(const ScanOutcome& outcome) { (void)outcome; }
};
