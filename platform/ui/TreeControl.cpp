/*
 * Keeps a tree of items that each carry a record and an id, and answers the items' questions about
 * text, icon and order. MakeItem numbers an item and enters it in m_items; the item's destructor
 * calls ForgetItem, so the map follows deletions by whichever route they come. Painting and
 * sorting reach the control from the items, through DisplayText, DisplayIcon and SortsBefore.
 * Sorting depends on m_activeComparator, which is set only while SortChildren runs.
 */
#include "platform/ui/TreeControl.h"

#include <QHeaderView>
#include <QScrollBar>

#include "platform/ui/TreeControlItem.h"

namespace {

// The cast is unchecked: it holds because items come from MakeItem, so a plain QTreeWidgetItem
// must not be added to this tree.
const TreeControlItem* AsItem(const QTreeWidgetItem* item)
{
    return static_cast<const TreeControlItem*>(item);
}

TreeControlItem* AsItem(QTreeWidgetItem* item)
{
    return static_cast<TreeControlItem*>(item);
}

}  // namespace

TreeControl::TreeControl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    // Rows of one height let the view lay out a folder of many thousand children without
    // asking each for its size; scrolling by rows is what the chart panes count in.
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    header()->setStretchLastSection(true);
    // The scroll bar reports only the new row, so the previous one is remembered: going from 10 to
    // 13 emits RowsScrolled(10, 13). The new row is stored before the emit, so a slot that scrolls
    // again starts from the right row.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int row) {
        const int before = m_lastScrollRow;
        m_lastScrollRow = row;
        if (before != row) emit RowsScrolled(before, row);
    });
}

TreeControl::~TreeControl()
{
    // The items call back into m_items while they are destroyed, which must happen while this
    // object is whole, not in the base class's destructor.
    DeleteAllItems();
}

TreeControlItem* TreeControl::MakeItem(std::unique_ptr<TreeItemPayload> record, bool hasChildren)
{
    // Counting starts at 1, which keeps 0 free for kNoItem.
    const ItemId id = m_nextId++;
    auto* item = new TreeControlItem(*this, id, std::move(record));
    // The policy overrides Qt's own look at the children: ShowIndicator draws an expander on an
    // item that has none yet.
    item->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicator);
    m_items.emplace(id, item);
    return item;
}

QTreeWidgetItem* TreeControl::InsertItem(QTreeWidgetItem* parent,
                                         std::unique_ptr<TreeItemPayload> record, bool hasChildren)
{
    TreeControlItem* item = MakeItem(std::move(record), hasChildren);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

std::vector<QTreeWidgetItem*> TreeControl::InsertItems(QTreeWidgetItem* parent,
                                                       std::vector<NewItem> items)
{
    QList<QTreeWidgetItem*> made;
    made.reserve(static_cast<qsizetype>(items.size()));
    for (NewItem& newItem : items) made.append(MakeItem(std::move(newItem.record), newItem.hasChildren));
    if (parent)
        parent->addChildren(made);
    else
        addTopLevelItems(made);
    return std::vector<QTreeWidgetItem*>(made.begin(), made.end());
}

void TreeControl::DeleteItem(QTreeWidgetItem* item)
{
    // The item's destructor detaches it from the tree and destroys its children; deleting null
    // does nothing.
    delete item;
}

void TreeControl::DeleteChildItems(QTreeWidgetItem* item)
{
    if (!item) return;
    // Detaching the children together makes one model change rather than one per child.
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
}

void TreeControl::DeleteAllItems()
{
    clear();
}

TreeItemPayload* TreeControl::ItemData(const QTreeWidgetItem* item) const
{
    return item ? AsItem(item)->Payload() : nullptr;
}

std::unique_ptr<TreeItemPayload> TreeControl::TakeItemData(QTreeWidgetItem* item)
{
    // The item stays in the tree without a record, so the text provider and comparator may then
    // receive null.
    return item ? AsItem(item)->TakePayload() : nullptr;
}

TreeControl::ItemId TreeControl::IdOf(const QTreeWidgetItem* item) const
{
    return item ? AsItem(item)->Id() : kNoItem;
}

QTreeWidgetItem* TreeControl::FindById(ItemId id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

void TreeControl::SetHasChildren(QTreeWidgetItem* item, bool hasChildren)
{
    if (!item) return;
    item->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicator);
}

bool TreeControl::HasChildrenIndicator(const QTreeWidgetItem* item) const
{
    return item && item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

bool TreeControl::IsExpandedOnce(const QTreeWidgetItem* item) const
{
    return item && AsItem(item)->IsExpandedOnce();
}

void TreeControl::SetExpandedOnce(QTreeWidgetItem* item, bool value)
{
    if (item) AsItem(item)->SetExpandedOnce(value);
}

void TreeControl::SelectItem(QTreeWidgetItem* item)
{
    if (item)
        setCurrentItem(item);
    else
        setCurrentItem(nullptr);
}

QTreeWidgetItem* TreeControl::FirstVisibleItem() const
{
    return itemAt(QPoint(0, 0));
}

QTreeWidgetItem* TreeControl::NextVisibleItem(QTreeWidgetItem* item) const
{
    return item ? itemBelow(item) : nullptr;
}

QRect TreeControl::RowRect(QTreeWidgetItem* item) const
{
    if (!item) return QRect();
    const QRect rect = visualItemRect(item);
    // An item under a collapsed parent has no row on screen and gets an empty rectangle.
    if (!rect.isValid()) return QRect();
    return QRect(0, rect.top(), viewport()->width(), rect.height());
}

// Only x is clamped: in a viewport 200 wide, -5 becomes 0 and 250 becomes 199. A point below the
// last row still gives null.
QTreeWidgetItem* TreeControl::HitTest(QPoint point) const
{
    // Rows span the viewport, whatever the indentation or text width: look in column 0 at y.
    const QModelIndex index = indexAt(QPoint(qBound(0, point.x(), viewport()->width() - 1), point.y()));
    if (!index.isValid()) return nullptr;
    return itemFromIndex(index.siblingAtColumn(0));
}

int TreeControl::ScrollRow() const
{
    return verticalScrollBar()->value();
}

void TreeControl::SetScrollRow(int row)
{
    // The scroll bar limits the row to its range, and a real change emits RowsScrolled through the
    // constructor's handler.
    verticalScrollBar()->setValue(row);
}

void TreeControl::SortChildren(QTreeWidgetItem* item, const Comparator& compare)
{
    // An empty comparator would throw when called.
    if (!item || !compare) return;
    // The model's own sort keeps the expanded state and selection of the moved rows; it asks the
    // items' operator<, which asks the comparator set here.
    m_activeComparator = &compare;
    item->sortChildren(0, Qt::AscendingOrder);
    // The pointer refers to the caller's object, so it must not outlive this call.
    m_activeComparator = nullptr;
}

void TreeControl::SetFolderIcons(const QIcon& closed, const QIcon& open)
{
    m_closedIcon = closed;
    m_openIcon = open;
}

QString TreeControl::DisplayText(const TreeControlItem& item) const
{
    return m_textProvider ? m_textProvider(item.Payload()) : QString();
}

QIcon TreeControl::DisplayIcon(const TreeControlItem& item) const
{
    return item.isExpanded() ? m_openIcon : m_closedIcon;
}

bool TreeControl::SortsBefore(const TreeControlItem& a, const TreeControlItem& b) const
{
    // Without a comparator the older item goes first, as ids grow with creation.
    if (!m_activeComparator) return a.Id() < b.Id();
    // Only a negative answer counts, so equal records do not sort before each other, as a strict
    // ordering needs.
    return (*m_activeComparator)(a.Payload(), b.Payload()) < 0;
}

void TreeControl::ForgetItem(ItemId id)
{
    m_items.erase(id);
}
