#pragma once
// What a chart pane reads from the window's document: the statistics (records by path and the
// layout generation its cached scale is valid for), the display options, and the folder tree's
// listed rows as the tree pane shows them. The window's document implements it; charts reach
// the document through this interface only, never through the tree.
//
// Ownership: the document owns all three; a chart holds nothing beyond the call.
// Threading: user-interface thread only.

#include "document/DisplayOptions.h"

class StatisticsDocument;
class TreeRowPane;

class ChartDocument {
public:
    virtual const StatisticsDocument& Statistics() const = 0;
    virtual const DisplayOptions& Display() const = 0;
    // The tree's listed rows on screen; null while the document has no tree view.
    virtual TreeRowPane* GetRowPane() const = 0;

protected:
    ~ChartDocument() = default;
};
