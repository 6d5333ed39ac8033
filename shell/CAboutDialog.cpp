// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/CAboutDialog.h"

#include "resources/ResourceIds.h"

// Builds the whole dialog from its template, adding no handlers here.
CAboutDialog::CAboutDialog(QWidget* parent) : TemplateDialog(Res::IDD_ABOUTBOX, parent) {}
