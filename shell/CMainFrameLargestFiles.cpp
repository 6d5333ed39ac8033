// SPDX-License-Identifier: GPL-3.0-or-later

// The main frame's Largest Files pane: a dock below the charts, shown and hidden with its
// command, its place, size and the pane's own state kept with the window's settings.
#include <QDockWidget>
#include <QSettings>

#include "document/CDorvaneDoc.h"
#include "platform/ui/CommandUpdate.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"
#include "tree/LargestFilesPane.h"

namespace {

const QString kLargestFiles = QStringLiteral("Largest Files");
// The settings' entries: shown (0 or 1), the window's dock layout and the pane's tabs and
// columns, both as base64 text.
const QString kShown = QStringLiteral("Shown");
const QString kLayout = QStringLiteral("Layout");
const QString kPane = QStringLiteral("Pane");

}  // namespace

void CMainFrame::CreateLargestFilesPane(CDorvaneDoc& doc)
{
    m_largestFilesDock = new QDockWidget(kLargestFiles, this);
    m_largestFilesDock->setObjectName(QStringLiteral("largestFilesDock"));
    m_largestFiles = new LargestFilesPane(&doc, m_largestFilesDock);
    m_largestFilesDock->setWidget(m_largestFiles);
    addDockWidget(Qt::BottomDockWidgetArea, m_largestFilesDock);
    m_largestFilesDock->hide();
    LoadLargestFilesState();
}

void CMainFrame::OnViewLargestFiles()
{
    if (!m_largestFilesDock) return;
    const bool show = !m_largestFilesDock->isVisibleTo(this);
    m_largestFilesDock->setVisible(show);
    if (show) m_largestFiles->Refresh(true);
}

void CMainFrame::OnUpdateViewLargestFiles(CommandUpdate& update)
{
    update.Enable(m_largestFilesDock != nullptr);
    update.SetCheck(m_largestFilesDock && m_largestFilesDock->isVisibleTo(this));
}

void CMainFrame::LoadLargestFilesState()
{
    const CRegistryProfile& profile = m_app.m_profile;
    const std::string layout = profile.ReadString(kLargestFiles, kLayout, {});
    if (!layout.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(layout)));
    const std::string pane = profile.ReadString(kLargestFiles, kPane, {});
    if (!pane.empty())
        m_largestFiles->RestoreState(QByteArray::fromBase64(QByteArray::fromStdString(pane)));
    m_largestFilesDock->setVisible(profile.ReadInt(kLargestFiles, kShown, 0) != 0);
}

void CMainFrame::SaveLargestFilesState(QSettings& key)
{
    if (!m_largestFilesDock) return;
    key.beginGroup(kLargestFiles);
    CRegistryProfile::PutInt(key, kShown, m_largestFilesDock->isVisibleTo(this) ? 1 : 0);
    CRegistryProfile::PutString(key, kLayout, saveState().toBase64().toStdString());
    CRegistryProfile::PutString(key, kPane, m_largestFiles->SaveState().toBase64().toStdString());
    key.endGroup();
}
