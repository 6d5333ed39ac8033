// SPDX-License-Identifier: GPL-3.0-or-later

#include "charts/CDorvaneSplitter.h"

bool CDorvaneSplitter::AppendColumn(int row, int column, const ViewClass& viewClass, QSize size,
                                    Document* document)
{
    SetColumnCount(GetColumnCount() + 1);
    if (!CreateView(row, column, viewClass, size, document)) {
        // No view: the column goes again, so that every column has its pane.
        SetColumnCount(GetColumnCount() - 1);
    }
    RecalcLayout();
    return true;
}

bool CDorvaneSplitter::RemoveColumn(int column)
{
    // Columns are deleted only in dynamic-split mode; the splitter stays static otherwise.
    const unsigned style = GetStyle();
    SetStyle(style | SPLS_DYNAMIC_SPLIT);
    DeleteColumn(column);
    SetStyle(style);
    RecalcLayout();
    return true;
}
