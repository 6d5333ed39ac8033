// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/FileManagerCall.h"

#include "document/DesktopServices.h"
#include "platform/shell/DesktopActions.h"
#include "platform/ui/ProgramMessageBox.h"

// Asks FileManagerRefusal first and OpenFolder only if that raises no objection; the first reason
// given ends the message text, and an empty one means nothing is shown.
void ShowInFileManager(QWidget* parent, const std::string& folder, const QString& what,
                       DesktopServices& services)
{
    std::string reason = FileManagerRefusal(folder);
    if (reason.empty()) reason = services.OpenFolder(folder);
    if (reason.empty()) return;
    ProgramMessageBox::Show(
        parent, "Cannot show " + what + " in a file manager. " + QString::fromStdString(reason));
}
