// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/DialogStartFolder.h"

#include <QFileInfo>

namespace {

// Keeps one folder per dialog kind in static strings that last for the run; the reference returned
// serves both reading and writing.
QString& StartFolder(DialogKind kind)
{
    static QString chooseFolder;
    static QString writeFile;
    return kind == DialogKind::ChooseFolder ? chooseFolder : writeFile;
}

}  // namespace

QString DialogStartFolder(DialogKind kind)
{
    return StartFolder(kind);
}

void RememberDialogChoice(DialogKind kind, const QString& chosen)
{
    if (chosen.isEmpty()) return;
    // A written file /a/b/c.txt leaves /a/b.
    StartFolder(kind) = kind == DialogKind::ChooseFolder ? chosen : QFileInfo(chosen).absolutePath();
}
