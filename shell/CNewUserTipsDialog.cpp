// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/CNewUserTipsDialog.h"

#include "resources/ResourceIds.h"

CNewUserTipsDialog::CNewUserTipsDialog(QWidget* parent)
    : TemplateDialog(Res::IDD_NEW_USER_TIPS, parent)
{
}

void CNewUserTipsDialog::DoDataExchange(bool saveAndValidate)
{
    ExchangeCheck(saveAndValidate, Res::IDC_SHOW_ON_STARTUP, m_bShowOnStartup);
}

void CNewUserTipsDialog::OnCancel()
{
    // Unlike other dialogs, Cancel keeps the check box: it is how "&Continue" is answered.
    UpdateData(true);
    EndDialog(Res::IDCANCEL);
}
