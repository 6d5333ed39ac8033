// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window's one row of panes: the folder tree, the size chart, and the extra charts the
// View menu switches on and off. A chart switched on becomes a new right-most column; one
// switched off loses its column and its view, and the panes right of it move one column left.
//
// Threading: user-interface thread only.

#include "platform/ui/SplitterWindow.h"

class CDorvaneSplitter : public SplitterWindow {
    Q_OBJECT
  public:
    using SplitterWindow::SplitterWindow;

    // A new column at `column` with a view of the class; without a document the view joins the
    // active pane's document and gets its initial update. Always true, as the column count
    // afterwards agrees with the panes present whether or not the view could be made.
    bool AppendColumn(int row, int column, const ViewClass& viewClass, QSize size,
                      Document* document);
    // Deletes the column and its view. Always true.
    bool RemoveColumn(int column);
};
