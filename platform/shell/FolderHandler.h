// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Which program opens a folder. Kestova itself is registered for folders (inode/directory), so
// on a desktop without a file manager the desktop's default for folders may be Kestova: a folder
// handed to the desktop would open another Kestova window. The choice below never names us.
//
// The handlers come from GLib's `gio mime`, the same table xdg-open and the desktops read
// (mimeapps.list and the desktop files' MimeType). Parsing is kept apart from running it.
// Threading: user-interface thread (runs a short child process).

#include <string>
#include <string_view>
#include <vector>

// Our own desktop file id, as installed in share/applications.
inline constexpr std::string_view kOwnDesktopFileId = "io.github.kestova.Kestova.desktop";

struct FolderHandlers {
    bool known = false;              // gio answered
    std::string defaultId;           // the desktop file id of the default, empty when none
    std::vector<std::string> other;  // the registered and recommended ids, in gio's order
};

// Reads the output of `gio mime inode/directory` (in the C locale).
FolderHandlers ParseGioMime(std::string_view text);
// Runs `gio mime inode/directory`; known == false when gio is not there.
FolderHandlers QueryFolderHandlers();

// The handler to start instead of the desktop's default, when the default is us or missing:
// the first other id that is not ours; empty when there is none.
std::string OtherFolderHandler(const FolderHandlers& handlers);
// True when the desktop's default would hand the folder to us (or to nobody).
bool DefaultHandlerIsOurs(const FolderHandlers& handlers);

// The desktop file of an id, looked up in $XDG_DATA_HOME and $XDG_DATA_DIRS (applications/);
// empty when none holds it.
std::string DesktopFilePath(const std::string& id);
