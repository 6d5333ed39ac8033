// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// --prometheus: the metrics of a finished scan, for node_exporter's textfile collector.

#include <ostream>
#include <string>

#include "cli/ScanCommandLine.h"
#include "engine/StatisticsDocument.h"

// Writes the metrics of the scan of `key` (its folders down to the command line's depth) to
// the command line's output: a file replaced at once by a rename, or standard output. Returns
// the exit status; a failure is said on `err` and leaves the file as it was.
int WriteScanMetrics(const StatisticsDocument& document, const std::string& key,
                     const ScanCommandLine& line, double durationSeconds, std::ostream& out,
                     std::ostream& err);
