// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/CStartupPage.h"

#include <QCheckBox>

#include "document/StartupOptions.h"
#include "resources/ResourceIds.h"

// Edits copies of three start-up options, taken in the constructor, so a cancelled sheet leaves
// the options as they were. DoDataExchange moves the copies to and from the boxes, and OnOK writes
// them to the StartupOptions object held by reference. The saving exchange has to run before OnOK,
// or the old values are written back.
CStartupPage::CStartupPage(StartupOptions& options)
    : PropertyPage(Res::IDD_STARTUP_PAGE),
      m_bAutoAddDrives(options.m_bAutoAddDrives),
      m_bIgnoreRemovable(options.m_bIgnoreRemovable),
      m_bAutoStart(options.m_bAutoStart),
      m_options(options)
{
    // clicked comes from the user and not from setChecked, so filling the boxes does not mark the
    // page as changed.
    for (int id : {Res::IDC_AUTO_ADD_DRIVES, Res::IDC_IGNORE_REMOVABLE, Res::IDC_AUTO_START})
        if (auto* box = ControlAs<QCheckBox>(id))
            connect(box, &QCheckBox::clicked, this, [this] { SetModified(true); });
}

void CStartupPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, Res::IDC_AUTO_ADD_DRIVES, m_bAutoAddDrives);
    ExchangeCheck(save, Res::IDC_IGNORE_REMOVABLE, m_bIgnoreRemovable);
    ExchangeCheck(save, Res::IDC_AUTO_START, m_bAutoStart);
}

void CStartupPage::OnOK()
{
    m_options.m_bAutoAddDrives = m_bAutoAddDrives;
    m_options.m_bAutoStart = m_bAutoStart;
    m_options.m_bIgnoreRemovable = m_bIgnoreRemovable;
}
