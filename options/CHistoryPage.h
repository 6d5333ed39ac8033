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
// Opening a server may take seconds (a host that does not answer), so the try runs on a worker
// and connects for at most kConnectWait unless the URI says otherwise: meanwhile the sheet
// holds (OK, Apply and the tabs disabled), the page says what it is checking under a busy
// cursor, and Cancel abandons the try; its result then goes nowhere. A try that passes does
// what the user pressed; one that fails says why, as a failed field does.
//
// The Options command fills the members before the sheet runs and reads them after OK.
// Threading: user-interface thread only; the try's worker touches nothing of the page.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "history/SnapshotStore.h"
#include "platform/ui/PropertyPage.h"

class CHistoryPage : public PropertyPage {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kConnectWait{5};

    CHistoryPage();

    bool OnKillActive() override;
    void OnReset() override;
    // True while a location is being tried.
    bool IsChecking() const { return !m_checking.empty(); }

    int m_bSaveSnapshots = 1;
    int m_keepSnapshots = 30;
    QString m_file;               // shown, not edited
    std::string m_sharedHistory;  // empty: the file

    // Test seam: called on the worker before it opens the location.
    std::function<void()> m_beforeCheck;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

private:
    void UpdateKeepControl();
    void StartCheck();
    void OnChecked(uint64_t ticket, const StoreResult& result);
    void ShowChecking(bool checking);

    std::string m_toCheck;   // a location DoDataExchange left for a worker to try
    std::string m_checking;  // the location being tried
    std::string m_passed;    // the last location that passed its try
    uint64_t m_ticket = 0;   // the current try; an older result is dropped
};
