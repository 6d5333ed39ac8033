// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The tree control of the folder tree: a QTreeView with one column over a FolderTreeModel, with
// the operations the folder tree needs on its items (nodes): insertion after the last child,
// deletion of a subtree, has-children indicator, expanded and expanded-once states, navigation
// in display order, row rectangles, hit test, sort of one node's children, scroll position in
// rows.
//
// The expanded state is the view's; every change of it reaches the model (SetExpanded) before
// NodeExpanded or NodeCollapsed is emitted, so the listed rows always match what the view lays
// out. The expand buttons are drawn from the model's indicators, so settling one repaints a row
// instead of laying out every row again.
//
// Threading: user-interface thread only.

#include <QTreeView>
#include <cstdint>
#include <string>
#include <vector>

#include "tree/FolderTreeModel.h"

class TreeControl : public QTreeView {
    Q_OBJECT
public:
    using ItemId = FolderTreeModel::ItemId;
    static constexpr ItemId kNoItem = FolderTreeModel::kNoItem;
    using Comparator = FolderTreeModel::Comparator;
    using NewItem = FolderTreeModel::NewChild;

    explicit TreeControl(QWidget* parent = nullptr);
    ~TreeControl() override;

    FolderTreeModel& Model() const { return *m_model; }

    // Insertion after the last child of `parent` (a top-level node when parent is null).
    FolderNode* InsertItem(FolderNode* parent, std::string name, uint16_t flags, bool hasChildren);
    // The same for many nodes at once, in order, in one model change.
    std::vector<FolderNode*> InsertItems(FolderNode* parent, std::vector<NewItem> items);
    // Deletes the node with its subtree.
    void DeleteItem(FolderNode* item);
    void DeleteChildItems(FolderNode* item);
    void DeleteAllItems();

    ItemId IdOf(const FolderNode* item) const { return m_model->IdOf(item); }
    FolderNode* FindById(ItemId id) const { return m_model->FindById(id); }
    size_t ItemCount() const { return m_model->NodeCount(); }

    void SetHasChildren(FolderNode* item, bool hasChildren);
    bool HasChildrenIndicator(const FolderNode* item) const;
    bool IsExpandedOnce(const FolderNode* item) const;
    void SetExpandedOnce(FolderNode* item, bool value = true);
    bool IsExpanded(const FolderNode* item) const;
    // Expands or collapses through the view, as a click on the expand button does.
    void SetExpanded(FolderNode* item, bool expanded);

    size_t TopLevelCount() const { return m_model->TopLevelCount(); }
    FolderNode* TopLevelItem(size_t i) const { return m_model->TopLevelNode(i); }
    FolderNode* FirstRootItem() const { return m_model->TopLevelNode(0); }
    FolderNode* SelectedItem() const;
    void SelectItem(FolderNode* item);
    // The node of the top row in the viewport, or null.
    FolderNode* FirstVisibleItem() const;
    // The next listed node in display order (an item is listed when its ancestors are expanded).
    FolderNode* NextVisibleItem(const FolderNode* item) const;
    // The item's whole row, across the viewport's width, in viewport coordinates.
    QRect RowRect(const FolderNode* item) const;
    // The listed row's rectangle, computed from the top row and the uniform row height.
    QRect ListedRowRect(size_t row) const;
    // The listed row at viewport y, or RowSource::kNoRow.
    size_t ListedRowAtY(int y) const;
    int RowHeight() const;
    // The item whose row holds the viewport point, or null.
    FolderNode* HitTest(QPoint point) const;
    // The vertical scroll position, counted in rows (the listed row at the top).
    int ScrollRow() const;
    void SetScrollRow(int row);
    void SortChildren(FolderNode* item, const Comparator& compare);
    void ReorderChildren(FolderNode* item, const FolderTreeModel::Reorder& reorder,
                         bool newChildren = false)
    {
        m_model->ReorderChildren(item, reorder, newChildren);
    }

    void SetFolderIcons(const QIcon& closed, const QIcon& open);
    // Between these, expansions are only stored: the view lays its rows out once, at the end.
    void BeginBulkExpansion() { scheduleDelayedItemsLayout(); }
    void EndBulkExpansion() { scheduleDelayedItemsLayout(); }
    // The text the row shows (the name decoded for the screen).
    QString ItemText(const FolderNode* item) const;
    // True when `ancestor` is above `node` (not `node` itself).
    static bool IsAncestor(const FolderNode* ancestor, const FolderNode* node);

    // The whole name of a row whose name the pane cuts (elided in the middle); empty when the
    // name fits. A cut name's tooltip shows it whole.
    QString CutName(const QModelIndex& index) const;
    // The rows the view's list of row items has room for (one item of about 40 bytes per row it
    // lays out): the listed rows, give or take an eighth; 0 without Qt's private headers.
    size_t RowItemRoom() const;
    // The bytes of one of those items (0 without Qt's private headers).
    static size_t RowItemSize();
    // Every full layout of the rows starts from an item list as long as the listed rows.
    void doItemsLayout() override;

signals:
    // The vertical scroll position moved from `before` to `after` rows.
    void RowsScrolled(int before, int after);
    void NodeExpanded(FolderNode* item);
    void NodeCollapsed(FolderNode* item);

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    // Sizes the view's list of row items to the listed rows, before a layout fills it.
    void FitRowItems();
    // Gives back the room of rows that went (a collapse removes them without a layout).
    void TrimRowItems();

    FolderTreeModel* m_model;
    int m_lastScrollRow = 0;
};
