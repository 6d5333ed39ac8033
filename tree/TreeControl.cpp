// SPDX-License-Identifier: GPL-3.0-or-later

#include "tree/TreeControl.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>

#if KESTOVA_HAVE_TREEVIEW_PRIVATE
#include <private/qtreeview_p.h>
#endif

TreeControl::TreeControl(QWidget* parent) : QTreeView(parent), m_model(new FolderTreeModel(this))
{
    setModel(m_model);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    // Rows of one height let the view lay out a folder of a million children without asking
    // each for its size; scrolling by rows is what the chart panes count in.
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    header()->setStretchLastSection(true);
    // A cut name keeps its end, where "d1" and "d3000" differ; the tooltip shows it whole.
    setTextElideMode(Qt::ElideMiddle);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int row) {
        const int before = m_lastScrollRow;
        m_lastScrollRow = row;
        if (before != row) emit RowsScrolled(before, row);
    });
    // The model learns of every expansion first, so that the listed rows are those the view
    // lays out by the time anybody hears of it.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        FolderNode* node = FolderTreeModel::NodeOf(index);
        m_model->SetExpanded(node, true);
        TrimRowItems();  // the view laid the rows it had out in a list grown by doubling
        emit NodeExpanded(node);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        FolderNode* node = FolderTreeModel::NodeOf(index);
        m_model->SetExpanded(node, false);
        TrimRowItems();
        // A selection hidden by the collapse moves to the collapsed item, so that the commands
        // never act on a row the user cannot see.
        if (IsAncestor(node, SelectedItem())) SelectItem(node);
        emit NodeCollapsed(node);
    });
    connect(m_model, &FolderTreeModel::IndicatorsChanged, viewport(),
            [this] { viewport()->update(); });
}

TreeControl::~TreeControl() = default;

void TreeControl::doItemsLayout()
{
    FitRowItems();
    QTreeView::doItemsLayout();
}

#if KESTOVA_HAVE_TREEVIEW_PRIVATE

namespace {

QList<QTreeViewItem>& RowItems(QTreeView& view)
{
    return static_cast<QTreeViewPrivate*>(QWidgetPrivate::get(&view))->viewItems;
}

// Room for `rows` items is kept as it is when it is no more than an eighth too large.
bool RoomFits(qsizetype room, qsizetype rows)
{
    return room >= rows && room - rows <= rows / 8 + 64;
}

}  // namespace

void TreeControl::FitRowItems()
{
    // The view keeps one item (40 bytes) per row it lays out. Left to itself, its list grows to
    // the next power of two of its bytes (64 MB for a million rows, where 40 do) and keeps that
    // room after the rows have gone. A full layout empties the list first, so only its room
    // matters here.
    QList<QTreeViewItem>& items = RowItems(*this);
    const auto rows = static_cast<qsizetype>(m_model->ListedRowCount());
    if (RoomFits(items.capacity(), rows)) return;
    QList<QTreeViewItem> fitted;
    fitted.reserve(rows);
    items.swap(fitted);
}

void TreeControl::TrimRowItems()
{
    QList<QTreeViewItem>& items = RowItems(*this);
    if (!RoomFits(items.capacity(), items.size())) items.squeeze();
}

size_t TreeControl::RowItemRoom() const
{
    return static_cast<size_t>(RowItems(const_cast<TreeControl&>(*this)).capacity());
}

size_t TreeControl::RowItemSize()
{
    return sizeof(QTreeViewItem);
}

#else

// Without Qt's private headers the view sizes its list itself.
void TreeControl::FitRowItems() {}
void TreeControl::TrimRowItems() {}

size_t TreeControl::RowItemRoom() const
{
    return 0;
}

size_t TreeControl::RowItemSize()
{
    return 0;
}

#endif

FolderNode* TreeControl::InsertItem(FolderNode* parent, std::string name, uint16_t flags,
                                    bool hasChildren)
{
    std::vector<NewItem> items;
    items.push_back({std::move(name), hasChildren});
    const std::vector<FolderNode*> made = m_model->AppendChildren(parent, std::move(items), flags);
    return made.empty() ? nullptr : made.front();
}

std::vector<FolderNode*> TreeControl::InsertItems(FolderNode* parent, std::vector<NewItem> items)
{
    return m_model->AppendChildren(parent, std::move(items));
}

void TreeControl::DeleteItem(FolderNode* item)
{
    m_model->RemoveNode(item);
}

void TreeControl::DeleteChildItems(FolderNode* item)
{
    m_model->RemoveChildren(item);
}

void TreeControl::DeleteAllItems()
{
    m_model->Clear();
}

void TreeControl::SetHasChildren(FolderNode* item, bool hasChildren)
{
    m_model->SetHasChildren(item, hasChildren);
}

bool TreeControl::HasChildrenIndicator(const FolderNode* item) const
{
    return item && item->HasChildrenIndicator();
}

bool TreeControl::IsExpandedOnce(const FolderNode* item) const
{
    return item && item->IsExpandedOnce();
}

void TreeControl::SetExpandedOnce(FolderNode* item, bool value)
{
    m_model->SetExpandedOnce(item, value);
}

bool TreeControl::IsExpanded(const FolderNode* item) const
{
    return item && item->IsExpanded();
}

void TreeControl::SetExpanded(FolderNode* item, bool expanded)
{
    if (item) setExpanded(m_model->IndexOf(item), expanded);
}

FolderNode* TreeControl::SelectedItem() const
{
    // The current item counts only while it is selected: the view keeps a current item without
    // selection too (the first row once the tree takes focus, the row a Ctrl+click deselected).
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel() || !selectionModel()->isSelected(current))
        return nullptr;
    return FolderTreeModel::NodeOf(current);
}

bool TreeControl::IsAncestor(const FolderNode* ancestor, const FolderNode* node)
{
    if (!ancestor || !node) return false;
    for (const FolderNode* up = node->Parent(); up; up = up->Parent())
        if (up == ancestor) return true;
    return false;
}

void TreeControl::focusInEvent(QFocusEvent* event)
{
    // Taking focus (as a window manager gives it when the window is activated) makes the view
    // set the first row current, which the user did not choose: no row is selected until the
    // user selects one.
    const bool hadCurrent = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    if (!hadCurrent && selectionModel() && !selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
}

QString TreeControl::CutName(const QModelIndex& index) const
{
    if (!index.isValid()) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (itemDelegateForIndex(index)->sizeHint(option, index).width() <= option.rect.width())
        return {};
    return index.data(Qt::DisplayRole).toString();
}

bool TreeControl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (const QString whole = CutName(index); !whole.isEmpty()) {
            const QString marks = index.data(Qt::ToolTipRole).toString();
            QToolTip::showText(help->globalPos(), marks.isEmpty() ? whole : whole + '\n' + marks,
                               viewport(), visualRect(index));
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

void TreeControl::SelectItem(FolderNode* item)
{
    const QModelIndex index = m_model->IndexOf(item);
    if (!index.isValid()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentIndex(index);
}

FolderNode* TreeControl::FirstVisibleItem() const
{
    return m_model->ListedNode(static_cast<size_t>(std::max(0, ScrollRow())));
}

FolderNode* TreeControl::NextVisibleItem(const FolderNode* item) const
{
    const size_t row = m_model->ListedRowOf(item);
    return row == RowSource::kNoRow ? nullptr : m_model->ListedNode(row + 1);
}

QRect TreeControl::RowRect(const FolderNode* item) const
{
    return ListedRowRect(m_model->ListedRowOf(item));
}

int TreeControl::RowHeight() const
{
    // Uniform rows: the view's own height of a row, whichever row is asked.
    const FolderNode* first = m_model->ListedNode(0);
    return first ? rowHeight(m_model->IndexOf(first)) : 0;
}

QRect TreeControl::ListedRowRect(size_t row) const
{
    if (row == RowSource::kNoRow || row >= m_model->ListedRowCount()) return QRect();
    const int h = RowHeight();
    if (h <= 0) return QRect();
    const long long offset = static_cast<long long>(row) - std::max(0, ScrollRow());
    return QRect(0, static_cast<int>(offset * h), viewport()->width(), h);
}

size_t TreeControl::ListedRowAtY(int y) const
{
    const int h = RowHeight();
    if (h <= 0 || y < 0) return RowSource::kNoRow;
    const size_t row = static_cast<size_t>(std::max(0, ScrollRow())) + static_cast<size_t>(y / h);
    return row < m_model->ListedRowCount() ? row : RowSource::kNoRow;
}

FolderNode* TreeControl::HitTest(QPoint point) const
{
    // Rows span the viewport, whatever the indentation or text width.
    if (point.y() < 0 || point.y() >= viewport()->height()) return nullptr;
    return m_model->ListedNode(ListedRowAtY(point.y()));
}

int TreeControl::ScrollRow() const
{
    return verticalScrollBar()->value();
}

void TreeControl::SetScrollRow(int row)
{
    verticalScrollBar()->setValue(row);
}

void TreeControl::SortChildren(FolderNode* item, const Comparator& compare)
{
    m_model->SortChildren(item, compare);
}

void TreeControl::SetFolderIcons(const QIcon& closed, const QIcon& open)
{
    m_model->SetFolderIcons(closed, open);
    viewport()->update();
}

QString TreeControl::ItemText(const FolderNode* item) const
{
    return m_model->data(m_model->IndexOf(item), Qt::DisplayRole).toString();
}

void TreeControl::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // The style's branch pieces, right to left: the node's own (with its expand button when its
    // indicator says so), then one per ancestor (a line down when that ancestor has a sibling
    // below it).
    const FolderNode* node = FolderTreeModel::NodeOf(index);
    if (!node) return;
    const int indent = indentation();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStyle::State extra = QStyle::State_None;
    if (isEnabled()) extra |= QStyle::State_Enabled;
    if (hasFocus()) extra |= QStyle::State_Active;
    if (selectionModel() && selectionModel()->isSelected(index)) extra |= QStyle::State_Selected;
    const auto hasSiblingBelow = [this](const FolderNode* n) {
        const FolderNode* parent = n->Parent();
        const size_t count = parent ? parent->ChildCount() : m_model->TopLevelCount();
        return n->Row() + 1 < count;
    };
    QRect piece(rect.right() + 1 - indent, rect.top(), indent, rect.height());
    option.rect = piece;
    option.state = QStyle::State_Item | extra;
    if (hasSiblingBelow(node)) option.state |= QStyle::State_Sibling;
    if (node->HasChildrenIndicator()) option.state |= QStyle::State_Children;
    if (isExpanded(index)) option.state |= QStyle::State_Open;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, this);
    for (const FolderNode* ancestor = node->Parent(); ancestor; ancestor = ancestor->Parent()) {
        piece.moveLeft(piece.left() - indent);
        if (piece.right() < rect.left()) break;
        option.rect = piece;
        option.state = extra;
        if (hasSiblingBelow(ancestor)) option.state |= QStyle::State_Sibling;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, this);
    }
}
