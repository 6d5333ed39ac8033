// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folder tree: the document's first view. Top-level items for the drives and for folders
// added as roots; below each, its subfolders listed once, at the item's first expansion, with
// their expand buttons settled by a child-probe worker. Each item's record (TreeItemData) holds
// the path that keys its statistics; the tree stores no statistics itself.
//
// Threading: user-interface thread only. Probe workers get copied paths and item ids and answer
// through queued calls (ProbeResultSink); a result for an item deleted meanwhile is dropped.

#include <QFont>
#include <QIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/DocumentTree.h"
#include "document/RowSource.h"
#include "engine/FolderStats.h"
#include "platform/shell/DesktopActions.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/View.h"
#include "tree/TreeControl.h"
#include "tree/TreeItemData.h"

class CDorvaneDoc;
struct ListedFile;
class QIODevice;
class QMenu;
class ProbeResultSink;
struct ChildProbeRequest;
struct ChildProbeResult;

class CDorvaneView : public View, public TreeRowPane, public DocumentTree {
    Q_OBJECT
public:
    explicit CDorvaneView(QWidget* parent = nullptr);
    ~CDorvaneView() override;
    // The tree view of `doc` (its first view); null without a document or a tree view.
    static CDorvaneView* Of(const CDorvaneDoc* doc);

    void OnInitialUpdate() override;
    void OnDraw(QPainter& painter) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CommandUpdate& update) override;

    // Printing: the listed rows as indented names, with the size chart's labels and bars for the
    // same rows beside them, one text line per row, as many pages as the rows need.
    bool OnPreparePrinting(PrintInfo& info) override;
    void OnBeginPrinting(QPainter& painter, PrintInfo& info) override;
    void OnPrepareDC(QPainter& painter, PrintInfo* info) override;
    void OnPrint(QPainter& painter, PrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, PrintInfo& info) override;
    // The item's nesting level: 0 for a top-level item.
    int GetItemLevel(const FolderNode* item) const;

    bool AddRootItem(std::string& path);
    // A top-level item for an imported scan whose records stand under `key`.
    void AddImportedItem(const std::string& key, bool hasChildren) override;
    // True for a folder of an imported scan: listed from the import, never scanned or changed.
    bool IsImported(const std::string& path) const;
    // The folder given to scan (a top-level item's path) that an item, or a path, lies in: where
    // a move to the trash reaches it from again. Empty when no top-level item holds the path.
    std::string ScannedRootOf(const FolderNode* item) const;
    std::string ScannedRootOf(const std::string& path) const;
    void AddDriveRoots();
    void InsertSubfolderItems(FolderNode* item, const TreeItemData& record, bool probeNow,
                              std::vector<FolderNode*>* newItems);
    void StartChildProbe(const std::vector<FolderNode*>& newItems);
    void StartProbeWorker(ChildProbeRequest request);
    void InsertImportedItems(FolderNode* item, const std::string& parentPath);
    void UpdateChildIndicator(FolderNode* item);
    void DeleteChildItems(FolderNode* item);
    bool FindItemByPath(FolderNode*& item, const std::string& path) const;
    bool UpdateListedFolders(const std::string& path) override;
    bool UpdateListedSubfolders(const std::string& path) override;
    void FolderMoved(const std::string& from, const std::string& to) override;
    void GetSelectedPath(std::string& text) const override;
    TreeItemData* GetSelectedItemData() const;
    FolderStatsRef LookupItemStats(const TreeItemData* record = nullptr) const;
    void FreeAllItemData();

    // Include, exclude and the orders of a folder's subfolders.
    void SetExcluded(FolderNode* item, bool excluded);
    void SetSortOrder(FolderNode* item, uint32_t order);
    // `item` null: the selected item. True if the children were sorted.
    bool SortChildren(FolderNode* item, uint32_t order);
    void ApplySortOrder(FolderNode* item);
    // The order ApplySortOrder takes: the item's own, else its parent's, else by name.
    uint32_t FirstExpansionOrder(const FolderNode* item) const;

    // Export of the listed rows that have statistics, in the export's format.
    void ExportToFile(const std::string& fileName);
    // Writes the rows; false when a write failed.
    bool WriteExport(QIODevice& file) const;
    // The deleted folder's row goes, and every scanned ancestor loses its totals.
    void RemoveDeletedFolder(const std::string& path);

    // "*": expands the item and every folder below it, listing each folder not listed before
    // (the listings run on several threads at once, the tree is laid out once at the end).
    void ExpandAllBelow(FolderNode* item);

    // View > Show Files: every folder listed once shows its files after its subfolders, with
    // their own statistics (size, allocation as the document counts it, one file, their time).
    bool ShowsFiles() const override { return m_showFiles; }
    void SetShowFiles(bool show) override;
    // The trashed file's row goes, and its folder and every scanned ancestor lose it.
    void RemoveTrashedFile(FolderNode* item);

    void RefreshSelectedFolder();
    // What the document asks of the tree beside the above (DocumentTree).
    void RefreshFolderAt(const std::string& path) override;
    void ScanFirstRoot();
    FolderNode* ItemAtRow(int y) const;
    bool ToggleItemAtRow(int y);

    TreeControl& Tree() const { return *m_tree; }
    // The item's record: the node itself (null stays null).
    TreeItemData* ItemData(const FolderNode* item) const { return const_cast<FolderNode*>(item); }

    // The listed rows on screen, as the charts read them.
    const RowSource& Rows() const override { return m_tree->Model(); }
    size_t FirstVisibleRow() const override;
    QRect ListedRowRect(size_t row) const override;
    size_t RowAtY(int y) const override;
    int RowsThatFit() const override;
    QWidget* Viewport() const override;
    QFont RowFont() const override;
    bool ToggleRowAtY(int y) override { return ToggleItemAtRow(y); }
    bool SelectFolder(const std::string& path) override;
    std::string SelectedPath() const override;
    CDorvaneDoc* GetDoc() const;

    // Start-up options of the drive list, used while the document has no StartupOptions.
    bool m_bAutoAddDrives = true;
    bool m_bIgnoreRemovable = true;
    // Whether the main window shows the file-count chart (the export's Files column).
    std::function<bool()> m_isFileCountShown;
    // (The export's file prompt, the file manager and the trash are the document's services;
    // an item goes to the trash through the folder descriptor its check reached.)
    // Test seam handed to every probe worker: runs on the worker before each folder's probe.
    std::function<void(const std::string& path)> m_beforeProbeItem;

    // The context menu: a right click selects the row under the pointer first; the menu key
    // and Shift+F10 open it at the selected row.
    void OnTreeRightClick(const QPoint& viewportPos, const QPoint& globalPos);
    void OnContextMenuKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A batch of probe results reached the tree (counted whether or not their items survive).
    void ChildIndicatorsSettled(int count);

private:
    void OnItemExpanded(FolderNode* item);
    void OnItemCollapsed(FolderNode* item);
    void ListOnFirstExpansion(FolderNode* item);
    // The listing of InsertSubfolderItems, optionally in name order from the start.
    // With files shown, their listing (the same one) is left in `files`.
    std::vector<FolderNode*> ListSubfolders(FolderNode* item, bool probeNow, bool byName,
                                            std::vector<ListedFile>* files = nullptr);
    void InsertFileItems(FolderNode* item, const std::vector<ListedFile>& files);
    void RemoveFileItems(FolderNode* item);
    void DeleteFileItem(FolderNode* item);
    // Every node listed once, depth first (file rows left out).
    std::vector<FolderNode*> ListedOnceNodes() const;
    // Whether the folder has anything the tree would list below it (with files shown, a file).
    bool HasChildRows(const std::string& path) const;
    // Inserts a listing made elsewhere as the item's children (first-expansion order); the k-th
    // child made is names[from[k]].
    std::vector<FolderNode*> InsertListing(FolderNode* item, std::vector<std::string> names,
                                           std::vector<uint32_t>& from);
    // The folders "*" on `item` lists that are not listed yet: `item` itself or, down the listed
    // part, the first unlisted folder on each path (imported ones left out when `anyImport`).
    std::vector<FolderNode*> UnlistedBelow(FolderNode* item, bool anyImport) const;
    void ApplyProbeResults(const std::vector<ChildProbeResult>& results);
    // UpdateListedFolders (`deep`) or UpdateListedSubfolders.
    bool UpdateListedRows(const std::string& path, bool deep);
    // Below a listed item, the rows follow a new listing of the item (and, when `deep`, of each
    // listed folder below it); `unsettled` gains the folders whose expand buttons a probe has to
    // settle.
    void UpdateListedChildren(FolderNode* item, std::vector<FolderNode*>& unsettled, bool deep);
    void ScrollChartViews(int before, int after);
    int RowHeight() const;
    bool IncludeDotFolders() const;
    void CorrectAncestors(const std::string& path, const FolderTotals& oldTotals);
    void RelistSubfolders(FolderNode* item);
    void InstallContextMenu();
    void TrackContextMenu(const QPoint& globalPos);

    void SortSelected(uint32_t order);
    void OnIncludeInChart();
    void OnExcludeFromChart();
    void OnSortName();
    void OnSortFileSize();
    void OnSortTotalSize();
    void OnSortFileCount();
    void OnSortDaysOld();
    void OnExport();
    void OnExploreFolder();
    void OnDriveUsage();
    void OnUpdateDriveUsage(CommandUpdate& update);
    void OnDeleteFolder();
    void OnStartFolderScan();
    void OnRefresh();
    // On a row of an opened snapshot: its item becomes the snapshot's folder on disk (in the
    // same place, listed from the disk) and the row's folder there is selected, ready to be
    // scanned. False, said in a message box, when that folder is gone: the snapshot stays.
    // True on any other row.
    bool LeaveOpenedSnapshot();
    // Expands from `item` down to the folder `path` below it and returns its item, or the
    // deepest one listed on the way.
    FolderNode* RevealFolder(FolderNode* item, const std::string& path);
    void OnUpdateTreeCommand(CommandUpdate& update);
    // The selected folder when it lies on a local file system (Drive Usage measures it),
    // scanned or not; empty for a file row, an imported scan or snapshot, or any other mount.
    std::string SelectedLocalFolder() const;
    static const CommandTable<CDorvaneView>& Commands();

    // Rows per page at line height h, never fewer than one, so that no row is ever lost.
    int PrintRowsPerPage(int pageHeight, int h) const;
    int PrintPageCount(const PrintInfo& info, int h) const;
    // Rows are listed-row numbers.
    size_t PrintRowsOnPage(size_t first, const QRect& names, int h, QPainter& painter) const;
    void PrintChartColumn(QPainter& painter, const QRect& chart, size_t first, size_t last, int h);

    TreeControl* m_tree;
    // Printing, between begin and end printing (m_printRowCount from preparing the job).
    int m_printRowCount = 0;
    std::optional<QFont> m_printFont;
    QFont m_savedFont;
    int m_printNameWidth = 0;  // printer pixels: the widest indented name plus 10
    // Where the page after the latest printed one starts, so that a job walks the rows once
    // instead of counting down from the first row for every page.
    size_t m_printNextRow = RowSource::kNoRow;
    int m_printNextPage = 0;
    int m_marginX = 0;         // printer pixels: half an inch at each side
    int m_marginY = 0;         // printer pixels: half an inch at top and bottom
    QFont m_font;
    std::vector<QIcon> m_imageList;
    QIcon m_closedIcon;
    QIcon m_openIcon;
    int m_closedImage = 0;
    int m_openImage = 1;
    std::shared_ptr<ProbeResultSink> m_probeSink;
    bool m_showFiles = false;
    bool m_expandingAll = false;      // expansions are ExpandAllBelow's: it lists and repaints
    bool m_sortingNewChildren = false;  // nothing refers to the children being sorted yet
};
