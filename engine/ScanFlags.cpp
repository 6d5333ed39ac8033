// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ScanFlags.h"

// Storage for both flags, which start clear before any scan.
std::atomic<uint32_t> g_stopScans{0};
std::atomic<uint32_t> g_statsChanged{0};
