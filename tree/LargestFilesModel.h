// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The tables of the Largest Files pane: the kept files (Name, Folder, Size, Allocated,
// Modified) and the file types (Type, Files, Size, Allocated, Share), each sortable by any
// column and, for the files, filtered to one type.
//
// Both keep their rows as plain values taken from the scan's file summaries; sorting and
// filtering reorder indices, never the values. Equal keys keep the summaries' own order (rank,
// then path), so every order is stable and repeatable.
// Threading: user-interface thread only.

#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/FileSummary.h"

// What the files shown must be beside their type: of one owner (a user's number, or a
// group's), written within a window of time, larger than a size.
struct KeptFileFilter {
    std::optional<uint32_t> owner;
    bool byGroup = false;  // `owner` is a group's number
    KeptFileWindow written;
    uint64_t largerThan = 0;  // bytes (the Size column)
    bool operator==(const KeptFileFilter&) const = default;
};

class LargestFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, FolderColumn, SizeColumn, AllocatedColumn, ModifiedColumn, kColumns };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // The files in rank order; the filter and the order stay.
    void SetFiles(std::vector<KeptFile> files);
    // Only files of this type (FileTypeOf's text; kOtherTypes: types not among `named`); none:
    // every file.
    void SetTypeFilter(std::optional<std::string> type, std::vector<std::string> named = {});
    const std::optional<std::string>& TypeFilter() const { return m_filter; }
    void SetFilter(const KeptFileFilter& filter);
    const KeptFileFilter& Filter() const { return m_fileFilter; }
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // The file shown at `row`, or null.
    const KeptFile* FileAt(int row) const;
    // The row of the file with this path, or -1.
    int RowOf(const std::string& path) const;

private:
    void Rebuild();
    bool Passes(const KeptFile& file) const;

    std::vector<KeptFile> m_files;
    std::vector<size_t> m_rows;  // indices into m_files, filtered and in display order
    std::optional<std::string> m_filter;
    std::vector<std::string> m_named;
    KeptFileFilter m_fileFilter;
    int m_sortColumn = SizeColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};

class FileTypesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TypeColumn, FilesColumn, SizeColumn, AllocatedColumn, ShareColumn, kColumns };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    void SetTypes(std::vector<TypeTotals> types);
    // How the first column shows (and sorts) a row's name, and its title: for the owners,
    // whose rows are named by number.
    void SetNames(std::function<QString(const std::string&)> nameOf, QString title);
    const TypeTotals* TypeAt(int row) const;
    int RowOf(const std::string& type) const;
    // The named types (for the filter's "other" entry), in rank order.
    std::vector<std::string> TypeNames() const;
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

private:
    void Rebuild();

    QString NameOf(const std::string& name) const;

    std::vector<TypeTotals> m_types;
    std::function<QString(const std::string&)> m_nameOf;
    QString m_title = QStringLiteral("Type");
    std::vector<size_t> m_rows;
    uint64_t m_total = 0;  // the sum of the types' ranks: the folder's size with overhead
    int m_sortColumn = SizeColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
