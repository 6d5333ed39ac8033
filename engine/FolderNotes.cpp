// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FolderNotes.h"

#include <cstring>

#include "engine/ScanSession.h"

// Turns the marks on a folder's record into tooltip text, one line per mark in a fixed order, and
// error numbers into the system's wording. MarkDetail serves two marks: an error number for an
// unreadable folder, a pattern number for a skipped one.
std::string ErrorText(int error)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

std::string DescribeFolderMarks(const FolderStats& record, const ScanSession* session)
{
    const uint32_t marks = record.Marks();
    // Saturation is no mark but a state of the totals, so a record without marks can still give a
    // line.
    const bool saturated = record.total.Snapshot().IsSaturated();
    if (!marks && !saturated) return {};
    std::string text;
    const auto line = [&text](const std::string& s) {
        if (!text.empty()) text += '\n';
        text += s;
    };
    if (marks & FOLDER_UNREADABLE)
        line("Could not be read: " + ErrorText(static_cast<int>(record.MarkDetail())));
    if (marks & FOLDER_SKIPPED) {
        const std::string pattern = session ? session->PatternText(record.MarkDetail()) : "";
        line(pattern.empty() ? std::string("Skipped by pattern") : "Skipped by pattern " + pattern);
    }
    if (marks & FOLDER_KERNEL_FS) line("Not scanned: a kernel file system");
    if (marks & FOLDER_CUT) line("Scan stopped");
    if (marks & FOLDER_UNWATCHED) line("Not watched for changes: Refresh it to update");
    if (saturated) line(kSaturatedNote);
    return text;
}
