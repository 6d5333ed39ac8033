// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// kestova-scan --treemap: the map of a folder the document holds (a scan's, an import's or a
// stored snapshot's), written as SVG with the window's layout code.

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/ScanCommandLine.h"
#include "engine/StatisticsDocument.h"

// Writes the map of `key` to line.treemapFile. Coloured by growth, it compares with the
// snapshot --compare names, else the newest of `key` taken before `beforeMs`. The exit status:
// 0, or 1 (with the reason on `err`) when the file cannot be written or there is no snapshot
// to compare with; no half-written file is left behind.
int WriteTreemapFile(const StatisticsDocument& document, const std::string& key,
                     const ScanCommandLine& line, int64_t beforeMs, std::ostream& err);
