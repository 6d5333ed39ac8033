// SPDX-License-Identifier: GPL-3.0-or-later

// The main frame: creation, the pane layout, the progress tick, the frame's commands, closing.
#include "shell/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "charts/CChartFileCount.h"
#include "charts/CChartLastDate.h"
#include "charts/CChartView.h"
#include "charts/CDorvaneSplitter.h"
#include "charts/TreemapPane.h"
#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "engine/ScanFlags.h"
#include "engine/ValueFormat.h"
#include "options/UnreadableFoldersDialog.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/CommandIds.h"
#include "resources/FolderIcons.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "shell/CKestovaApp.h"
#include "shell/CSplashWindow.h"
#include "shell/TickLog.h"
#include "tree/CDorvaneView.h"

namespace {

// Keeps one window in step with one document. Create builds the panes and bars and then starts a
// one-second timer, which drives most of what the status bar shows. Changed statistics arrive as
// the shared flag g_statsChanged: OnTimer takes it and redraws, while OnScanEnded, called through
// the document's m_scanEnded, clears it and draws the last figures at once. m_scanMessageShown
// remembers that the scanning text is up, so that "Ready" is put back once. Commands go through a
// static table first and then to the base frame, and closing runs through DestroyWindow.
constexpr int kTimerPeriod = 1000;
// The tree's width in the first division of the window, and its lower bound when OnCreateClient
// widens it.
constexpr int kTreeWidth = 130;
constexpr int kMinimumFileCountWidth = 20;
// Where the window opens when no placement is stored.
constexpr QSize kDefaultSize{800, 600};

}  // namespace

// The tree gets its fixed width, the size chart two thirds of the remainder, and the last two
// panes share what is left. The caller passes at least kTreeWidth, as a smaller width makes the
// remainder negative.
CMainFrame::PaneWidths CMainFrame::ComputePaneWidths(int width)
{
    // Integer arithmetic that truncates, so that the four widths add up to `width`.
    const int rest = width - kTreeWidth;
    const int size = (2 * rest) / 3;
    const int extra = rest - size;
    const int files = extra / 2;
    // The last width is a difference rather than a second division, so an odd pixel is not lost:
    // 803 leaves 673, which gives 448 for size and 225 for the rest, split into 112 and 113, and
    // 130 + 448 + 112 + 113 is 803 again.
    return {kTreeWidth, size, files, extra - files};
}

CMainFrame::CMainFrame(CKestovaApp& app) : m_app(app)
{
    // The title carries no document name.
    setWindowTitle(StringTable::Fields(Res::IDR_MAINFRAME).value(0));
    setWindowIcon(LoadProgramIcon(Res::IDI_PROGRAM));
    // The application object deletes the frame itself; deletion on closing would leave its m_frame
    // pointing at freed memory.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(kDefaultSize);
    BuildMenu();
    BuildAccelerators();
}

CMainFrame::~CMainFrame()
{
    // The callback captures this frame and the document lives longer, so a scan ending later must
    // not find it.
    if (CDorvaneDoc* doc = GetDoc()) doc->m_scanEnded = nullptr;
}

CDorvaneDoc* CMainFrame::GetDoc() const
{
    // Gives null when no document is attached or when it is of another type, so callers test the
    // result.
    return dynamic_cast<CDorvaneDoc*>(GetActiveDocument());
}

bool CMainFrame::Create(CDorvaneDoc& doc)
{
    // Comes first, so that GetDoc can find the document during the steps that follow.
    SetDocument(&doc);
    LoadSettings();
    // Counted before the rebuild below adds the recent folders to the menu.
    m_fileMenuBaseCount = FileMenu() ? static_cast<int>(FileMenu()->actions().size()) : 0;
    RebuildRecentFolderMenu();
    if (!OnCreateClient(doc, ViewClass::Of<CDorvaneView>())) return false;
    if (!CreateToolBar() || !CreateStatusBar()) return false;
    CreateTreemapPane(doc);  // before the dock layout is restored with the Largest Files pane
    CreateLargestFilesPane(doc);
    connect(&m_timer, &QTimer::timeout, this, &CMainFrame::OnTimer);
    // Precise: the tick keeps to the second instead of drifting by the coarse timer's 5 per cent.
    m_timer.setTimerType(Qt::PreciseTimer);
    // Started only after the bars are made, because OnTimer uses status panes such as m_livePane
    // and m_countsPane without testing for null. The same holds for the m_scanEnded callback set
    // next.
    m_timer.start(kTimerPeriod);
    doc.m_scanEnded = [this] { OnScanEnded(); };
    m_tickLog = TickLog::FromEnvironment();
    ShowSplash(this);
    return true;
}

bool CMainFrame::OnCreateClient(CDorvaneDoc& doc, const ViewClass& treeClass)
{
    const PaneWidths widths = ComputePaneWidths(width());
    m_splitter = new CDorvaneSplitter(this);
    // One row of four columns: tree, size, file count and days old, in the order of PaneWidths.
    m_splitter->CreateStatic(1, 4);
    setCentralWidget(m_splitter);
    m_splitter->CreateView(0, 0, treeClass, QSize(widths.tree, 0), &doc);
    m_splitter->CreateView(0, 1, ViewClass::Of<CChartView>(), QSize(widths.size, 0), &doc);
    m_splitter->CreateView(0, 2, ViewClass::Of<CChartFileCount>(), QSize(widths.files, 0), &doc);
    m_splitter->CreateView(0, 3, ViewClass::Of<CChartLastDate>(), QSize(widths.daysOld, 0), &doc);
    m_splitter->SetColumnInfo(2, widths.files, kMinimumFileCountWidth);
    // The cast gives null for a tree class that is no CDorvaneView; the export hook and the active
    // view are then left unset.
    if (auto* tree = qobject_cast<CDorvaneView*>(m_splitter->GetPane(0, 0))) {
        // The export's Files column follows the file-count pane.
        tree->m_isFileCountShown = [this] { return IsFileCountShown(); };
        SetActiveView(tree);
    }
    OnShowFileCount();
    OnShowLatestFileDate();
    // Names need room: the tree starts with a third of the window, whatever its width, and the
    // size chart fills the rest.
    m_splitter->SetColumnInfo(0, std::max(kTreeWidth, width() / 3), m_splitter->MinimumWidth(0));
    m_splitter->RecalcLayout();
    return true;
}

void CMainFrame::ShowFrame()
{
    if (m_placement.IsMinimized())
        showMinimized();
    else
        show();
}

// ---- The progress tick ----

void CMainFrame::OnTimer()
{
    // The log exists only when the environment asks for it, so m_tickLog is null in a normal run.
    if (m_tickLog) m_tickLog->Tick();
    if (CDorvaneDoc* doc = GetDoc()) doc->LiveTick();
    ShowLiveState();
    // Taken and cleared in one step: a change a worker makes meanwhile is seen at the next tick.
    if (g_statsChanged.exchange(0, std::memory_order_relaxed)) {
        RedrawStatistics();
        ShowScanProgress();
        ShowScanCounts();
        // "Ready" has to wait for a tick that finds no new change.
        return;
    }
    const CDorvaneDoc* doc = GetDoc();
    // Read before ShowReady resets m_scanMessageShown, since the exit test at the end still needs
    // the old state.
    const bool wasScanning = m_scanMessageShown == 1;
    // The second condition catches a counts pane that is still showing after the scanning message
    // has gone, once no scan runs any more.
    if (wasScanning || (doc && !doc->AnyScanRunning() && !m_countsPane->isHidden()))
        HideScanPanes();
    ShowReady();
    if (wasScanning) ExitIfAsked();
}

void CMainFrame::OnScanEnded()
{
    // The last changes are drawn now rather than up to a second later: the next tick then finds
    // nothing new and leaves the panes as they are.
    g_statsChanged.store(0, std::memory_order_relaxed);
    RedrawStatistics();
    const CDorvaneDoc* doc = GetDoc();
    if (doc && doc->Session()->CurrentScan().record) {
        // The next scan already walks: its progress goes on.
        ShowScanProgress();
        ShowScanCounts();
        return;
    }
    HideScanPanes();
    m_scanMessageShown = 1;  // "Ready" also after a scan that ended between two ticks
    ShowReady();
    // After the document has heard of the scan's end too.
    QMetaObject::invokeMethod(this, &CMainFrame::ExitIfAsked, Qt::QueuedConnection);
}

void CMainFrame::RedrawStatistics()
{
    CDorvaneDoc* doc = GetDoc();
    if (doc) doc->UpdateChartViews();
    if (m_treemap) m_treemap->StatisticsChanged();
    // The tree's marks and tips follow the records too.
    if (CDorvaneView* tree = CDorvaneView::Of(doc)) tree->Viewport()->update();
}

void CMainFrame::HideScanPanes()
{
    m_countsPane->hide();
    m_driveProgress->hide();
    // The unreadable folders are counted here, when the running figures go, and not on each tick
    // of a scan.
    ShowUnreadableCount();
}

void CMainFrame::ExitIfAsked()
{
    // Readiness is logged in either case; the window closes only if the log asks for that as well.
    if (m_tickLog) m_tickLog->Ready();
    if (!m_tickLog || !m_tickLog->ExitWhenReady()) return;
    repaint();  // the final figures reach the screen before the window goes
    close();
}

void CMainFrame::ShowScanProgress()
{
    const CDorvaneDoc* doc = GetDoc();
    const unsigned count = doc ? doc->GetFolderCount() : 0;
    m_messagePane->setText(QStringLiteral("Scanning Folders...%1").arg(count));
    // Paints the label at once instead of waiting for the event loop to reach it.
    m_messagePane->repaint();
    m_scanMessageShown = 1;
}

void CMainFrame::ShowReady()
{
    // Acts only on the change from scanning to idle, so an idle tick does not set and repaint the
    // same text each second.
    if (m_scanMessageShown != 1) return;
    m_messagePane->setText(StringTable::Load(57345));
    m_messagePane->repaint();
    m_scanMessageShown = 0;
}

QString CMainFrame::StatusPaneText(int pane) const
{
    const QLabel* panes[] = {m_messagePane, m_folderPane, m_unreadablePane, m_countsPane};
    // The index in the array is the pane number. A number outside 0 to 3, such as -1 or 4, and a
    // pane not made yet both end in an empty string.
    const QLabel* label = pane >= 0 && pane < 4 ? panes[pane] : nullptr;
    return label ? label->text() : QString();
}

bool CMainFrame::IsUnreadablePaneShown() const
{
    // isHidden asks about the pane itself, so the answer stays right while the whole window is
    // hidden; isVisible would then be false.
    return m_unreadablePane && !m_unreadablePane->isHidden();
}

int CMainFrame::DriveProgress() const
{
    return m_driveProgress && !m_driveProgress->isHidden() ? m_driveProgress->value() : -1;
}

void CMainFrame::ShowScanCounts()
{
    const CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    const ScanSession& session = *doc->Session();
    // Relaxed order is enough: the counter is only displayed, and a slightly old value is put
    // right by the next update.
    const uint64_t files = session.m_filesSeen.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastTick).count();
    // A hidden pane or a count that went down means a new scan, for which the previous figures are
    // no base. The second test also keeps the unsigned subtraction below from wrapping to a huge
    // number.
    const bool first = m_countsPane->isHidden() || files < m_lastFilesSeen;
    // Adding 0.5 rounds to the nearest whole number: from 1000 to 1100 files in 1.5 s is 66.7,
    // shown as 67. Intervals of 0.1 s or less show 0, because OnScanEnded can call this right
    // after a tick and so short a span gives a wild rate.
    const uint64_t rate = !first && seconds > 0.1
                              ? static_cast<uint64_t>((files - m_lastFilesSeen) / seconds + 0.5)
                              : 0;
    // Stored on a first call too, so that the next one has a base to measure from.
    m_lastFilesSeen = files;
    m_lastTick = now;
    m_countsPane->setText(QStringLiteral("%1 folders, %2 files, %3 files/s")
                              .arg(QString::fromStdString(GroupDigits(doc->GetFolderCount())),
                                   QString::fromStdString(GroupDigits(files)),
                                   QString::fromStdString(GroupDigits(rate))));
    m_countsPane->show();
    // A drive's top folder: its allocated bytes so far against the drive's used space, kept
    // below 100 until the scan has ended (the used space is only an estimate of what is found).
    const ScanSession::RunningScan running = session.CurrentScan();
    // No scan running, or a scan without a known used space, shows no bar; the used space is also
    // the divisor below, so zero must stop here.
    if (!running.record || running.driveUsed == 0) {
        m_driveProgress->hide();
        return;
    }
    const uint64_t found = running.record->total.Snapshot().allocated.Bits();
    // With 30 found of 120 used this gives 25; with 150 found it would give 125, which is cut to
    // 99. The multiplication comes first, as integer division would otherwise yield 0 for nearly
    // the whole scan.
    const uint64_t percent = std::min<uint64_t>(99, found * 100 / running.driveUsed);
    m_driveProgress->setValue(static_cast<int>(percent));
    m_driveProgress->show();
}

void CMainFrame::ShowLiveState()
{
    const CDorvaneDoc* doc = GetDoc();
    const bool watching = doc && doc->IsWatching();
    m_livePane->setVisible(watching);
    if (watching) {
        // Dereferenced on the strength of IsWatching; further down, where watching is not
        // required, the pointer is tested.
        const LiveUpdates* live = doc->Live();
        m_livePane->setToolTip(QStringLiteral("Totals follow changes on the disk (%1)")
                                   .arg(QString::fromStdString(live->Mechanism())));
    }
    // Without watching the count is taken as 0, since no folder is then expected to be watched.
    const size_t unwatched = watching ? doc->UnwatchedCount() : 0;
    QStringList lines;
    if (unwatched != 0)
        lines << (unwatched == 1
                      ? QStringLiteral("1 folder is not watched: Refresh it to update")
                      : QStringLiteral("%1 folders are not watched: Refresh them to update")
                            .arg(QString::fromStdString(GroupDigits(unwatched))));
    // File systems whose changes do not all reach this computer's kernel.
    const LiveUpdates* live = doc ? doc->Live() : nullptr;
    // The conditional yields a temporary vector, empty when there is no live object, and the loop
    // keeps it alive until it ends.
    for (const MountReach& mount : live ? live->Unheard() : std::vector<MountReach>()) {
        const QString where =
            QStringLiteral("Folders on %1 at %2")
                .arg(QString::fromStdString(mount.type.empty() ? "a network file system"
                                                               : mount.type),
                     QString::fromStdString(mount.mountPoint));
        // A mount of type nfs at /data that reports nothing reads "Folders on nfs at /data are not
        // watched: Refresh them to update". An empty type is worded as "a network file system".
        lines << where + (mount.reach == WatchReach::Nothing
                              ? QStringLiteral(" are not watched: Refresh them to update")
                              : QStringLiteral(" follow only changes made on this computer: "
                                               "Refresh them for others"));
    }
    // The pane goes as soon as no line is left, so its old text does not linger after the cause is
    // gone.
    m_unwatchedPane->setVisible(!lines.isEmpty());
    if (lines.isEmpty()) return;
    m_unwatchedPane->setText(lines.join(QStringLiteral("; ")));
    // One tooltip serves both kinds of line; when both are present, the explanation for the mounts
    // wins over the one for the watch limit.
    m_unwatchedPane->setToolTip(
        live && !live->Unheard().empty()
            ? QStringLiteral("Changes made elsewhere never reach this computer: marked in the "
                             "tree")
            : QStringLiteral("Beyond the system's watches for this user: marked in the tree"));
}

void CMainFrame::ShowUnreadableCount()
{
    const CDorvaneDoc* doc = GetDoc();
    // Without a document the count is 0, which hides the pane just as a scan without unreadable
    // folders does.
    const size_t n = doc ? doc->Session()->UnreadableFolders().size() : 0;
    if (n == 0) {
        m_unreadablePane->hide();
        return;
    }
    m_unreadablePane->setText(n == 1 ? QStringLiteral("1 folder could not be read")
                                     : QStringLiteral("%1 folders could not be read")
                                           .arg(QString::fromStdString(GroupDigits(n))));
    m_unreadablePane->show();
}

void CMainFrame::OnUnreadableFolders()
{
    CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    // Shown without blocking, so it must outlive this method: it lives on the heap and deletes
    // itself on closing, or goes with the frame as its parent. Each call opens a new one.
    auto* dialog = new UnreadableFoldersDialog(*doc, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A label has no signal for a double-click, so the event is caught here; returning true keeps
    // it from the label.
    if (watched == m_unreadablePane && event->type() == QEvent::MouseButtonDblClick) {
        OnUnreadableFolders();
        return true;
    }
    return Frame::eventFilter(watched, event);
}

void CMainFrame::UpdateStatusPanes()
{
    // Skips the query while nobody could see the result.
    if (!m_folderPane || !m_statusBar->isVisible()) return;
    // The text takes the route of a command's state: the table maps this id to OnUpdateFolderPane,
    // which fills the update with the selected path.
    const CommandUpdate update = Router().QueryState(Res::ID_INDICATOR_FOLDER);
    m_folderPane->setEnabled(update.IsEnabled());
    // A handler may set no text, in which case the old one stays.
    if (update.Text()) m_folderPane->setText(*update.Text());
}

void CMainFrame::OnUpdateFolderPane(CommandUpdate& update)
{
    update.Enable(true);
    std::string path;
    if (const CDorvaneDoc* doc = GetDoc()) doc->GetSelectedFolderPath(path);
    // The path is held as bytes in the system's encoding and converted only for display. Without a
    // document it is empty, and so is the text that is set.
    update.SetText(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
}

// ---- Commands ----

const CommandTable<CMainFrame>& CMainFrame::Commands()
{
    using T = CommandTable<CMainFrame>;
    // Built on the first call and shared from then on. The range entries let one handler serve the
    // whole block of recent folders, with the id telling it which one was chosen.
    static const T table{
        T::On(Cmd::ID_SHOW_FILE_COUNT, &CMainFrame::OnShowFileCount),
        T::OnUpdate(Cmd::ID_SHOW_FILE_COUNT, &CMainFrame::OnUpdateShowFileCount),
        T::On(Cmd::ID_SHOW_LATEST_FILE_DATE, &CMainFrame::OnShowLatestFileDate),
        T::OnUpdate(Cmd::ID_SHOW_LATEST_FILE_DATE, &CMainFrame::OnUpdateShowLatestFileDate),
        T::On(Cmd::ID_SHOW_GROWTH, &CMainFrame::OnShowGrowth),
        T::OnUpdate(Cmd::ID_SHOW_GROWTH, &CMainFrame::OnUpdateShowGrowth),
        T::On(Cmd::ID_ADD_ROOT_FOLDER, &CMainFrame::OnAddRootFolder),
        T::On(Cmd::ID_UNREADABLE_FOLDERS, &CMainFrame::OnUnreadableFolders),
        T::OnUpdate(Cmd::ID_UNREADABLE_FOLDERS, &CMainFrame::OnUpdateAlwaysEnabled),
        T::OnUpdate(Cmd::ID_ADD_ROOT_FOLDER, &CMainFrame::OnUpdateAlwaysEnabled),
        T::On(Cmd::ID_IMPORT_SCAN, &CMainFrame::OnImportScan),
        T::OnUpdate(Cmd::ID_IMPORT_SCAN, &CMainFrame::OnUpdateAlwaysEnabled),
        T::OnUpdate(Res::ID_INDICATOR_FOLDER, &CMainFrame::OnUpdateFolderPane),
        T::OnRange(Cmd::ID_RECENT_FOLDER_FIRST, Cmd::ID_RECENT_FOLDER_LAST,
                   &CMainFrame::OnRecentFolder),
        T::OnUpdateRange(Cmd::ID_RECENT_FOLDER_FIRST, Cmd::ID_RECENT_FOLDER_LAST,
                         &CMainFrame::OnUpdateAlwaysEnabled),
        T::On(Cmd::ID_HELP_FINDER, &CMainFrame::ShowHelp),
        T::On(Cmd::ID_DEFAULT_HELP, &CMainFrame::ShowHelp),
        T::On(Cmd::ID_HELP, &CMainFrame::ShowHelp),
        T::On(Cmd::ID_CONTEXT_HELP, &CMainFrame::ShowHelp),
        // The framework's own frame commands.
        T::On(Cmd::ID_VIEW_TOOLBAR, &CMainFrame::OnViewToolBar),
        T::OnUpdate(Cmd::ID_VIEW_TOOLBAR, &CMainFrame::OnUpdateViewToolBar),
        T::On(Cmd::ID_VIEW_STATUS_BAR, &CMainFrame::OnViewStatusBar),
        T::OnUpdate(Cmd::ID_VIEW_STATUS_BAR, &CMainFrame::OnUpdateViewStatusBar),
        T::On(Cmd::ID_APP_EXIT, &CMainFrame::OnAppExit),
        T::On(Cmd::ID_VIEW_LARGEST_FILES, &CMainFrame::OnViewLargestFiles),
        T::OnUpdate(Cmd::ID_VIEW_LARGEST_FILES, &CMainFrame::OnUpdateViewLargestFiles),
        T::On(Cmd::ID_VIEW_TREEMAP, &CMainFrame::OnViewTreemap),
        T::OnUpdate(Cmd::ID_VIEW_TREEMAP, &CMainFrame::OnUpdateViewTreemap),
        T::On(Cmd::ID_EXPORT_TREEMAP, &CMainFrame::OnExportTreemap),
        T::OnUpdate(Cmd::ID_EXPORT_TREEMAP, &CMainFrame::OnUpdateExportTreemap),
        T::On(Cmd::ID_NEXT_PANE, &CMainFrame::OnNextPane),
        T::On(Cmd::ID_PREV_PANE, &CMainFrame::OnPrevPane),
    };
    return table;
}

bool CMainFrame::OnCommand(int id)
{
    // What the table does not handle falls through to the base frame, so adding an entry here
    // takes precedence over the base class's handling.
    return Commands().Execute(*this, id) || Frame::OnCommand(id);
}

bool CMainFrame::OnUpdateCommand(CommandUpdate& update)
{
    return Commands().Update(*this, update) || Frame::OnUpdateCommand(update);
}

void CMainFrame::OnUpdateAlwaysEnabled(CommandUpdate& update)
{
    update.Enable(true);
}

void CMainFrame::OnViewToolBar()
{
    m_toolBar->setVisible(!m_toolBar->isVisible());
}

void CMainFrame::OnUpdateViewToolBar(CommandUpdate& update)
{
    // isVisibleTo tells whether the bar would show if the frame did, so the check mark stays right
    // while the frame itself is hidden.
    update.SetCheck(m_toolBar && m_toolBar->isVisibleTo(this));
}

void CMainFrame::OnViewStatusBar()
{
    m_statusBar->setVisible(!m_statusBar->isVisible());
}

void CMainFrame::OnUpdateViewStatusBar(CommandUpdate& update)
{
    update.SetCheck(m_statusBar && m_statusBar->isVisibleTo(this));
}

void CMainFrame::OnAppExit()
{
    close();
}

void CMainFrame::OnNextPane()
{
    // The argument is the direction: false moves forward, true backward. There is no splitter
    // until OnCreateClient has run.
    if (m_splitter) m_splitter->ActivateNext(false);
}

void CMainFrame::OnPrevPane()
{
    if (m_splitter) m_splitter->ActivateNext(true);
}

void CMainFrame::ShowHelp()
{
    // The installed manual, else a plain word that there is none: never a silent failure.
    DesktopServices& desktop = m_app.Services();
    const QFileInfo manual(desktop.ManualFile());
    // The file is tested before it is handed to the desktop, and a failed opening also falls
    // through to the message below.
    if (manual.isFile() && desktop.OpenDocument(QUrl::fromLocalFile(manual.absoluteFilePath())))
        return;
    ProgramMessageBox::Show(this, QStringLiteral("No help is installed for Kestova."));
}

// ---- Closing ----

bool CMainFrame::DestroyWindow()
{
    // Closing can come here more than once, directly and through closeEvent. The first pass saves
    // while the window is still up, and the flag keeps a later one from writing the state of a
    // hidden window over it.
    if (!m_settingsSaved) {
        SaveSettings();
        m_settingsSaved = true;
    }
    // Stopped before the window is hidden, so that no further tick updates panes that are going
    // away.
    m_timer.stop();
    // Closed before the splash went: it goes with the frame, and no start-up sequence follows.
    if (g_splashWindow && g_splashWindow->Owner() == this) g_splashWindow->DestroyWindow();
    hide();
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    DestroyWindow();
    // Accepting does not delete the frame, as deletion on closing is switched off in the
    // constructor.
    event->accept();
}
