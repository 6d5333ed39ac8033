// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/SplitterWindow.h"

#include <algorithm>

#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"

SplitterWindow::SplitterWindow(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    // Dragging a bar cannot squeeze a pane down to nothing.
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] { TakeDraggedWidths(); });
}

bool SplitterWindow::CreateStatic(int rows, int columns)
{
    if (rows != 1 || columns < 1) return false;
    SetColumnCount(columns);
    return true;
}

// Trimming works from the right and stops at the first column with a pane, so the count can stay
// above the one asked for: with panes in columns 0 and 1 of four, asking for 1 leaves 2.
void SplitterWindow::SetColumnCount(int columns)
{
    // Only empty columns go when the count drops; panes leave through DeleteColumn.
    while (GetColumnCount() > columns && !m_columns.back().pane) m_columns.pop_back();
    while (GetColumnCount() < columns) m_columns.push_back({});
}

View* SplitterWindow::GetPane(int row, int column) const
{
    if (row != 0 || column < 0 || column >= GetColumnCount()) return nullptr;
    return m_columns[column].pane;
}

// QSplitter knows only the panes, not the empty columns. With panes in columns 0 and 2 and none in
// 1, column 2 is widget 1.
int SplitterWindow::WidgetIndexOf(int column) const
{
    int index = 0;
    for (int i = 0; i < column; ++i)
        if (m_columns[i].pane) ++index;
    return index;
}

View* SplitterWindow::CreateView(int row, int column, const ViewClass& viewClass, QSize size,
                                 Document* document)
{
    if (row != 0 || column < 0 || column >= GetColumnCount() || m_columns[column].pane) return nullptr;
    // Must be noted before the frame's document is filled in below, since afterwards a document
    // passed in and one looked up can't be told apart.
    const bool sendInitialUpdate = document == nullptr;
    if (!document) {
        Frame* frame = OwnerFrame();
        document = frame ? frame->GetActiveDocument() : nullptr;
    }
    View* view = viewClass.CreateObject(nullptr);
    if (!view) return nullptr;
    // The view is created without a parent; inserting it makes the splitter its parent and owner.
    insertWidget(WidgetIndexOf(column), view);
    setStretchFactor(indexOf(view), 0);
    m_columns[column].pane = view;
    m_columns[column].ideal = size.width();
    // The view is attached before its initial update, so that update can already work with the
    // document.
    if (document) document->AddView(view);
    if (sendInitialUpdate) view->OnInitialUpdate();
    return view;
}

void SplitterWindow::SetColumnInfo(int column, int ideal, int minimum)
{
    if (column < 0 || column >= GetColumnCount()) return;
    m_columns[column].ideal = ideal;
    m_columns[column].minimum = minimum;
}

int SplitterWindow::IdealWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].ideal : 0;
}

int SplitterWindow::MinimumWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].minimum : 0;
}

int SplitterWindow::ColumnOf(const View* view) const
{
    // A null view must not match an empty column, whose pane is null too.
    for (int i = 0; i < GetColumnCount(); ++i)
        if (view && m_columns[i].pane == view) return i;
    return -1;
}

void SplitterWindow::DeleteColumn(int column)
{
    if (!(m_style & SPLS_DYNAMIC_SPLIT) || column < 0 || column >= GetColumnCount()) return;
    View* pane = m_columns[column].pane;
    // The column goes before its view is deleted, so the lookups below see the new numbering.
    // Deleting column 1 of 3 makes the old column 2 the new column 1, which takes over; deleting
    // the last one falls back to column 0.
    m_columns.erase(m_columns.begin() + column);
    if (!pane) return;
    Frame* frame = OwnerFrame();
    if (frame && frame->GetActiveView() == pane) {
        // The pane that moves into the column takes over, or the first when none does.
        View* next = GetPane(0, column < GetColumnCount() ? column : 0);
        // Done while the old view still exists, so the frame can switch away from it before it is
        // destroyed.
        ActivatePane(next);
    }
    pane->hide();
    delete pane;  // leaves the document's view list and the splitter
}

void SplitterWindow::ActivatePane(View* pane)
{
    Frame* frame = OwnerFrame();
    if (!pane || !frame) return;
    frame->SetActiveView(pane);
    pane->setFocus(Qt::OtherFocusReason);
}

void SplitterWindow::ActivateNext(bool previous)
{
    const int count = GetColumnCount();
    if (count == 0) return;
    Frame* frame = OwnerFrame();
    // When the active view is not in this splitter, ColumnOf gives -1 and the search starts from
    // column 0.
    const int current = std::max(0, ColumnOf(frame ? frame->GetActiveView() : nullptr));
    for (int step = 1; step <= count; ++step) {
        // Adding count - step goes backwards without a negative remainder. With 4 columns and
        // column 1 current, next tries 2, 3, 0, 1 and previous tries 0, 3, 2, 1. The last step
        // returns to the current pane when no other column has one.
        const int column = (current + (previous ? count - step : step)) % count;
        if (View* pane = GetPane(0, column)) {
            ActivatePane(pane);
            return;
        }
    }
}

void SplitterWindow::RecalcLayout()
{
    std::vector<Column*> present;
    for (Column& c : m_columns)
        if (c.pane) present.push_back(&c);
    if (present.empty()) return;
    // Handles sit only between panes. At width 1000 with 5-pixel handles and three panes, 990 is
    // left; ideals of 200 and 300 give the last pane 490.
    const int available = width() - handleWidth() * static_cast<int>(present.size() - 1);
    QList<int> widths;
    int used = 0;
    for (size_t i = 0; i + 1 < present.size(); ++i) {
        const int w = std::max(0, present[i]->ideal);
        widths << w;
        used += w;
    }
    widths << std::max(0, available - used);
    // While set, TakeDraggedWidths ignores moved bars, so widths produced by layout don't replace
    // the ideals.
    m_laying = true;
    setSizes(widths);
    m_laying = false;
}

void SplitterWindow::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // Runs after Qt has spread the new size in its own way, and overrides that result.
    RecalcLayout();
}

void SplitterWindow::TakeDraggedWidths()
{
    if (m_laying) return;
    const QList<int> widths = sizes();
    int index = 0;
    for (Column& c : m_columns) {
        if (!c.pane) continue;
        // sizes() has one entry per pane, so index advances only past columns that have one, as in
        // WidgetIndexOf.
        if (index < widths.size()) c.ideal = widths[index];
        ++index;
    }
}

Frame* SplitterWindow::OwnerFrame() const
{
    // Null when the top-level window is not a Frame; callers have to check.
    return qobject_cast<Frame*>(window());
}
