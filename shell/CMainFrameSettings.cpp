// SPDX-License-Identifier: GPL-3.0-or-later

// The main frame's settings (window placement, start-up options) and the start-up sequence.
#include <sys/stat.h>

#include <QSettings>

#include "document/CDorvaneDoc.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/CommandIds.h"
#include "resources/ResourceIds.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"
#include "shell/CNewUserTipsDialog.h"
#include "shell/TickLog.h"
#include "tree/CDorvaneView.h"
#include "tree/FolderAttributes.h"
#include "tree/FolderNode.h"

namespace {

const QString kWindowPosition = QStringLiteral("Window Position");
const QString kStartupOptions = QStringLiteral("Startup Options");
// The program's own scan choices (not the cluster options, which last for the run).
const QString kScanOptions = QStringLiteral("Scan Options");
// The placement's fields as the settings name them, in the order they are read and written.
const QString kPlacementNames[] = {"Left",  "Top",  "Right", "Bottom", "showcmd",
                                   "flags", "minx", "miny",  "maxx",   "maxy"};

}  // namespace

void CMainFrame::LoadSettings()
{
    LoadWindowPlacement();
    LoadRecentFolders();
    LoadStartupOptions();
    LoadScanOptions();
    LoadHistoryOptions();
}

void CMainFrame::SaveSettings()
{
    // The profile's one store, and one flush for all the values.
    QSettings* key = m_app.m_profile.OpenAppKey();
    if (!key) return;
    SaveWindowPlacement(*key);
    SaveRecentFolders(*key);
    SaveStartupOptions(*key);
    SaveScanOptions(*key);
    SaveLargestFilesState(*key);
    SaveTreemapState(*key);
    SaveHistoryOptions(*key);
    key->sync();
}

// ---- Window placement ----

WindowPlacement CMainFrame::GetWindowPlacement() const
{
    WindowPlacement placement = m_placement;
    QRect normal = normalGeometry();
    if (normal.isEmpty()) normal = geometry();
    // Where the compositor places the window, the position last known stays stored as it was.
    if (!CanPlaceWindows()) normal.moveTopLeft(QPoint(m_placement.left, m_placement.top));
    placement.left = normal.left();
    placement.top = normal.top();
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    placement.flags &= ~WindowPlacement::WPF_RESTORETOMAXIMIZED;
    if (isMinimized()) {
        placement.showCmd = WindowPlacement::SW_SHOWMINIMIZED;
        if (windowState() & Qt::WindowMaximized)
            placement.flags |= WindowPlacement::WPF_RESTORETOMAXIMIZED;
    } else if (isMaximized()) {
        placement.showCmd = WindowPlacement::SW_SHOWMAXIMIZED;
    } else if (isVisible() || !m_placement.IsMinimized()) {
        placement.showCmd = WindowPlacement::SW_SHOWNORMAL;
    }
    return placement;
}

void CMainFrame::SetWindowPlacement(const WindowPlacement& placement)
{
    m_placement = placement;
    if (placement.right > placement.left && placement.bottom > placement.top) {
        const QSize size(placement.right - placement.left, placement.bottom - placement.top);
        if (CanPlaceWindows())
            setGeometry(QRect(QPoint(placement.left, placement.top), size));
        else
            resize(size);
    }
    if (!isVisible()) return;  // ShowFrame gives the show state
    if (placement.IsMinimized())
        showMinimized();
    else if (placement.showCmd == WindowPlacement::SW_SHOWMAXIMIZED)
        showMaximized();
    else
        showNormal();
}

void CMainFrame::LoadWindowPlacement()
{
    const WindowPlacement current = GetWindowPlacement();
    WindowPlacement read = current;
    // Fields gives pointers into `read`, so the loop fills it in place. Their order and number
    // must match kPlacementNames. A missing value keeps the window's current one, which is how the
    // comparison below recognises that nothing was stored.
    const auto fields = read.Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        *fields[i] = m_app.m_profile.ReadInt(kWindowPosition, kPlacementNames[i], *fields[i]);
    // A window closed maximised opens where and as the desktop puts a new one.
    if (read.showCmd == WindowPlacement::SW_SHOWMAXIMIZED) return;
    // Nothing stored: setting the window's own placement would only pin it where it is, and
    // the desktop would no longer place it.
    if (read == current) return;
    SetWindowPlacement(read);
}

void CMainFrame::SaveWindowPlacement(QSettings& key)
{
    WindowPlacement placement = GetWindowPlacement();
    const auto fields = placement.Fields();
    key.beginGroup(kWindowPosition);
    for (size_t i = 0; i < fields.size(); ++i)
        CRegistryProfile::PutInt(key, kPlacementNames[i], *fields[i]);
    key.endGroup();
}

// ---- Start-up options ----

void CMainFrame::LoadStartupOptions()
{
    const CRegistryProfile& profile = m_app.m_profile;
    // Each option's present value is the default, so a setting never stored changes nothing.
    m_app.m_bAutoStart = profile.ReadInt(kStartupOptions, "AutoStart", m_app.m_bAutoStart);
    m_app.m_bAutoAddDrives =
        profile.ReadInt(kStartupOptions, "Auto Add Drives", m_app.m_bAutoAddDrives);
    m_app.m_bIgnoreRemovable =
        profile.ReadInt(kStartupOptions, "Ignore Removeable", m_app.m_bIgnoreRemovable);
    m_app.m_bNewUserTips = profile.ReadInt(kStartupOptions, "New User Tips", m_app.m_bNewUserTips);
}

void CMainFrame::SaveStartupOptions(QSettings& key)
{
    key.beginGroup(kStartupOptions);
    CRegistryProfile::PutInt(key, "AutoStart", m_app.m_bAutoStart);
    CRegistryProfile::PutInt(key, "Auto Add Drives", m_app.m_bAutoAddDrives);
    // The name's spelling is part of the stored format and must stay the same as in
    // LoadStartupOptions.
    CRegistryProfile::PutInt(key, "Ignore Removeable", m_app.m_bIgnoreRemovable);
    CRegistryProfile::PutInt(key, "New User Tips", m_app.m_bNewUserTips);
    key.endGroup();
}

// ---- Scan options ----

void CMainFrame::LoadScanOptions()
{
    CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    const CRegistryProfile& profile = m_app.m_profile;
    const auto flag = [&](const char* name, uint32_t& value, uint32_t missing) {
        value = profile.ReadInt(kScanOptions, name, static_cast<int32_t>(missing)) ? 1 : 0;
    };
    // Until the user chooses, sizes are what a Linux file system reports (du -x's counting):
    // the allocation from st_blocks, a file with several hard links once, dot folders counted,
    // which is where much of a home folder's space lives. A value the user stored is kept.
    flag("Actual Allocation", doc->m_actualAllocation, 1);
    flag("Count Links Once", doc->m_countLinksOnce, 1);
    flag("Dot Folders", doc->m_includeDotFolders, 1);
    flag("Cross Mounts", doc->m_crossMounts, doc->m_crossMounts);
    const int32_t threads = profile.ReadInt(kScanOptions, "Scan Threads", 0);
    doc->m_scanThreads = threads > 0 && threads <= 1024 ? static_cast<uint32_t>(threads) : 0;
    // A pattern list edited by hand into something invalid is left out, not half taken.
    doc->SetSkipPatternText(profile.ReadString(kScanOptions, "Skipped Folders", ""));
    doc->SetLiveUpdates(profile.ReadInt(kScanOptions, "Live Updates", 1) != 0);
    doc->SetShowLiveChanges(profile.ReadInt(kScanOptions, "Show Live Changes", 1) != 0);
}

void CMainFrame::SaveScanOptions(QSettings& key)
{
    const CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    key.beginGroup(kScanOptions);
    CRegistryProfile::PutInt(key, "Actual Allocation", static_cast<int32_t>(doc->m_actualAllocation));
    CRegistryProfile::PutInt(key, "Count Links Once", static_cast<int32_t>(doc->m_countLinksOnce));
    CRegistryProfile::PutInt(key, "Dot Folders", static_cast<int32_t>(doc->m_includeDotFolders));
    CRegistryProfile::PutInt(key, "Cross Mounts", static_cast<int32_t>(doc->m_crossMounts));
    CRegistryProfile::PutInt(key, "Scan Threads", static_cast<int32_t>(doc->m_scanThreads));
    CRegistryProfile::PutString(key, "Skipped Folders", doc->SkipPatternText());
    CRegistryProfile::PutInt(key, "Live Updates", doc->LiveUpdatesOn() ? 1 : 0);
    CRegistryProfile::PutInt(key, "Show Live Changes", doc->ShowLiveChangesOn() ? 1 : 0);
    key.endGroup();
}

// ---- Start-up sequence ----

void CMainFrame::RunStartupSequence()
{
    if (m_settingsSaved) return;  // the frame has been closed meanwhile
    ReportMissingFolders();
    if (m_scanFirstCommandLineFolder) {
        m_scanFirstCommandLineFolder = false;
        CDorvaneDoc* doc = GetDoc();
        CDorvaneView* tree = CDorvaneView::Of(doc);
        FolderNode* item = tree ? tree->Tree().FindById(m_firstCommandLineItem) : nullptr;
        if (!item) return;
        tree->Tree().SelectItem(item);
        tree->OnCommand(Cmd::ID_START_FOLDER_SCAN);
        if (m_tickLog) ExpandLevels(item, m_tickLog->ExpandLevels());
        return;
    }
    if (m_commandLineImports) return;
    if (m_app.m_bNewUserTips) {
        CNewUserTipsDialog dialog(this);
        dialog.m_bShowOnStartup = 1;
        if (dialog.DoModal() == Res::IDOK) ScanFirstRootItem();
        m_app.m_bNewUserTips = dialog.m_bShowOnStartup;
    } else if (m_app.m_bAutoStart) {
        ScanFirstRootItem();
    }
}

void CMainFrame::ScanFirstRootItem()
{
    CDorvaneDoc* doc = GetDoc();
    if (CDorvaneView* tree = CDorvaneView::Of(doc)) tree->ScanFirstRoot();
}

void CMainFrame::AddCommandLineFolders(const std::vector<std::string>& folders)
{
    CDorvaneDoc* doc = GetDoc();
    CDorvaneView* tree = CDorvaneView::Of(doc);
    if (!tree) return;
    for (const std::string& folder : folders) {
        if (!IsExistingFolder(folder)) {
            struct stat st {};
            (lstat(folder.c_str(), &st) == 0 ? m_notFolders : m_missingFolders).push_back(folder);
            continue;
        }
        // A folder that is already a top-level item (a drive, "/") is that item, not a second.
        std::string path = folder;
        if (!path.ends_with('/')) path += '/';
        FolderNode* item = nullptr;
        for (size_t i = 0; i < tree->Tree().TopLevelCount() && !item; ++i)
            if (tree->Tree().TopLevelItem(i)->Name() == path) item = tree->Tree().TopLevelItem(i);
        if (!item) {
            tree->AddRootItem(path);
            item = tree->Tree().TopLevelItem(tree->Tree().TopLevelCount() - 1);
        }
        if (m_scanFirstCommandLineFolder) continue;
        m_firstCommandLineItem = tree->Tree().IdOf(item);
        m_scanFirstCommandLineFolder = true;
    }
}

void CMainFrame::ReportMissingFolders()
{
    if (m_missingFolders.empty() && m_notFolders.empty()) return;
    const auto shown = [](const std::string& folder) {
        return QString::fromLocal8Bit(folder.data(), static_cast<qsizetype>(folder.size()));
    };
    QString text;
    if (!m_missingFolders.empty()) {
        text = m_missingFolders.size() == 1 ? QStringLiteral("This folder does not exist:\n")
                                            : QStringLiteral("These folders do not exist:\n");
        // The heading ends with a newline and each name begins with one, so a blank line separates
        // the heading from the first name.
        for (const std::string& folder : m_missingFolders) text += '\n' + shown(folder);
    }
    for (const std::string& path : m_notFolders) {
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += shown(path) + QStringLiteral(" is not a folder.");
    }
    // Cleared before the box opens, so a further call, even one made while it is open, has nothing
    // left to report.
    m_missingFolders.clear();
    m_notFolders.clear();
    ProgramMessageBox::Show(this, text);
}

void CMainFrame::ExpandLevels(FolderNode* item, int levels)
{
    CDorvaneDoc* doc = GetDoc();
    CDorvaneView* tree = CDorvaneView::Of(doc);
    if (!tree || !item || levels <= 0) return;
    tree->Tree().SetExpanded(item, true);  // lists the subfolders the first time
    for (size_t i = 0; i < item->ChildCount(); ++i) ExpandLevels(item->Child(i), levels - 1);
}
