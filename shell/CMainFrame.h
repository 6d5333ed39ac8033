// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's main window: menu 128, accelerators 128, toolbar 128 and a two-pane status bar
// around a splitter that holds the folder tree, the size chart and the extra charts.
//
// Call order: construct (menu and accelerators), Create (settings read, panes, bars, timer,
// splash), then the views' initial update and ShowFrame. The frame is created once per run.
// Closing it saves the settings (DestroyWindow) before any window goes.
//
// Once a second the frame looks whether a scan changed the statistics (g_statsChanged); if so it
// redraws the chart panes and shows how many folders have statistics, else it puts "Ready"
// back once. When the document hears that a scan ended, the frame redraws at once and shows
// "Ready" (unless the next scan already walks), without waiting for the tick.
// Threading: user-interface thread only.

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Frame.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewClass.h"
#include "shell/WindowPlacement.h"

class CDorvaneDoc;
class CDorvaneSplitter;
class LargestFilesPane;
class TreemapPane;
class QDockWidget;
class CKestovaApp;
class QLabel;
class QProgressBar;
class QMenu;
class QSettings;
class QStatusBar;
class QToolBar;
class QUrl;
class FolderNode;
class TickLog;

class CMainFrame : public Frame {
    Q_OBJECT
  public:
    // Pane widths at creation for a client area `width` wide: tree, size, files, days old.
    struct PaneWidths {
        int tree, size, files, daysOld;
    };
    static PaneWidths ComputePaneWidths(int width);

    explicit CMainFrame(CKestovaApp& app);
    ~CMainFrame() override;

    // The window's creation; false aborts it (a bar could not be made).
    bool Create(CDorvaneDoc& doc);
    // Shows the frame as the stored placement says (minimised when it was closed minimised).
    void ShowFrame();
    // Saves the settings and closes the window; what closing the frame always runs.
    bool DestroyWindow();

    // Settings.
    void LoadSettings();
    void SaveSettings();
    void LoadWindowPlacement();
    void SaveWindowPlacement(QSettings& key);
    void LoadStartupOptions();
    void SaveStartupOptions(QSettings& key);
    // The program's own scan choices: accounting, hard links, dot folders, threads, crossing
    // file systems and the skipped folders (section "Scan Options").
    void LoadScanOptions();
    void SaveScanOptions(QSettings& key);
    void LoadHistoryOptions();
    void SaveHistoryOptions(QSettings& key);
    WindowPlacement GetWindowPlacement() const;
    void SetWindowPlacement(const WindowPlacement& placement);

    // Start-up.
    void RunStartupSequence();
    void ScanFirstRootItem();
    // Folders from the command line: added as top-level items; the first is scanned instead of
    // the start-up sequence. Those that do not exist or are not folders are reported once.
    void AddCommandLineFolders(const std::vector<std::string>& folders);
    void ReportMissingFolders();
    // Scan files opened from the command line (--import): they are what the user asked to see,
    // so neither New User Tips nor the automatic scan follows the splash.
    void OpenCommandLineImports() { m_commandLineImports = true; }

    // Progress.
    void OnTimer();
    // A scan of the document's session ended: its final figures are drawn now.
    void OnScanEnded();
    // Test seam: the progress tick's timer (stopped, the tick runs only when a test calls it).
    QTimer& ProgressTimer() { return m_timer; }
    void ShowScanProgress();
    void ShowReady();
    // Pane 0 (messages), 1 (the selected folder), 2 (folders that could not be read, shown
    // when a scan ended with any) or 3 (the counts and rate of the running scan).
    QString StatusPaneText(int pane) const;
    bool IsUnreadablePaneShown() const;
    // Live updates: "Live" shown while watching; the line of unwatched folders (empty while
    // every folder is watched).
    bool IsLivePaneShown() const { return m_livePane && !m_livePane->isHidden(); }
    QString UnwatchedPaneText() const
    {
        return m_unwatchedPane && !m_unwatchedPane->isHidden() ? m_unwatchedPane->text()
                                                               : QString();
    }
    // The drive-root progress bar: its value in per cent, or -1 while it is hidden.
    int DriveProgress() const;
    // Tools > Unreadable Folders... (also a double-click on pane 2).
    void OnUnreadableFolders();

    // Chart columns.
    int FindChartPane(const QString& className) const;
    bool IsFileCountShown() const;
    void OnShowFileCount();
    void OnShowLatestFileDate();
    void OnShowGrowth();
    CDorvaneSplitter* Splitter() const { return m_splitter; }

    // Root folders and the list of recent additions, newest first.
    void OnAddRootFolder();
    void OnImportScan();
    void OnRecentFolder(int id);
    void AddRecentFolder(const std::string& path);
    void RebuildRecentFolderMenu();
    void LoadRecentFolders();
    void SaveRecentFolders(QSettings& key);
    const std::vector<std::string>& RecentFolders() const { return m_recentFolders; }
    QMenu* FileMenu() const;
    const std::vector<QMenu*>& Popups() const { return m_popups; }
    QToolBar* ToolBar() const { return m_toolBar; }

    // The Largest Files pane, docked below the charts and hidden until asked for.
    LargestFilesPane* LargestFiles() const { return m_largestFiles; }
    QDockWidget* LargestFilesDock() const { return m_largestFilesDock; }
    void OnViewLargestFiles();
    void LoadLargestFilesState();
    void SaveLargestFilesState(QSettings& key);

    // The treemap pane, docked below the tree and charts and hidden until asked for.
    TreemapPane* Treemap() const { return m_treemap; }
    QDockWidget* TreemapDock() const { return m_treemapDock; }
    void OnViewTreemap();
    void OnExportTreemap();
    void LoadTreemapState();
    void SaveTreemapState(QSettings& key);

    // Runs the command of an accelerator key when the command is enabled; false otherwise.
    bool RunAccelerator(QKeyCombination key);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CommandUpdate& update) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // A theme switched to dark (or back) redraws the toolbar's images in its colours.
    void changeEvent(QEvent* event) override;

private:
    bool OnCreateClient(CDorvaneDoc& doc, const ViewClass& treeClass);
    void BuildMenu();
    QMenu* AddPopup(QMenu* parent, const QString& text);
    void BuildAccelerators();
    bool CreateToolBar();
    bool CreateStatusBar();
    void UpdateStatusPanes();
    void ShowScanCounts();
    void ShowUnreadableCount();
    // The charts, the treemap and the tree's marks catch up with the statistics.
    void RedrawStatistics();
    // The panes that only a running scan shows go; the count of unreadable folders stays.
    void HideScanPanes();
    // Benchmarks only: closes the window, painted, when the tick log asks to exit at "Ready".
    void ExitIfAsked();
    void ShowLiveState();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ToggleChart(const QString& className, const ViewClass& viewClass);
    void ActivatePane(bool previous);
    void ShowHelp();
    // Benchmarks only: opens the item and its subfolders `levels` deep.
    void ExpandLevels(FolderNode* item, int levels);
    CDorvaneDoc* GetDoc() const;

    void OnUpdateShowFileCount(CommandUpdate& update);
    void OnUpdateShowLatestFileDate(CommandUpdate& update);
    void OnUpdateShowGrowth(CommandUpdate& update);
    void OnUpdateAlwaysEnabled(CommandUpdate& update);
    void OnUpdateFolderPane(CommandUpdate& update);
    void OnViewToolBar();
    void OnUpdateViewToolBar(CommandUpdate& update);
    void OnViewStatusBar();
    void OnUpdateViewStatusBar(CommandUpdate& update);
    void CreateLargestFilesPane(CDorvaneDoc& doc);
    void OnUpdateViewLargestFiles(CommandUpdate& update);
    void CreateTreemapPane(CDorvaneDoc& doc);
    void OnUpdateViewTreemap(CommandUpdate& update);
    void OnUpdateExportTreemap(CommandUpdate& update);
    void OnAppExit();
    void OnNextPane();
    void OnPrevPane();
    static const CommandTable<CMainFrame>& Commands();

    CKestovaApp& m_app;
    CDorvaneSplitter* m_splitter = nullptr;
    int m_scanMessageShown = 0;
    std::vector<std::string> m_recentFolders;
    int m_fileMenuBaseCount = 0;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_livePane = nullptr;
    QLabel* m_unwatchedPane = nullptr;
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_largestFilesDock = nullptr;
    LargestFilesPane* m_largestFiles = nullptr;
    QDockWidget* m_treemapDock = nullptr;
    TreemapPane* m_treemap = nullptr;

    std::vector<QMenu*> m_popups;  // the menu bar's popups, in order (File first)
    QLabel* m_messagePane = nullptr;
    QLabel* m_folderPane = nullptr;
    QLabel* m_unreadablePane = nullptr;
    QLabel* m_countsPane = nullptr;
    QProgressBar* m_driveProgress = nullptr;
    // The counts of the previous tick, for the rate.
    uint64_t m_lastFilesSeen = 0;
    std::chrono::steady_clock::time_point m_lastTick;
    QTimer m_timer;
    QTimer m_statusIdle;
    WindowPlacement m_placement;  // what GetWindowPlacement cannot read from the window
    bool m_settingsSaved = false;
    bool m_scanFirstCommandLineFolder = false;
    uint64_t m_firstCommandLineItem = 0;
    bool m_commandLineImports = false;
    std::vector<std::string> m_missingFolders;
    std::vector<std::string> m_notFolders;  // exist, but as files (or links to files)
    std::unique_ptr<TickLog> m_tickLog;
};
