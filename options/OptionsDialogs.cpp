// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/OptionsDialogs.h"

#include "history/SnapshotStore.h"
#include "options/FleetDialog.h"
#include "options/OptionsSheetCommand.h"
#include "options/SnapshotChoiceDialog.h"

// Runs each of the document's dialogs modally and hands back the outcome; both choosers give the
// picked row's id, or -1 when cancelled, while 0 from ChooseSnapshot stands for the automatic
// choice.
void OptionsDialogs::ShowOptionsSheet(CDorvaneDoc& doc, QWidget* parent)
{
    OptionsSheetCommand(doc).Run(parent);
}

int64_t OptionsDialogs::ChooseSnapshot(const std::vector<SnapshotInfo>& listed, int64_t current,
                                       bool automatic, QWidget* parent)
{
    SnapshotChoiceDialog dialog(listed, current, parent, automatic);
    // The constructor sets the comparison's title, so it is replaced only afterwards.
    if (!automatic) dialog.setWindowTitle(QStringLiteral("Open Snapshot"));
    return dialog.exec() == QDialog::Accepted ? dialog.ChosenId() : -1;
}

int64_t OptionsDialogs::ChooseFromFleet(const std::vector<SnapshotInfo>& all, QWidget* parent)
{
    FleetDialog dialog(all, CurrentTimeMs(), parent);
    return dialog.exec() == QDialog::Accepted ? dialog.ChosenId() : -1;
}
