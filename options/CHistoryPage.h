// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The History page of the Options sheet: whether a scan that finishes without being stopped is
// saved as a snapshot, how many snapshots of each folder are kept, where the file is, and the
// shared history used instead of it (another file, or a PostgreSQL URI).
//
// A shared history is tried as it is entered: OK and Apply open it, and one that cannot be used
// (a server that refuses or cannot be reached, a missing database or folder, a password that
// fails, a database of another program) keeps the user on the page with why. A URI that holds a
// password is refused the same way, so no password reaches the settings: libpq takes it from
// ~/.pgpass, PGPASSFILE or a service file. Messages never show a password.
//
// The Options command fills the members before the sheet runs and reads them after OK.
// Threading: user-interface thread only.

#include <QString>
#include <string>

#include "platform/ui/PropertyPage.h"

class CHistoryPage : public PropertyPage {
    Q_OBJECT
public:
    CHistoryPage();

    int m_bSaveSnapshots = 1;
    int m_keepSnapshots = 30;
    QString m_file;  // shown, not edited
    std::string m_sharedHistory;  // empty: the file

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

private:
    void UpdateKeepControl();
};
