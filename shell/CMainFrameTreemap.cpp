// SPDX-License-Identifier: GPL-3.0-or-later

// The main frame's treemap pane: a dock below the tree and charts, shown and hidden with View >
// Show Treemap, its place kept with the window's dock layout and its choices with the
// settings; File > Export Treemap writes it as shown.
#include <QDockWidget>
#include <QFile>
#include <QSettings>

#include "charts/TreemapPane.h"
#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "platform/ui/CommandUpdate.h"
#include "platform/ui/ProgramMessageBox.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"

namespace {

const QString kTreemap = QStringLiteral("Treemap");
// The settings' entries: shown (0 or 1), and the pane's choices as base64 text.
const QString kShown = QStringLiteral("Shown");
const QString kPane = QStringLiteral("Pane");

}  // namespace

void CMainFrame::CreateTreemapPane(CDorvaneDoc& doc)
{
    m_treemapDock = new QDockWidget(kTreemap, this);
    m_treemapDock->setObjectName(QStringLiteral("treemapDock"));
    m_treemap = new TreemapPane(&doc, m_treemapDock);
    m_treemapDock->setWidget(m_treemap);
    addDockWidget(Qt::BottomDockWidgetArea, m_treemapDock);
    m_treemapDock->hide();
    LoadTreemapState();
}

void CMainFrame::OnViewTreemap()
{
    if (!m_treemapDock) return;
    m_treemapDock->setVisible(!m_treemapDock->isVisibleTo(this));
}

void CMainFrame::OnUpdateViewTreemap(CommandUpdate& update)
{
    update.Enable(m_treemapDock != nullptr);
    update.SetCheck(m_treemapDock && m_treemapDock->isVisibleTo(this));
}

void CMainFrame::OnExportTreemap()
{
    if (!m_treemap || !m_treemap->Picture()) return;
    const std::optional<std::string> file = m_app.Services().ChooseTreemapFile(this);
    if (!file) return;
    const QString name = QFile::decodeName(QByteArray::fromStdString(*file));
    if (const std::string error = m_treemap->Export(name); !error.empty())
        ProgramMessageBox::Show(
            this, "Error Exporting to " + name + ": " + QString::fromStdString(error));
}

void CMainFrame::OnUpdateExportTreemap(CommandUpdate& update)
{
    update.Enable(m_treemapDock && m_treemapDock->isVisibleTo(this) && m_treemap->Picture());
}

void CMainFrame::LoadTreemapState()
{
    const CRegistryProfile& profile = m_app.m_profile;
    const std::string pane = profile.ReadString(kTreemap, kPane, {});
    if (!pane.empty())
        m_treemap->RestoreState(QByteArray::fromBase64(QByteArray::fromStdString(pane)));
    m_treemapDock->setVisible(profile.ReadInt(kTreemap, kShown, 0) != 0);
}

void CMainFrame::SaveTreemapState(QSettings& key)
{
    if (!m_treemapDock) return;
    key.beginGroup(kTreemap);
    CRegistryProfile::PutInt(key, kShown, m_treemapDock->isVisibleTo(this) ? 1 : 0);
    CRegistryProfile::PutString(key, kPane, m_treemap->SaveState().toBase64().toStdString());
    key.endGroup();
}
