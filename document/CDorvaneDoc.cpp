// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/CDorvaneDoc.h"

#include <QObject>

#include "document/ChartUnitTarget.h"
#include "document/DocumentDialogs.h"
#include "document/DocumentTree.h"
#include "document/RowSource.h"
#include "document/SystemDesktopServices.h"
#include "document/WindowDocumentHost.h"
#include "history/SnapshotHistory.h"
#include "platform/ui/View.h"
#include "resources/CommandIds.h"

namespace {

// Routes the window's commands to the document's handlers and connects the statistics with the
// views. OnCommand and OnUpdateCommand try the table of Commands first and fall back to Document.
// The handlers flip a display option and refresh the charts through UpdateChartViews, or pass the
// request on to the tree, the size chart, the dialogs or the statistics. Views are looked up by
// position at each call, and the tree and the size chart are checked by dynamic_cast, so a handler
// whose pane is missing does nothing to it. The constructor subscribes to the ends of scans; the
// destructor first cancels that.
constexpr size_t kTreeViewIndex = 0;
constexpr size_t kSizeChartIndex = 1;

// StatisticsDocument receives its host in its constructor, so a null one has to be replaced here,
// before the body of CDorvaneDoc's constructor runs.
std::shared_ptr<DocumentHost> HostOrDefault(std::shared_ptr<DocumentHost> host)
{
    return host ? std::move(host) : std::make_shared<WindowDocumentHost>();
}

}  // namespace

CDorvaneDoc::CDorvaneDoc(std::shared_ptr<DocumentHost> host,
                         std::shared_ptr<DesktopServices> services)
    : StatisticsDocument(HostOrDefault(std::move(host))),
      m_services(services ? std::move(services) : std::make_shared<SystemDesktopServices>())
{
    // Only a WindowDocumentHost takes this callback; with any other host nothing here leads to
    // OnScanFinished. The callback holds a bare `this`, so the destructor must clear it.
    if (auto* window = dynamic_cast<WindowDocumentHost*>(Host().get()))
        window->SetScanReceiver([this](const ScanOutcome& outcome) { OnScanFinished(outcome); });
}

CDorvaneDoc::~CDorvaneDoc()
{
    // The host is shared and may outlive the document: the callback goes first, so that no later
    // end of a scan reaches a half-destroyed object.
    if (auto* window = dynamic_cast<WindowDocumentHost*>(Host().get())) window->SetScanReceiver({});
    StopLiveUpdates();
    // Ends the history while the other members still exist, among them m_historyContext, to which
    // its results are posted through a bare pointer.
    m_history.reset();
}

const CommandTable<CDorvaneDoc>& CDorvaneDoc::Commands()
{
    using T = CommandTable<CDorvaneDoc>;
    // Built once, at the first call, and shared by every document: the entries are member
    // pointers, and the document they act on is passed in with each Execute or Update.
    static const T table{
        T::On(Cmd::ID_SHOW_CLUSTER_OVERHEAD, &CDorvaneDoc::OnShowClusterOverhead),
        T::OnUpdate(Cmd::ID_SHOW_CLUSTER_OVERHEAD, &CDorvaneDoc::OnUpdateShowClusterOverhead),
        T::On(Cmd::ID_SHOW_FILE_SIZES, &CDorvaneDoc::OnShowFileSizes),
        T::OnUpdate(Cmd::ID_SHOW_FILE_SIZES, &CDorvaneDoc::OnUpdateShowFileSizes),
        T::On(Cmd::ID_USE_BYTES, &CDorvaneDoc::OnUseBytes),
        T::OnUpdate(Cmd::ID_USE_BYTES, &CDorvaneDoc::OnUpdateUseBytes),
        T::On(Cmd::ID_USE_KBYTES, &CDorvaneDoc::OnUseKBytes),
        T::OnUpdate(Cmd::ID_USE_KBYTES, &CDorvaneDoc::OnUpdateUseKBytes),
        T::On(Cmd::ID_USE_MBYTES, &CDorvaneDoc::OnUseMBytes),
        T::OnUpdate(Cmd::ID_USE_MBYTES, &CDorvaneDoc::OnUpdateUseMBytes),
        T::On(Cmd::ID_OPTIONS, &CDorvaneDoc::OnOptions),
        T::On(Cmd::ID_COMPARE_WITH, &CDorvaneDoc::OnCompareWith),
        T::On(Cmd::ID_OPEN_SNAPSHOT, &CDorvaneDoc::OnOpenSnapshot),
        T::On(Cmd::ID_FLEET, &CDorvaneDoc::OnFleet),
        T::On(Cmd::ID_RECALC_ALL, &CDorvaneDoc::OnRecalcAll),
        T::OnUpdate(Cmd::ID_RECALC_ALL, &CDorvaneDoc::OnUpdateRecalcAll),
        T::On(Cmd::ID_FILE_PRINT, &CDorvaneDoc::OnFilePrint),
        T::On(Cmd::ID_STOP_SCAN, &CDorvaneDoc::OnStopScan),
        T::OnUpdate(Cmd::ID_STOP_SCAN, &CDorvaneDoc::OnUpdateStopScan),
        T::On(Cmd::ID_VIEW_LIVE_UPDATES, &CDorvaneDoc::OnLiveUpdates),
        T::OnUpdate(Cmd::ID_VIEW_LIVE_UPDATES, &CDorvaneDoc::OnUpdateLiveUpdates),
        T::On(Cmd::ID_VIEW_SHOW_LIVE_CHANGES, &CDorvaneDoc::OnShowLiveChanges),
        T::OnUpdate(Cmd::ID_VIEW_SHOW_LIVE_CHANGES, &CDorvaneDoc::OnUpdateShowLiveChanges),
        T::On(Cmd::ID_SHOW_FILES, &CDorvaneDoc::OnShowFiles),
        T::OnUpdate(Cmd::ID_SHOW_FILES, &CDorvaneDoc::OnUpdateShowFiles),
    };
    return table;
}

void CDorvaneDoc::OnStopScan()
{
    StopScans();
}

void CDorvaneDoc::OnUpdateStopScan(CommandUpdate& update)
{
    update.Enable(AnyScanRunning());
}

bool CDorvaneDoc::OnCommand(int id)
{
    return Commands().Execute(*this, id) || Document::OnCommand(id);
}

bool CDorvaneDoc::OnUpdateCommand(CommandUpdate& update)
{
    return Commands().Update(*this, update) || Document::OnUpdateCommand(update);
}

DocumentTree* CDorvaneDoc::GetTreeView() const
{
    return dynamic_cast<DocumentTree*>(GetView(kTreeViewIndex));
}

View* CDorvaneDoc::TreeView() const
{
    // The first view counts only when it really is a DocumentTree; a different view in that place
    // gives null, as an empty place does.
    return GetTreeView() ? GetView(kTreeViewIndex) : nullptr;
}

QWidget* CDorvaneDoc::DialogParent() const
{
    View* tree = TreeView();
    return tree ? tree->window() : nullptr;
}

TreeRowPane* CDorvaneDoc::GetRowPane() const
{
    // A cast sideways from View to another base of the same object; null when there is no tree or
    // it is no TreeRowPane.
    return dynamic_cast<TreeRowPane*>(TreeView());
}

View* CDorvaneDoc::GetChartView() const
{
    return GetView(kSizeChartIndex);
}

void CDorvaneDoc::UpdateChartViews(int hint)
{
    // Names the tree as the sender of the update, which leaves it out.
    UpdateAllViews(TreeView(), hint, nullptr);
}

bool CDorvaneDoc::PrepareRescan(std::string_view path)
{
    DocumentTree* tree = GetTreeView();
    // Without a tree there are no listed folders to update, and the answer is false.
    return tree && tree->UpdateListedFolders(std::string(path));
}

void CDorvaneDoc::FolderMoved(const std::string& from, const std::string& to)
{
    if (DocumentTree* tree = GetTreeView()) tree->FolderMoved(from, to);
}

void CDorvaneDoc::SubfoldersChanged(const std::string& parent)
{
    if (DocumentTree* tree = GetTreeView()) tree->UpdateListedSubfolders(parent);
}

void CDorvaneDoc::GetSelectedFolderPath(std::string& text) const
{
    // Without a tree `text` keeps what it held, so callers start with an empty string, as
    // OnCompareWith does, and read empty as no selection.
    if (const DocumentTree* tree = GetTreeView()) tree->GetSelectedPath(text);
}

ChartUnitTarget* CDorvaneDoc::SizeChart() const
{
    return dynamic_cast<ChartUnitTarget*>(GetChartView());
}

void CDorvaneDoc::OnShowClusterOverhead()
{
    // Any value but 1 counts as off: 0 becomes 1, 1 becomes 0, and a stray 2 becomes 1. The check
    // mark uses the same test.
    m_showClusterOverhead = m_showClusterOverhead == 1 ? 0 : 1;
    UpdateChartViews();
}

void CDorvaneDoc::OnUpdateShowClusterOverhead(CommandUpdate& update)
{
    update.SetCheck(m_showClusterOverhead == 1);
}

void CDorvaneDoc::OnShowFiles()
{
    // The tree itself holds this setting, unlike the two chart options, so no member changes here.
    if (DocumentTree* tree = GetTreeView()) tree->SetShowFiles(!tree->ShowsFiles());
}

void CDorvaneDoc::OnUpdateShowFiles(CommandUpdate& update)
{
    const DocumentTree* tree = GetTreeView();
    update.Enable(tree != nullptr);
    update.SetCheck(tree && tree->ShowsFiles());
}

void CDorvaneDoc::OnShowFileSizes()
{
    m_showFileSizes = m_showFileSizes == 1 ? 0 : 1;
    UpdateChartViews();
}

void CDorvaneDoc::OnUpdateShowFileSizes(CommandUpdate& update)
{
    update.SetCheck(m_showFileSizes == 1);
}

void CDorvaneDoc::SetChartUnit(uint32_t unit)
{
    // Kept even when there is no size chart to take it.
    m_sizeUnit = unit;
    if (ChartUnitTarget* chart = SizeChart()) chart->SetChartUnit(unit);
}

void CDorvaneDoc::CheckChartUnit(CommandUpdate& update, uint32_t unit) const
{
    const ChartUnitTarget* chart = SizeChart();
    // Asks the chart, not m_sizeUnit, so the mark shows the unit in use; without a chart no unit
    // is checked.
    update.SetCheck(chart && chart->ChartUnit() == unit);
}

void CDorvaneDoc::OnUseBytes()
{
    SetChartUnit(1);
}

void CDorvaneDoc::OnUpdateUseBytes(CommandUpdate& update)
{
    CheckChartUnit(update, 1);
}

void CDorvaneDoc::OnUseKBytes()
{
    SetChartUnit(1024);
}

void CDorvaneDoc::OnUpdateUseKBytes(CommandUpdate& update)
{
    CheckChartUnit(update, 1024);
}

void CDorvaneDoc::OnUseMBytes()
{
    // 1024 * 1024 bytes.
    SetChartUnit(1048576);
}

void CDorvaneDoc::OnUpdateUseMBytes(CommandUpdate& update)
{
    CheckChartUnit(update, 1048576);
}

void CDorvaneDoc::OnOptions()
{
    if (m_dialogs) m_dialogs->ShowOptionsSheet(*this, DialogParent());
}

void CDorvaneDoc::OnRecalcAll()
{
    RecalcAll();
}

void CDorvaneDoc::OnUpdateRecalcAll(CommandUpdate& update)
{
    // The command has no menu item or button; it stays off wherever it might show.
    update.Enable(false);
}

void CDorvaneDoc::OnFilePrint()
{
    // The command reaches the document while a chart pane is active. The printout is the same
    // whichever pane asked: the tree with the size chart beside it.
    if (View* tree = TreeView()) tree->OnFilePrint();
}
