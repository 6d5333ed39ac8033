#pragma once
// The window's document: the statistics of the session (StatisticsDocument) together with its
// views (the tree first, then the chart panes) and the display commands.
//
// Threading: user-interface thread only; workers share the session, never this object.

#include <memory>
#include <string>

#include "document/ChartDocument.h"
#include "document/DisplayOptions.h"
#include "engine/StatisticsDocument.h"
#include "platform/ui/Document.h"

class CDorvaneView;
class TreeRowPane;
struct StartupOptions;
class ChartUnitTarget;
class View;

class CDorvaneDoc : public Document,
                    public StatisticsDocument,
                    public DisplayOptions,
                    public ChartDocument {
public:
    // Without a host the document shows its messages through a WindowDocumentHost.
    explicit CDorvaneDoc(std::shared_ptr<DocumentHost> host = nullptr);

    CDorvaneView* GetTreeView() const;
    // What the charts read: the statistics, the display options and the tree's listed rows as
    // its pane shows them (the first view).
    const StatisticsDocument& Statistics() const override { return *this; }
    const DisplayOptions& Display() const override { return *this; }
    TreeRowPane* GetRowPane() const override;
    View* GetChartView() const;
    // Every view but the tree catches up with the statistics and the tree's visible rows.
    void UpdateChartViews();
    bool PrepareRescan(std::string_view path) override;
    void GetSelectedFolderPath(std::string& text) const;

    // The application's start-up options, which the Options sheet's Startup page edits; none
    // until the application hands them over (the page then edits a copy that nobody keeps).
    StartupOptions* m_startupOptions = nullptr;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CommandUpdate& update) override;

private:
    ChartUnitTarget* SizeChart() const;
    void SetChartUnit(uint32_t unit);
    void CheckChartUnit(CommandUpdate& update, uint32_t unit) const;

    void OnShowClusterOverhead();
    void OnUpdateShowClusterOverhead(CommandUpdate& update);
    void OnShowFileSizes();
    void OnUpdateShowFileSizes(CommandUpdate& update);
    void OnUseBytes();
    void OnUpdateUseBytes(CommandUpdate& update);
    void OnUseKBytes();
    void OnUpdateUseKBytes(CommandUpdate& update);
    void OnUseMBytes();
    void OnUpdateUseMBytes(CommandUpdate& update);
    void OnOptions();
    void OnRecalcAll();
    void OnUpdateRecalcAll(CommandUpdate& update);
    void OnFilePrint();

    static const CommandTable<CDorvaneDoc>& Commands();
};
