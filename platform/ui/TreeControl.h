#pragma once
// The tree control of the folder tree: a QTreeWidget with one column whose items carry a record
// (TreeItemPayload), a has-children indicator fixed at insertion, an expanded-once state and a
// stable 64-bit id.
//
// Ids are never reused within a control, and an id leaves the map when its item is deleted, so
// a worker's queued result that names an item by id either finds that very item or learns that
// it is gone. Text and icons are answered on demand (only visible rows ask), which keeps a
// folder with tens of thousands of children cheap to show. New items always go after the last
// existing sibling; only SortChildren reorders.
//
// Threading: user-interface thread only.

#include <QIcon>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/TreeItemPayload.h"

class TreeControlItem;

class TreeControl : public QTreeWidget {
    Q_OBJECT
public:
    using ItemId = uint64_t;
    static constexpr ItemId kNoItem = 0;
    // < 0 when `a` goes first, 0 when equal, > 0 when `b` goes first; null records allowed.
    using Comparator = std::function<int(const TreeItemPayload* a, const TreeItemPayload* b)>;
    using TextProvider = std::function<QString(const TreeItemPayload* record)>;

    struct NewItem {
        std::unique_ptr<TreeItemPayload> record;
        bool hasChildren = true;
    };

    explicit TreeControl(QWidget* parent = nullptr);
    ~TreeControl() override;

    // Insertion after the last child of `parent` (a top-level item when parent is null).
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, std::unique_ptr<TreeItemPayload> record,
                                bool hasChildren);
    // The same for many items at once, in order, in one model change.
    std::vector<QTreeWidgetItem*> InsertItems(QTreeWidgetItem* parent, std::vector<NewItem> items);
    // Deletes the item with its subtree; their records are released.
    void DeleteItem(QTreeWidgetItem* item);
    void DeleteChildItems(QTreeWidgetItem* item);
    void DeleteAllItems();

    TreeItemPayload* ItemData(const QTreeWidgetItem* item) const;
    std::unique_ptr<TreeItemPayload> TakeItemData(QTreeWidgetItem* item);
    ItemId IdOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindById(ItemId id) const;
    size_t ItemCount() const { return m_items.size(); }

    void SetHasChildren(QTreeWidgetItem* item, bool hasChildren);
    bool HasChildrenIndicator(const QTreeWidgetItem* item) const;
    bool IsExpandedOnce(const QTreeWidgetItem* item) const;
    void SetExpandedOnce(QTreeWidgetItem* item, bool value = true);

    QTreeWidgetItem* FirstRootItem() const { return topLevelItem(0); }
    QTreeWidgetItem* SelectedItem() const { return currentItem(); }
    void SelectItem(QTreeWidgetItem* item);
    QTreeWidgetItem* FirstVisibleItem() const;
    QTreeWidgetItem* NextVisibleItem(QTreeWidgetItem* item) const;
    // The item's whole row, across the viewport's width, in viewport coordinates.
    QRect RowRect(QTreeWidgetItem* item) const;
    // The item whose row holds the viewport point, or null.
    QTreeWidgetItem* HitTest(QPoint point) const;
    // The vertical scroll position, counted in rows.
    int ScrollRow() const;
    void SetScrollRow(int row);
    void SortChildren(QTreeWidgetItem* item, const Comparator& compare);

    void SetTextProvider(TextProvider provider) { m_textProvider = std::move(provider); }
    void SetFolderIcons(const QIcon& closed, const QIcon& open);

    // Called by the items themselves.
    QString DisplayText(const TreeControlItem& item) const;
    QIcon DisplayIcon(const TreeControlItem& item) const;
    bool SortsBefore(const TreeControlItem& a, const TreeControlItem& b) const;
    void ForgetItem(ItemId id);

signals:
    // The vertical scroll position moved from `before` to `after` rows.
    void RowsScrolled(int before, int after);

private:
    TreeControlItem* MakeItem(std::unique_ptr<TreeItemPayload> record, bool hasChildren);

    std::unordered_map<ItemId, TreeControlItem*> m_items;
    ItemId m_nextId = 1;
    TextProvider m_textProvider;
    QIcon m_closedIcon;
    QIcon m_openIcon;
    const Comparator* m_activeComparator = nullptr;
    int m_lastScrollRow = 0;
};
