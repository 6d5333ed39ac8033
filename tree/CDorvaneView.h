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
#include <string>
#include <vector>

#include "engine/FolderStats.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/View.h"

class CDorvaneDoc;
class ProbeResultSink;
class TreeItemData;
struct ChildProbeResult;

class CDorvaneView : public View {
    Q_OBJECT
public:
    explicit CDorvaneView(QWidget* parent = nullptr);
    ~CDorvaneView() override;

    void OnInitialUpdate() override;
    void OnDraw(QPainter& painter) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CommandUpdate& update) override;

    bool AddRootItem(std::string& path);
    void AddDriveRoots();
    void InsertSubfolderItems(QTreeWidgetItem* item, const TreeItemData& record, bool probeNow,
                              std::vector<QTreeWidgetItem*>* newItems);
    void StartChildProbe(const std::vector<QTreeWidgetItem*>& newItems);
    void UpdateChildIndicator(QTreeWidgetItem* item);
    void DeleteChildItems(QTreeWidgetItem* item);
    bool FindItemByPath(QTreeWidgetItem*& item, const std::string& path) const;
    bool PruneVanishedFolders(const std::string& path);
    void GetSelectedPath(std::string& text) const;
    TreeItemData* GetSelectedItemData() const;
    FolderStatsRef LookupItemStats(const TreeItemData* record = nullptr) const;
    void FreeAllItemData();

    void RefreshSelectedFolder();
    void ScanFirstRoot();
    QTreeWidgetItem* ItemAtRow(int y) const;
    bool ToggleItemAtRow(int y);

    TreeControl& Tree() const { return *m_tree; }
    TreeItemData* ItemData(const QTreeWidgetItem* item) const;
    CDorvaneDoc* GetDoc() const;

    // Start-up options of the drive list.
    bool m_bAutoAddDrives = true;
    bool m_bIgnoreRemovable = true;
    // Where the drive list comes from (the mount table, unless a test says otherwise).
    std::function<std::vector<std::string>()> m_listDriveRoots;
    std::function<bool(const std::string& root)> m_isRemovableDrive;
    // Test seam handed to every probe worker: runs on the worker before each folder's probe.
    std::function<void(const std::string& path)> m_beforeProbeItem;

signals:
    // A batch of probe results reached the tree (counted whether or not their items survive).
    void ChildIndicatorsSettled(int count);

private:
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void ListOnFirstExpansion(QTreeWidgetItem* item);
    void ApplyProbeResults(const std::vector<ChildProbeResult>& results);
    void PruneChildren(QTreeWidgetItem* item);
    void ScrollChartViews(int before, int after);
    int RowHeight() const;
    bool IncludeDotFolders() const;
    void CorrectAncestors(const std::string& path, const FolderTotals& oldTotals);
    void RelistSubfolders(QTreeWidgetItem* item);

    void OnStartFolderScan();
    void OnRefresh();
    void OnUpdateTreeCommand(CommandUpdate& update);
    static const CommandTable<CDorvaneView>& Commands();

    TreeControl* m_tree;
    QFont m_font;
    std::vector<QIcon> m_imageList;
    QIcon m_closedIcon;
    QIcon m_openIcon;
    int m_closedImage = 0;
    int m_openImage = 1;
    std::shared_ptr<ProbeResultSink> m_probeSink;
};
