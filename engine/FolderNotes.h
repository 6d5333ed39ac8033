// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a folder's tooltip says about the part of it a scan could not see: the reason it could
// not be read, the pattern that skipped it, a walk cut by Stop Scan, a kernel file system, and
// totals held at the largest value they can count.

#include <string>

#include "engine/FolderStats.h"

class ScanSession;

// One line per mark ("Could not be read: Permission denied", "Skipped by pattern *.cache",
// "Scan stopped", ..., and kSaturatedNote when a total saturated), joined with "\n"; empty
// when the record has none. `session` names the
// patterns (null: the pattern is left out).
inline constexpr const char* kSaturatedNote =
    "Counted more than the largest number shown: a total marked \"+\" is at least that much";

std::string DescribeFolderMarks(const FolderStats& record, const ScanSession* session);

// The system's text for an error number ("Permission denied").
std::string ErrorText(int error);
