// SPDX-License-Identifier: GPL-3.0-or-later

#include "tree/LargestFilesModel.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>

#include "engine/FolderOrder.h"
#include "engine/ValueFormat.h"

namespace {

// Turns lists of plain values into table cells for two Qt models that work alike. Rebuild refills
// m_rows with indices into the stored values and sorts those indices; data, the row lookups and
// rowCount then go through m_rows, so a row number means nothing without it. Each change of
// values, filter, names or order runs Rebuild between beginResetModel and endResetModel, which
// makes attached views drop their old indexes. The filters, sort column and sort order live in
// members, so they outlast a new set of values.
std::string_view NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
}

// Keeps the trailing slash, so the root stays visible: "/home/a.txt" gives "/home/" and "/a.txt"
// gives "/". A path without a slash gives an empty view. The result borrows from `path` and must
// not outlive it.
std::string_view FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash + 1);
}

// Paths are kept as raw bytes and decoded only for display. The length is passed along because a
// view into the middle of a path has no terminator of its own.
QString Shown(std::string_view bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// A zero time means no time is known and leaves the cell empty, instead of showing the date of
// tick zero.
QString ShownTime(FileTime time)
{
    if (time.IsZero()) return {};
    // 10000 ticks make one millisecond; the offset then moves the start of counting to the Unix
    // epoch, in milliseconds as well. The result is shown in local time.
    const qint64 ms =
        static_cast<qint64>(time.Ticks() / 10000) - kFileTimeEpochOffsetSeconds * qint64(1000);
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString ShownNumber(uint64_t value)
{
    return QString::fromStdString(GroupDigits(value));
}

// Numbers go to the right so their digits line up. `firstNumeric` is the first column of numbers,
// and this works because both Column enums put their text columns before it.
QVariant Alignment(int column, int firstNumeric)
{
    return column >= firstNumeric ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                  : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
}

// Compares instead of subtracting: the difference of two unsigned 64-bit sizes would wrap, and
// would not fit an int.
template <class T>
int Compare(T a, T b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Sorts `rows` (indices in the values' own order) stably by `compare`, ascending or not.
template <class Compare>
void SortRows(std::vector<size_t>& rows, Qt::SortOrder order, Compare compare)
{
    std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) {
        const int c = compare(a, b);
        // Descending order flips the test rather than reversing the result, so ties stay in index
        // order both ways. Sizes 5, 9, 5 give the indices 1, 0, 2 descending and 0, 2, 1
        // ascending.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
}

}  // namespace

// ---- Files ----

int LargestFilesModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children, so Qt expects 0 here.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LargestFilesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

// The row goes through FileAt, so an invalid index (row -1) ends as an empty value. The tooltip
// holds the full path in every column, since the cells split it and may be cut.
QVariant LargestFilesModel::data(const QModelIndex& index, int role) const
{
    const KeptFile* file = FileAt(index.row());
    if (!file) return {};
    if (role == Qt::TextAlignmentRole) return Alignment(index.column(), SizeColumn);
    if (role == Qt::ToolTipRole) return Shown(file->path);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case NameColumn: return Shown(NameOf(file->path));
    case FolderColumn: return Shown(FolderOf(file->path));
    case SizeColumn: return ShownNumber(file->bytes);
    case AllocatedColumn: return ShownNumber(file->allocated);
    case ModifiedColumn: return ShownTime(file->modified);
    default: return {};
    }
}

QVariant LargestFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kTitles[kColumns] = {"Name", "Folder", "Size", "Allocated",
                                                  "Modified"};
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kTitles[section]);
    if (role == Qt::TextAlignmentRole) return Alignment(section, SizeColumn);
    return {};
}

// The choice is stored before Rebuild reads it, and later calls of SetFiles or the filters sort by
// it again.
void LargestFilesModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    beginResetModel();
    Rebuild();
    endResetModel();
}

// Frees the old values, so pointers from FileAt taken before this call are dead after it.
void LargestFilesModel::SetFiles(std::vector<KeptFile> files)
{
    beginResetModel();
    m_files = std::move(files);
    Rebuild();
    endResetModel();
}

void LargestFilesModel::SetTypeFilter(std::optional<std::string> type,
                                      std::vector<std::string> named)
{
    beginResetModel();
    m_filter = std::move(type);
    m_named = std::move(named);
    Rebuild();
    endResetModel();
}

// The pointer leads into m_files: it survives sorting and filtering, though its row may change,
// but not SetFiles.
const KeptFile* LargestFilesModel::FileAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return nullptr;
    return &m_files[m_rows[static_cast<size_t>(row)]];
}

// Searches only the rows shown, so a file that the filters hide gives -1 as well.
int LargestFilesModel::RowOf(const std::string& path) const
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_files[m_rows[row]].path == path) return static_cast<int>(row);
    return -1;
}

void LargestFilesModel::SetFilter(const KeptFileFilter& filter)
{
    beginResetModel();
    m_fileFilter = filter;
    Rebuild();
    endResetModel();
}

// The cheap tests on numbers come first; the type is worked out from the name only when a type
// filter is set.
bool LargestFilesModel::Passes(const KeptFile& file) const
{
    const KeptFileFilter& f = m_fileFilter;
    if (f.owner && *f.owner != (f.byGroup ? file.gid : file.uid)) return false;
    // The size bound is strict: with a bound of 1048576 bytes a file of exactly that size is left
    // out, and one of 1048577 passes.
    if (!f.written.Holds(file.modified) || file.bytes <= f.largerThan) return false;
    if (!m_filter) return true;
    const std::string type = FileTypeOf(NameOf(file.path));
    if (*m_filter != kOtherTypes) return type == *m_filter;
    // The "other" filter is the complement of the named types: with A and B named, a file of type
    // C passes and one of type A does not.
    return std::find(m_named.begin(), m_named.end(), type) == m_named.end();
}

// Indices are collected in ascending order first, and the stable sort relies on that to keep rank
// order among equal keys. An unknown sort column leaves the rows in rank order.
void LargestFilesModel::Rebuild()
{
    m_rows.clear();
    for (size_t i = 0; i < m_files.size(); ++i)
        if (Passes(m_files[i])) m_rows.push_back(i);
    const auto& f = m_files;
    switch (m_sortColumn) {
    case NameColumn:
        SortRows(m_rows, m_sortOrder, [&](size_t a, size_t b) {
            return CompareNamesNoCase(NameOf(f[a].path), NameOf(f[b].path));
        });
        break;
    case FolderColumn:
        SortRows(m_rows, m_sortOrder, [&](size_t a, size_t b) {
            return CompareNamesNoCase(FolderOf(f[a].path), FolderOf(f[b].path));
        });
        break;
    case SizeColumn:
        SortRows(m_rows, m_sortOrder, [&](size_t a, size_t b) { return Compare(f[a].bytes, f[b].bytes); });
        break;
    case AllocatedColumn:
        SortRows(m_rows, m_sortOrder,
                 [&](size_t a, size_t b) { return Compare(f[a].allocated, f[b].allocated); });
        break;
    case ModifiedColumn:
        SortRows(m_rows, m_sortOrder, [&](size_t a, size_t b) {
            return Compare(f[a].modified.Ticks(), f[b].modified.Ticks());
        });
        break;
    default: break;  // rank order
    }
}

// ---- Types ----

int FileTypesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileTypesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant FileTypesModel::data(const QModelIndex& index, int role) const
{
    const TypeTotals* type = TypeAt(index.row());
    if (!type) return {};
    if (role == Qt::TextAlignmentRole) return Alignment(index.column(), FilesColumn);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    // Inside this class NameOf is the member, which hides the path helper of the same name above.
    case TypeColumn: return NameOf(type->type);
    case FilesColumn: return ShownNumber(type->files);
    case SizeColumn: return ShownNumber(type->bytes);
    case AllocatedColumn: return ShownNumber(type->allocated);
    case ShareColumn: {
        // The share is taken of all types together: a rank of 250 in a total of 1000 shows
        // "25.0%". A total of zero shows "0.0%" instead of dividing by it.
        const double share = m_total ? 100.0 * static_cast<double>(type->Rank()) /
                                           static_cast<double>(m_total)
                                     : 0.0;
        return QStringLiteral("%1%").arg(share, 0, 'f', 1);
    }
    default: return {};
    }
}

QVariant FileTypesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kTitles[kColumns] = {"Type", "Files", "Size", "Allocated", "Share"};
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole)
        return section == TypeColumn ? m_title : QString::fromLatin1(kTitles[section]);
    if (role == Qt::TextAlignmentRole) return Alignment(section, FilesColumn);
    return {};
}

void FileTypesModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    beginResetModel();
    Rebuild();
    endResetModel();
}

// The total is summed here once, since sorting changes neither the values nor their sum.
void FileTypesModel::SetTypes(std::vector<TypeTotals> types)
{
    beginResetModel();
    m_types = std::move(types);
    m_total = 0;
    for (const TypeTotals& t : m_types) m_total += t.Rank();
    Rebuild();
    endResetModel();
}

// Sorts again because the first column sorts by the shown name, and the reset also makes views
// fetch the new title.
void FileTypesModel::SetNames(std::function<QString(const std::string&)> nameOf, QString title)
{
    beginResetModel();
    m_nameOf = std::move(nameOf);
    m_title = std::move(title);
    Rebuild();
    endResetModel();
}

QString FileTypesModel::NameOf(const std::string& name) const
{
    return m_nameOf ? m_nameOf(name) : Shown(name);
}

const TypeTotals* FileTypesModel::TypeAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return nullptr;
    return &m_types[m_rows[static_cast<size_t>(row)]];
}

int FileTypesModel::RowOf(const std::string& type) const
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_types[m_rows[row]].type == type) return static_cast<int>(row);
    return -1;
}

// Goes through m_types, not m_rows, so the order does not depend on how the user sorted the table.
std::vector<std::string> FileTypesModel::TypeNames() const
{
    std::vector<std::string> names;
    for (const TypeTotals& t : m_types) names.push_back(t.type);
    return names;
}

// Nothing is filtered here: m_rows starts as 0, 1, 2 and so on, one index for each type, and is
// then sorted.
void FileTypesModel::Rebuild()
{
    m_rows.resize(m_types.size());
    for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i] = i;
    const auto& t = m_types;
    switch (m_sortColumn) {
    case TypeColumn:
        SortRows(m_rows, m_sortOrder, [&](size_t a, size_t b) {
            if (!m_nameOf) return CompareNamesNoCase(t[a].type, t[b].type);
            // With a name function the order follows the text the user sees, not the number behind
            // it. The function runs for both sides of each comparison, so it should be quick.
            return NameOf(t[a].type).compare(NameOf(t[b].type), Qt::CaseInsensitive);
        });
        break;
    case FilesColumn:
        SortRows(m_rows, m_sortOrder, [&](size_t a, size_t b) { return Compare(t[a].files, t[b].files); });
        break;
    case SizeColumn:
        SortRows(m_rows, m_sortOrder, [&](size_t a, size_t b) { return Compare(t[a].bytes, t[b].bytes); });
        break;
    case AllocatedColumn:
        SortRows(m_rows, m_sortOrder,
                 [&](size_t a, size_t b) { return Compare(t[a].allocated, t[b].allocated); });
        break;
    case ShareColumn:
        // Sorts by the rank itself: the total is the same for each row, so this is the order of
        // the shares without their rounding.
        SortRows(m_rows, m_sortOrder, [&](size_t a, size_t b) { return Compare(t[a].Rank(), t[b].Rank()); });
        break;
    default: break;
    }
}
