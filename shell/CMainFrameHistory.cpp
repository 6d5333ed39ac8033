// SPDX-License-Identifier: GPL-3.0-or-later

// The History options among the main frame's settings: section "History", read when the frame
// is made and written when it closes. kestova-scan --save reads KeepSnapshots too. SharedHistory
// is a file or a PostgreSQL URI that the History page accepted, so never one with a password.
#include <QSettings>
#include <algorithm>

#include "document/CDorvaneDoc.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"

namespace {

const QString kHistory = QStringLiteral("History");

}  // namespace

void CMainFrame::LoadHistoryOptions()
{
    CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    HistoryOptions& options = doc->m_historyOptions;
    const CRegistryProfile& profile = m_app.m_profile;
    options.m_bSaveSnapshots = profile.ReadInt(kHistory, "SaveSnapshots", options.m_bSaveSnapshots);
    options.m_keepSnapshots =
        std::clamp(profile.ReadInt(kHistory, "KeepSnapshots", options.m_keepSnapshots),
                   HistoryOptions::MIN_KEEP, HistoryOptions::MAX_KEEP);
    doc->SetSharedHistory(profile.ReadString(kHistory, "SharedHistory", std::string()));
}

void CMainFrame::SaveHistoryOptions(QSettings& key)
{
    CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    key.beginGroup(kHistory);
    CRegistryProfile::PutInt(key, "SaveSnapshots", doc->m_historyOptions.m_bSaveSnapshots);
    CRegistryProfile::PutInt(key, "KeepSnapshots", doc->m_historyOptions.m_keepSnapshots);
    CRegistryProfile::PutString(key, "SharedHistory", doc->SharedHistory());
    key.endGroup();
}
