// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The tree's, the Largest Files pane's and the Unreadable Folders dialog's way to show a folder
// in the file manager: a folder no file manager can be handed, or no file manager at all, is said
// in a message box; the tree stays as it is. Threading: user-interface thread.

#include <QString>
#include <string>

class DesktopServices;
class QWidget;

// Opens `folder` through the desktop's file manager (`services`, never Kestova itself). `what`
// names the folder in the message: "the folder Data".
void ShowInFileManager(QWidget* parent, const std::string& folder, const QString& what,
                       DesktopServices& services);
