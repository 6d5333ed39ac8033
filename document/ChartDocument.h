// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a chart pane reads from the window's document: the statistics (records by path and the
// layout generation its cached scale is valid for), the display options, and the folder tree's
// listed rows as the tree pane shows them, and the desktop services. The window's document
// implements it; charts reach the document through this interface only, never through the tree.
//
// Ownership: the document owns all three; a chart holds nothing beyond the call.
// Threading: user-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "document/DisplayOptions.h"
#include "history/Baseline.h"

class DesktopServices;
class StatisticsDocument;
class TreeRowPane;
class View;

class ChartDocument {
public:
    virtual const StatisticsDocument& Statistics() const = 0;
    virtual const DisplayOptions& Display() const = 0;
    // The tree's listed rows on screen; null while the document has no tree view.
    virtual TreeRowPane* GetRowPane() const = 0;
    // The size chart (the document's second view), whose unit the other charts follow.
    virtual View* GetChartView() const = 0;

    // What the growth chart measures a row against (the document says how it is chosen); null
    // while it loads and where there is none, `state` says which. BaselineEpoch moves on
    // whenever the answer may have changed for some row.
    enum class BaselineState { Ready, Loading, NoSnapshot, NotScanned, Outside };
    virtual BaselineRef BaselineForRow(std::string_view path, BaselineState* state = nullptr) = 0;
    virtual uint64_t BaselineEpoch() const = 0;
    // Where a row stands in its baseline: the row's own path unless the document says otherwise
    // (an imported scan's rows stand at the imported folder's paths).
    virtual std::string BaselinePath(std::string_view path) const { return std::string(path); }
    // True when a live update changed the folder's totals at the latest tick (the size chart
    // outlines its bar until the next one); AnyChangedLive spares the look-up when none did.
    virtual bool ChangedLive(std::string_view) const { return false; }
    virtual bool AnyChangedLive() const { return false; }
    // The machine and the desktop (a chart's context menu runs through them).
    virtual DesktopServices& Services() const = 0;

protected:
    ~ChartDocument() = default;
};
