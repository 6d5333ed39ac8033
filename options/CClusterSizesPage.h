// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Cluster Sizes page of the Options sheet: how scans count the space a file takes. Either
// each drive's own cluster size, one target cluster size for every drive (typed, or taken from
// a drive picked in the list), or the allocation the file system reports; and whether a file
// with several hard links is counted once.
//
// The Options command fills the members before the sheet runs and reads them after OK; the
// page itself changes no document. Threading: user-interface thread only.

#include <cstdint>

#include "platform/ui/PropertyPage.h"

class DesktopServices;

class CClusterSizesPage : public PropertyPage {
    Q_OBJECT
public:
    enum Choice { CHOICE_DRIVE_SIZE = 0, CHOICE_TARGET_SIZE = 1, CHOICE_ACTUAL_ALLOCATION = 2 };
    static constexpr uint32_t MAX_TARGET_SIZE = 32768;

    // The drive list and each drive's cluster size come from `services`.
    explicit CClusterSizesPage(DesktopServices& services);

    // Target cluster size in bytes, shown in the edit box.
    uint32_t m_size = 0;
    // The radio button that is on (a Choice); -1 before the Options command sets it.
    int m_choice = -1;
    int m_countLinksOnce = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

private:
    void FillDriveList();
    void UpdateSizeControls();
    void OnDriveChosen(int index);

    DesktopServices& m_services;
};
