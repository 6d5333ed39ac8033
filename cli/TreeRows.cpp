#include "cli/TreeRows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "engine/ExportFormat.h"
#include "engine/FolderOrder.h"
#include "engine/ValueFormat.h"
#include "platform/fs/DirectoryReader.h"
#include "platform/fs/SubfolderListing.h"

namespace {

struct Child {
    std::string name;
    FolderStatsRef stats;
    FolderTotals total;
};

int CompareBy(RowSort sort, const Child& a, const Child& b)
{
    const FolderTotals* x = a.stats ? &a.total : nullptr;
    const FolderTotals* y = b.stats ? &b.total : nullptr;
    switch (sort) {
    case RowSort::Size: return CompareFileSize(x, y);
    case RowSort::Total: return CompareTotalSize(x, y);
    case RowSort::Files: return CompareFileCount(x, y);
    case RowSort::Age: return CompareDaysOld(x, y);
    case RowSort::Name: break;
    }
    return 0;
}

class RowWriter {
public:
    RowWriter(const StatisticsDocument& document, const TreeRowsFormat& format, std::ostream& out)
        : m_document(document), m_format(format), m_out(out)
    {
    }

    void WriteHeading()
    {
        if (m_format.longFormat) {
            m_out << ExportHeading({"Path", "Size", "Allocated", "Files", "Newest"})
                  << ExportUnderline(5);
        } else {
            const auto columns = ExportColumns(m_format.filesColumn);
            m_out << ExportHeading(columns) << ExportUnderline(columns.size());
        }
    }

    // `fd` is the folder, opened by the caller, or < 0 when it cannot be opened.
    void Visit(int fd, const std::string& key, unsigned level, const FolderStatsRef& stats)
    {
        if (!stats) return;  // never scanned: no line, and nothing below it was scanned
        const bool expanded = level < m_format.depth;
        WriteRow(key, expanded ? stats->own.Snapshot() : stats->total.Snapshot());
        if (!expanded || fd < 0) return;
        for (const Child& child : ListChildren(fd, key)) {
            const int childFd = OpenFolderAt(fd, child.name.c_str());
            Visit(childFd, key + child.name + "/", level + 1, child.stats);
            if (childFd >= 0) close(childFd);
        }
    }

private:
    std::vector<Child> ListChildren(int fd, const std::string& key)
    {
        std::vector<Child> children;
        for (std::string& name : ListSubfolderNames(fd, m_format.includeDotFolders)) {
            Child child{std::move(name), nullptr, {}};
            child.stats = m_document.FindFolderStats(key + child.name + "/");
            if (child.stats) child.total = child.stats->total.Snapshot();
            children.push_back(std::move(child));
        }
        std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
            const int c = CompareNamesNoCase(a.name, b.name);
            return c != 0 ? c < 0 : a.name < b.name;
        });
        if (m_format.sort != RowSort::Name) {
            std::stable_sort(children.begin(), children.end(), [&](const Child& a, const Child& b) {
                return CompareBy(m_format.sort, a, b) < 0;
            });
        }
        return children;
    }

    void WriteRow(const std::string& key, const FolderTotals& totals)
    {
        if (!m_format.longFormat) {
            m_out << ExportRow(key, totals, m_format.filesColumn);
            return;
        }
        m_out << ExportNameField(key) << '\t' << GroupDigits(totals.bytes.Bits()) << '\t'
              << GroupDigits(totals.allocated.Bits()) << '\t' << GroupDigits(totals.files) << '\t'
              << FormatIsoTime(totals.newest) << "\r\n";
    }

    const StatisticsDocument& m_document;
    const TreeRowsFormat& m_format;
    std::ostream& m_out;
};

}  // namespace

std::string FormatIsoTime(FileTime time)
{
    if (time.IsZero()) return {};
    const int64_t seconds =
        static_cast<int64_t>(time.Ticks() / 10000000ULL) - kFileTimeEpochOffsetSeconds;
    const time_t t = static_cast<time_t>(seconds);
    tm utc{};
    if (!gmtime_r(&t, &utc)) return {};
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void WriteTreeRows(const StatisticsDocument& document, const std::string& rootKey,
                   const TreeRowsFormat& format, std::ostream& out)
{
    RowWriter writer(document, format, out);
    writer.WriteHeading();
    const int fd = OpenFolderAt(AT_FDCWD, rootKey.c_str());
    writer.Visit(fd, rootKey, 0, document.FindFolderStats(rootKey));
    if (fd >= 0) close(fd);
}
