// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The document's dialogs as a test plays them: the snapshot choice answers with what
// `chooseSnapshot` returns for the snapshots listed (Cancel when it is empty); the Options sheet
// is never shown.

#include <cstdint>
#include <functional>
#include <vector>

#include "document/DocumentDialogs.h"

class FakeDocumentDialogs : public DocumentDialogs {
public:
    void ShowOptionsSheet(CDorvaneDoc&, QWidget*) override {}
    int64_t ChooseSnapshot(const std::vector<SnapshotInfo>& listed, int64_t, bool,
                           QWidget*) override
    {
        return chooseSnapshot ? chooseSnapshot(listed) : -1;
    }

    std::function<int64_t(const std::vector<SnapshotInfo>& listed)> chooseSnapshot;
};
