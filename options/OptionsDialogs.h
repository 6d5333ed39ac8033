// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The document's dialogs as the window shows them: the Options sheet, the snapshot choice and
// the Fleet view.
//
// Threading: user-interface thread only.

#include "document/DocumentDialogs.h"

class OptionsDialogs : public DocumentDialogs {
public:
    void ShowOptionsSheet(CDorvaneDoc& doc, QWidget* parent) override;
    int64_t ChooseSnapshot(const std::vector<SnapshotInfo>& listed, int64_t current, bool automatic,
                           QWidget* parent) override;
    int64_t ChooseFromFleet(const std::vector<SnapshotInfo>& all, QWidget* parent) override;
};
