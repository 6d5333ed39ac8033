// SPDX-License-Identifier: GPL-3.0-or-later

// Root folders: "&Add Root Folder...", the list of recent additions and its File menu items.
#include <QAction>
#include <QMenu>
#include <QSettings>
#include <algorithm>

#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "resources/CommandIds.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"
#include "tree/CDorvaneView.h"

namespace {

const QString kLastFoldersAdded = QStringLiteral("Last Folders Added");
constexpr int kMaxLoaded = 10;
// Additions keep one fewer than a load may bring.
constexpr size_t kMaxAfterAddition = 9;

}  // namespace

void CMainFrame::OnAddRootFolder()
{
    const std::optional<std::string> folder = m_app.Services().ChooseFolder(this);
    if (!folder || folder->empty()) return;
    CDorvaneDoc* doc = GetDoc();
    CDorvaneView* tree = CDorvaneView::Of(doc);
    if (!tree) return;
    // The tree adds a slash to its own copy; the list keeps the folder as the browser gave it.
    std::string copy = *folder;
    tree->AddRootItem(copy);
    AddRecentFolder(*folder);
}

void CMainFrame::OnRecentFolder(int id)
{
    CDorvaneDoc* doc = GetDoc();
    CDorvaneView* tree = CDorvaneView::Of(doc);
    const size_t index = static_cast<size_t>(id - Cmd::ID_RECENT_FOLDER_FIRST);
    if (!tree || index >= m_recentFolders.size()) return;
    // The entry itself: it keeps the slash the tree adds, from now on.
    tree->AddRootItem(m_recentFolders[index]);
}

void CMainFrame::AddRecentFolder(const std::string& path)
{
    std::erase(m_recentFolders, path);
    m_recentFolders.insert(m_recentFolders.begin(), path);
    if (m_recentFolders.size() > kMaxAfterAddition) m_recentFolders.resize(kMaxAfterAddition);
    RebuildRecentFolderMenu();
}

void CMainFrame::RebuildRecentFolderMenu()
{
    QMenu* file = FileMenu();
    if (!file) return;
    QList<QAction*> actions = file->actions();
    for (qsizetype i = actions.size() - 1; i >= m_fileMenuBaseCount; --i) {
        file->removeAction(actions[i]);
        // Separators belong to the menu; command actions to the router, which reuses them.
        if (actions[i]->isSeparator()) delete actions[i];
    }
    if (m_recentFolders.empty()) return;
    file->addSeparator();
    for (size_t i = 0; i < m_recentFolders.size(); ++i) {
        const std::string& folder = m_recentFolders[i];
        QAction* action = Router().Action(Cmd::ID_RECENT_FOLDER_FIRST + static_cast<int>(i));
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(
            QString::fromLocal8Bit(folder.data(), static_cast<qsizetype>(folder.size()))));
        file->addAction(action);
    }
}

void CMainFrame::LoadRecentFolders()
{
    for (int i = 1; i <= kMaxLoaded; ++i) {
        std::string folder = m_app.m_profile.ReadString(kLastFoldersAdded, QString::number(i), "");
        if (folder.empty()) return;
        m_recentFolders.push_back(std::move(folder));
    }
}

void CMainFrame::SaveRecentFolders(QSettings& key)
{
    // Values numbered beyond the list stay as they are.
    key.beginGroup(kLastFoldersAdded);
    for (size_t i = 0; i < m_recentFolders.size(); ++i)
        CRegistryProfile::PutString(key, QString::number(i + 1), m_recentFolders[i]);
    key.endGroup();
}
