#pragma once
// The tree's and the Largest Files pane's way to show a folder in the file manager: a folder no
// file manager can be handed, or no file manager at all, is said in a message box; the tree
// stays as it is. Threading: user-interface thread.

#include <QString>
#include <functional>
#include <string>

class QWidget;

// Opens `folder` through `opener` (a test's stand-in) or, when it is empty, the desktop's file
// manager (never Kestova itself). `what` names the folder in the message: "the folder Data".
void ShowInFileManager(QWidget* parent, const std::string& folder, const QString& what,
                       const std::function<bool(const std::string&)>& opener);
