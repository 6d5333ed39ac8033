// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The child probe: settles the expand buttons of newly listed folders off the user-interface
// thread.
//
// Threading: the worker owns its request (item ids with copied paths) and shares only its
// session's stop flag, which it tests before each item; it runs the directory probe on its own
// thread and hands results in batches to the tree through the sink's queued calls, never
// waiting for the user-interface thread, so a reset's wait for it always ends. The tree applies
// a result only if the item with that id still exists.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ScanSession.h"
#include "tree/ProbeResultSink.h"

// A folder to probe: its name (in the request's name buffer) below one of the request's parent
// paths (a listing's children share one), so that a request for a million children copies one
// buffer of names, not a million paths. With an empty parent path the name is the folder's
// whole path.
struct ChildProbeItem {
    uint64_t itemId;
    uint32_t parent;     // index into ChildProbeRequest::parents
    uint32_t nameStart;  // in ChildProbeRequest::names
    uint32_t nameLength;
};

struct ChildProbeRequest {
    ScanSessionRef session;
    std::shared_ptr<ProbeResultSink> sink;
    std::vector<std::string> parents;  // paths ending with "/", or empty
    std::string names;                 // the items' names, one after another
    std::vector<ChildProbeItem> items;
    bool includeDotFolders = false;
    // Files count as children too (the tree shows file rows).
    bool withFiles = false;
    // Results leave at least this often, and at the latest after kMaxBatch items.
    std::chrono::milliseconds batchInterval{50};
    // Test seam: runs on the worker before each item's probe.
    std::function<void(const std::string& path)> beforeItem;
};

inline constexpr size_t kMaxProbeBatch = 512;

void ChildProbeThreadProc(ChildProbeRequest request);
