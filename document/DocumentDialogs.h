// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The dialogs the window's document opens for its commands: Tools > Options... (the Options
// sheet over the document), the snapshot choice of View > Compare With... and File > Open
// Snapshot..., and File > Fleet.... The layer of the dialogs implements it; the application
// hands it to the document.
//
// Threading: user-interface thread only.

#include <cstdint>
#include <vector>

class CDorvaneDoc;
class QWidget;
struct SnapshotInfo;

class DocumentDialogs {
public:
    virtual ~DocumentDialogs() = default;

    // The Options sheet over `doc`, modal.
    virtual void ShowOptionsSheet(CDorvaneDoc& doc, QWidget* parent) = 0;
    // The snapshot choice among `listed`, `current` selected first: its id, 0 for the automatic
    // choice (offered only when `automatic`), -1 for Cancel.
    virtual int64_t ChooseSnapshot(const std::vector<SnapshotInfo>& listed, int64_t current,
                                   bool automatic, QWidget* parent) = 0;
    // The Fleet view over every snapshot of the history (`all`, newest first): the id of the
    // snapshot to open, -1 for none.
    virtual int64_t ChooseFromFleet(const std::vector<SnapshotInfo>& all, QWidget* parent)
    {
        (void)all;
        (void)parent;
        return -1;
    }
};
