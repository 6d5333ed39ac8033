// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Largest Files pane: the files each scan kept below the folder selected in the tree (every
// kept file when nothing below a drive is selected), and the file types of that folder, in two
// tabs. Choosing a type filters the files to it. On a file: Open Containing Folder (also a
// double click), Move to Trash (asks first; the file then leaves its folder's totals, every
// scanned ancestor's and the list), Copy Path; Export writes the shown tab as tab-separated
// text.
//
// The pane reads the session's FileSummaryStore and never the tree: it asks the document for
// the selected folder on its own timer and reads the store again when the folder, the session
// or the store changed, and every tick while a scan runs (twice a second).
// Threading: user-interface thread only.

#include <QWidget>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "platform/shell/DesktopActions.h"

class CDorvaneDoc;
class FileTypesModel;
class LargestFilesModel;
class QComboBox;
class QIODevice;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class ScanSession;
struct KeptFile;

class LargestFilesPane : public QWidget {
    Q_OBJECT
public:
    explicit LargestFilesPane(CDorvaneDoc* doc, QWidget* parent = nullptr);
    ~LargestFilesPane() override;

    // Reads the store again now (when `force`, also if nothing seems to have changed).
    void Refresh(bool force = false);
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
    LargestFilesModel& Files() const { return *m_files; }
    FileTypesModel& Types() const { return *m_types; }

    // Seam of the file prompt; tests replace it. (The context menu, the file manager and the
    // trash are the document's services; a file goes to the trash through the folder
    // descriptor its check reached.)
    std::function<std::optional<std::string>()> m_askExportFileName;

private:
    void BuildFilesTab();
    void BuildTypesTab();
    void OnFilterChosen(int index);
    void OnTypeChosen();
    void ShowContextMenu(const QPoint& pos);
    void ReadStore();
    void FillFilterBox();
    const KeptFile* SelectedFile() const;

    CDorvaneDoc* m_doc;
    LargestFilesModel* m_files;
    FileTypesModel* m_types;
    QTabWidget* m_tabs;
    QTableView* m_filesView;
    QTableView* m_typesView;
    QComboBox* m_filterBox;
    QLabel* m_typesScope;
    QTimer m_poll;
    std::string m_folder;
    const ScanSession* m_readSession = nullptr;
    uint64_t m_readRevision = ~uint64_t{0};
    bool m_fillingFilter = false;
};
