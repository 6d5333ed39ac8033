// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The History page of the Options sheet: whether a scan that finishes without being stopped is
// saved as a snapshot, how many snapshots of each folder are kept, and where the file is.
//
// The Options command fills the members before the sheet runs and reads them after OK.
// Threading: user-interface thread only.

#include <QString>

#include "platform/ui/PropertyPage.h"

class CHistoryPage : public PropertyPage {
    Q_OBJECT
public:
    CHistoryPage();

    int m_bSaveSnapshots = 1;
    int m_keepSnapshots = 30;
    QString m_file;  // shown, not edited

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

private:
    void UpdateKeepControl();
};
