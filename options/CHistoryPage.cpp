// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/CHistoryPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

#include "document/HistoryOptions.h"
#include "resources/ResourceIds.h"

CHistoryPage::CHistoryPage() : PropertyPage(Res::IDD_HISTORY_PAGE)
{
    if (auto* spin = ControlAs<QSpinBox>(Res::IDC_KEEP_SNAPSHOTS))
        spin->setRange(HistoryOptions::MIN_KEEP, HistoryOptions::MAX_KEEP);
    if (auto* save = ControlAs<QCheckBox>(Res::IDC_SAVE_SNAPSHOTS))
        connect(save, &QCheckBox::toggled, this, [this] { UpdateKeepControl(); });
    if (auto* file = ControlAs<QLabel>(Res::IDC_SNAPSHOT_FILE)) {
        file->setWordWrap(true);
        file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
}

void CHistoryPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    if (auto* file = ControlAs<QLabel>(Res::IDC_SNAPSHOT_FILE)) file->setText(m_file);
    UpdateKeepControl();
}

void CHistoryPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, Res::IDC_SAVE_SNAPSHOTS, m_bSaveSnapshots);
    ExchangeSpin(save, Res::IDC_KEEP_SNAPSHOTS, m_keepSnapshots);
}

void CHistoryPage::UpdateKeepControl()
{
    const auto* save = ControlAs<QCheckBox>(Res::IDC_SAVE_SNAPSHOTS);
    if (QWidget* spin = Control(Res::IDC_KEEP_SNAPSHOTS))
        spin->setEnabled(save && save->isChecked());
}
