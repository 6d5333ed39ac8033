// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A splitter of one row of view panes whose columns the program adds and removes at run time.
//
// Each column has an ideal width. Layout puts every column but the last at its ideal width and
// gives the last whatever is left, on every resize too; dragging a bar makes the dragged widths
// the new ideals. Columns are deleted only while the dynamic-split style bit is set, as the
// program's own operations do around a deletion. Views are created by class (ViewClass) into
// their column and attached to a document; deleting a column destroys its view, and the panes
// to its right move one column left. Threading: user-interface thread only.

#include <QSplitter>
#include <vector>

#include "platform/ui/ViewClass.h"

class Document;
class Frame;
class View;

class SplitterWindow : public QSplitter {
    Q_OBJECT
public:
    static constexpr unsigned SPLS_DYNAMIC_SPLIT = 0x0001;

    explicit SplitterWindow(QWidget* parent = nullptr);

    // One row, `columns` empty columns (views come with CreateView).
    bool CreateStatic(int rows, int columns);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    void SetColumnCount(int columns);
    View* GetPane(int row, int column) const;
    // The view made into an empty column; `document` null means the active pane's document,
    // and the view then gets its initial update at once.
    View* CreateView(int row, int column, const ViewClass& viewClass, QSize size,
                     Document* document);
    void SetColumnInfo(int column, int ideal, int minimum);
    int IdealWidth(int column) const;
    int MinimumWidth(int column) const;
    void DeleteColumn(int column);
    unsigned GetStyle() const { return m_style; }
    void SetStyle(unsigned style) { m_style = style; }
    void RecalcLayout();
    // The next (or previous) pane takes the focus and becomes the active view.
    void ActivateNext(bool previous);
    int ColumnOf(const View* view) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Column {
        View* pane = nullptr;
        int ideal = 0;
        int minimum = 0;
    };
    Frame* OwnerFrame() const;
    int WidgetIndexOf(int column) const;
    void ActivatePane(View* pane);
    void TakeDraggedWidths();

    std::vector<Column> m_columns;
    unsigned m_style = 0;
    bool m_laying = false;
};
