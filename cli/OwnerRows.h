// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The rows of kestova-scan --owners: Owner (the user's name, or its number when the system has
// none), Files, Size, Allocated, one row per user, largest first; the owners beyond the scan's
// bound are one row "(other)". With a baseline, the columns Before and Change: the user's Size
// in it (empty for a user it did not have) and the change since; users it had who own nothing
// now follow, with zeros.

#include <ostream>
#include <vector>

#include "cli/TableOutput.h"
#include "engine/FileSummary.h"
#include "history/SnapshotTree.h"

class OwnerNames;

// `owners` as FileSummaryStore::OwnersOf gives them; `baseline` null for no comparison, its
// Before and Change empty when `blank`.
void WriteOwnerRows(const std::vector<TypeTotals>& owners, const SnapshotTree* baseline, bool blank,
                    OutputStyle style, OwnerNames& names, std::ostream& out);

// A snapshot's owners as OwnerKey totals.
std::vector<TypeTotals> OwnerTotalsOf(const std::vector<SnapshotOwner>& owners);
