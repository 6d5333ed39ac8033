// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The two process-wide flags shared with worker threads.
//
// g_stopScans: mirrors the document's session stop: set by the document's reset when it stops
// the session's workers and waits for them, cleared once the new session has begun (also when
// the document is destroyed). Workers test their own session's flag (ScanSession), never this
// one, so a destroyed or reset document never leaves later scans in the process stopped.
// g_statsChanged: set by scan threads whenever statistics grew; the main frame's timer clears it
// after refreshing the views. Both are atomics used with relaxed ordering: they carry no data.

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> g_stopScans;
extern std::atomic<uint32_t> g_statsChanged;

// Sets g_statsChanged without writing the shared cache line when it is already set, so that
// many scan threads do not fight over it.
inline void MarkStatsChanged()
{
    if (!g_statsChanged.load(std::memory_order_relaxed))
        g_statsChanged.store(1, std::memory_order_relaxed);
}
