// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FileSummaryFormat.h"

#include <ctime>

#include "engine/ExportFormat.h"
#include "engine/ValueFormat.h"

// Turns summary values into rows and headings of tab-delimited text: counts are grouped, names and
// paths go through ExportText, and a row closes with its own line end.
std::string LargestFilesHeading()
{
    return ExportHeading({"Size", "Allocated", "Modified", "Path"}) + ExportUnderline(4);
}

std::string LargestFileRow(const KeptFile& file)
{
    return GroupDigits(file.bytes) + '\t' + GroupSum(file.allocated) + '\t' +
           IsoTimeText(file.modified) + '\t' + ExportText(file.path) + "\r\n";
}

std::string FileTypesHeading()
{
    return ExportHeading({"Type", "Files", "Size", "Allocated"}) + ExportUnderline(4);
}

std::string OwnersHeading()
{
    return ExportHeading({"Owner", "Files", "Size", "Allocated"}) + ExportUnderline(4);
}

std::string FileTypeRow(const TypeTotals& type)
{
    return ExportText(type.type) + '\t' + GroupSum(type.files, UINT64_MAX) + '\t' +
           GroupSum(type.bytes) + '\t' + GroupSum(type.allocated) + "\r\n";
}

std::string IsoTimeText(FileTime time)
{
    if (time.IsZero()) return {};
    // Whole ticks divide into seconds first, dropping the fraction, and then shift to time_t's
    // epoch: 25000000 ticks are 2 seconds before the shift.
    const int64_t seconds =
        static_cast<int64_t>(time.Ticks() / 10000000ULL) - kFileTimeEpochOffsetSeconds;
    const time_t t = static_cast<time_t>(seconds);
    tm utc{};
    // gmtime_r fills the caller's tm, so threads share no buffer; a time it cannot convert gives
    // empty text.
    if (!gmtime_r(&t, &utc)) return {};
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
