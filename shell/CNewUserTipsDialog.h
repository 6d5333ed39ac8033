// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// New User Tips (dialog 155): offers a scan of the first top-level item at start-up, with a
// check box that decides whether the dialog comes back at the next start. The box counts
// whichever way the dialog is closed: "&Start Scan", "&Continue", Esc or the close box.
//
// Threading: user-interface thread only.

#include "platform/ui/TemplateDialog.h"

class CNewUserTipsDialog : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CNewUserTipsDialog(QWidget* parent = nullptr);

    int m_bShowOnStartup = 0;

  protected:
    void DoDataExchange(bool saveAndValidate) override;
    void OnCancel() override;
};
