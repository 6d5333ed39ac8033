// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Largest Files pane: the files each scan kept below the folder selected in the tree (every
// kept file when nothing below a drive is selected), the file types of that folder and its
// owners (by user, or by group), in three tabs. Choosing a type or an owner filters the files to
// it; the files are filtered by their write time ("older than N days", "changed in the last N
// days", against the present) and by size too. On a file: Open Containing Folder (also a
// double click), Move to Trash (asks first; the file then leaves its folder's totals, every
// scanned ancestor's and the list), Copy Path; Export writes the shown tab as tab-separated
// text.
//
// The pane reads the session's FileSummaryStore and never the tree: it asks the document for
// the selected folder on its own timer and reads the store again when the folder, the session
// or the store changed, and every tick while a scan runs (twice a second). Hidden, it reads
// nothing (a read visits every kept file and type below the folder, and live updates change the
// store all the time): it reads when shown again.
// Threading: user-interface thread only.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/DesktopActions.h"

class CDorvaneDoc;
class FileTypesModel;
class OwnerNames;
class QCheckBox;
class QSpinBox;
class LargestFilesModel;
class QComboBox;
class QIODevice;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class ScanSession;
class FileSummaryStore;
struct KeptFile;
struct TypeTotals;

class LargestFilesPane : public QWidget {
    Q_OBJECT
public:
    explicit LargestFilesPane(CDorvaneDoc* doc, QWidget* parent = nullptr);
    ~LargestFilesPane() override;

    // Reads the store again now (when `force`, also if nothing seems to have changed).
    void Refresh(bool force = false);
    // What the pane's timer does: Refresh while the pane is shown, nothing while it is hidden.
    void Poll();
    // Times the store was read (a seam for tests).
    uint64_t Reads() const { return m_reads; }
    // The folder whose files are shown (a table key).
    const std::string& Folder() const { return m_folder; }

    // Commands on the selected file (nothing when no file is selected).
    void OpenContainingFolder();
    void MoveSelectedToTrash();
    void CopySelectedPath();
    void ExportList();
    // The shown tab's rows, in their shown order, as tab-separated text; false when a write
    // failed.
    bool WriteList(QIODevice& out) const;
    // Filters the files to one type (none: every type) and shows it in the filter box.
    void FilterByType(std::optional<std::string> type);
    void SelectFile(const std::string& path);

    // The tab, the orders and the column widths, for the window's settings.
    QByteArray SaveState() const;
    void RestoreState(const QByteArray& state);

    QTabWidget* Tabs() const { return m_tabs; }
    QTableView* FilesView() const { return m_filesView; }
    QTableView* TypesView() const { return m_typesView; }
    QTableView* OwnersView() const { return m_ownersView; }
    FileTypesModel& Owners() const { return *m_owners; }
    QCheckBox* ByGroupBox() const { return m_byGroup; }
    QComboBox* OwnerFilterBox() const { return m_ownerBox; }
    // The age filter: any age, older than, changed in the last (m_daysBox days).
    enum AgeChoice { AnyAge, OlderThan, ChangedWithin };
    QComboBox* AgeBox() const { return m_ageBox; }
    QSpinBox* DaysBox() const { return m_daysBox; }
    QSpinBox* LargerThanBox() const { return m_largerThanBox; }  // MiB; 0: any size
    // Filters the files to one owner (a user's number, or a group's when the owners are shown
    // by group; none: every owner).
    void FilterByOwner(std::optional<uint32_t> owner);
    LargestFilesModel& Files() const { return *m_files; }
    FileTypesModel& Types() const { return *m_types; }

    // (The file prompt, the context menu, the file manager and the trash are the document's
    // services; a file goes to the trash through the folder descriptor its check reached.)

private:
    void BuildFilesTab();
    void BuildTypesTab();
    void BuildOwnersTab();
    QWidget* BuildFileFilters(QWidget* page);
    void ReadOwners(const FileSummaryStore& store);
    void FillOwnerBox();
    void OnOwnerChosen();
    void ApplyFileFilter();
    void ShowOwners();
    QString OwnerShown(const std::string& id) const;
    void OnFilterChosen(int index);
    void OnTypeChosen();
    void ShowContextMenu(const QPoint& pos);
    void ReadStore();
    void FillFilterBox();
    void showEvent(QShowEvent* event) override;
    const KeptFile* SelectedFile() const;

    CDorvaneDoc* m_doc;
    LargestFilesModel* m_files;
    FileTypesModel* m_types;
    QTabWidget* m_tabs;
    QTableView* m_filesView;
    QTableView* m_typesView;
    QComboBox* m_filterBox;
    QLabel* m_typesScope;
    FileTypesModel* m_owners;
    QTableView* m_ownersView = nullptr;
    QLabel* m_ownersScope = nullptr;
    QCheckBox* m_byGroup = nullptr;
    QComboBox* m_ownerBox = nullptr;
    QComboBox* m_ageBox = nullptr;
    QSpinBox* m_daysBox = nullptr;
    QSpinBox* m_largerThanBox = nullptr;
    std::unique_ptr<OwnerNames> m_names;
    std::vector<TypeTotals> m_ownerKeys;  // the folder's owners by OwnerKey
    QTimer m_poll;
    std::string m_folder;
    const ScanSession* m_readSession = nullptr;
    uint64_t m_readRevision = ~uint64_t{0};
    bool m_fillingFilter = false;
    uint64_t m_reads = 0;
};
