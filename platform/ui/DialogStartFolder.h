// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the program's file and folder dialogs open: in the folder the user last chose in a
// dialog of the same kind during this run (the folder picked when adding a root folder; the
// folder of the file written by Export or Save), and in the working folder until then.
//
// Threading: user-interface thread only.

#include <QString>

enum class DialogKind {
    ChooseFolder,  // Add Root Folder
    WriteFile,     // Export and the framework's Save
};

// Empty until the user has chosen something: the dialog then opens in the working folder.
QString DialogStartFolder(DialogKind kind);
// `chosen` is the folder (ChooseFolder) or the file (WriteFile) the user accepted.
void RememberDialogChoice(DialogKind kind, const QString& chosen);
