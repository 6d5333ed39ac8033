// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The About box (dialog 100): the program's icon, name and version, and an OK button.

#include "platform/ui/TemplateDialog.h"

class CAboutDialog : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CAboutDialog(QWidget* parent = nullptr);
};
