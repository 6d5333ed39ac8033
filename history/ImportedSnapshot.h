// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The snapshot of an imported scan file: the folders an ncdu JSON import put in a table, kept
// like a scan's, with the machine and the time the file names rather than this machine's.
//
// Threading: as SnapshotFromTable (any thread, once the import has ended).

#include <cstdint>

#include "engine/FolderStatsTable.h"
#include "history/SnapshotTree.h"
#include "interchange/NcduImport.h"

// The host a snapshot of an imported file names when its metadata names none.
inline constexpr const char* kImportedHost = "imported";

// `summary` and `options` of the import that filled `table`; `fileTimeMs` (the file's
// modification time) stands in when the file's metadata has no timestamp.
SnapshotTree SnapshotFromImport(const FolderStatsTable& table, const NcduImportSummary& summary,
                                const NcduImportOptions& options, int64_t fileTimeMs);
