// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/DriveUsage.h"

#include <sys/stat.h>

// Gathers a drive's usage figures and turns them into labelled rows and sentences.
// MeasureDriveUsage fills a DriveUsage once; the other functions only read it, so they may be
// called in any order after that. WriteDriveUsage prints the rows DriveUsageLines builds, so a new
// row belongs there alone. An empty `space` and a false `procReadable` mark what is unknown: the
// rows leave those figures out and DriveUsageNotes says why.
int64_t DriveUsage::NotAccountedFor() const
{
    if (!space) return 0;
    // Each figure is made signed before the subtraction, so used 100, found 120 and deleted 0 give
    // -20 instead of wrapping to a huge unsigned number.
    return static_cast<int64_t>(space->used) - static_cast<int64_t>(found) -
           static_cast<int64_t>(deleted.bytes);
}

DriveUsage MeasureDriveUsage(const std::string& root, uint64_t found, uint32_t unreadableFolders,
                             const std::string& procRoot)
{
    DriveUsage usage;
    usage.root = root;
    usage.found = found;
    usage.unreadableFolders = unreadableFolders;
    usage.space = QueryDriveSpace(root);
    struct stat st {};
    // The device number from stat selects the file system to look on; without it, or without the
    // space, the deleted files count as unmeasured rather than as 0 bytes.
    if (usage.space && stat(root.c_str(), &st) == 0)
        usage.deleted = FindDeletedOpenFiles(st.st_dev, procRoot, procRoot + "/self/mountinfo");
    else
        usage.deleted.procReadable = false;
    return usage;
}

std::vector<DriveUsageLine> DriveUsageLines(const DriveUsage& usage, size_t holders)
{
    std::vector<DriveUsageLine> lines;
    const auto add = [&](std::string label, uint64_t value) {
        lines.push_back({std::move(label), static_cast<int64_t>(value)});
    };
    if (usage.space) {
        add("Size", usage.space->size);
        add("Used", usage.space->used);
        add("Free", usage.space->free);
    }
    add("Found by the scan", usage.found);
    add("Unreadable folders", usage.unreadableFolders);
    if (usage.deleted.procReadable) add("Deleted but still open", usage.deleted.bytes);
    if (usage.space) lines.push_back({"Not accounted for", usage.NotAccountedFor()});
    for (size_t i = 0; i < usage.deleted.holders.size() && i < holders; ++i) {
        const DeletedFileHolder& h = usage.deleted.holders[i];
        add("Held open by " + h.name + " (" + std::to_string(h.pid) + ")", h.bytes);
    }
    return lines;
}

void WriteDriveUsage(const DriveUsage& usage, std::ostream& out, size_t holders)
{
    for (const DriveUsageLine& line : DriveUsageLines(usage, holders))
        out << line.label << '\t' << line.value << '\n';
}

std::vector<std::string> DriveUsageNotes(const DriveUsage& usage)
{
    std::vector<std::string> notes;
    if (!usage.space) notes.push_back("the file system did not tell its size");
    if (!usage.deleted.procReadable) {
        notes.push_back("the processes could not be read: deleted but open files are not measured");
        // The notes below qualify a reading of the processes, so they mean nothing when there was
        // none.
        return notes;
    }
    if (usage.deleted.processesHidden)
        notes.push_back("/proc hides other users' processes (hidepid): files they hold open are "
                        "not measured");
    if (const uint32_t n = usage.deleted.processesNotInspected)
        notes.push_back(std::to_string(n) + (n == 1 ? " process" : " processes") +
                        " could not be inspected: files " + (n == 1 ? "it holds" : "they hold") +
                        " open are not measured");
    return notes;
}
