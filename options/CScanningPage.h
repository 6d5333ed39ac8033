// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Scanning page of the Options sheet: whether scans count the folders whose names begin
// with "." (caches, repositories and settings on this system), and how many threads walk a
// folder: chosen automatically, or a fixed number.
//
// The Options command fills the members before the sheet runs and reads them after OK.
// Threading: user-interface thread only.

#include "platform/ui/PropertyPage.h"

class CScanningPage : public PropertyPage {
    Q_OBJECT
public:
    enum ThreadsChoice { THREADS_AUTOMATIC = 0, THREADS_FIXED = 1 };
    static constexpr int MIN_THREADS = 1;
    static constexpr int MAX_THREADS = 256;

    CScanningPage();

    int m_includeDotFolders = 0;
    // Subfolders on other file systems are entered too (kernel file systems never).
    int m_crossMounts = 0;
    int m_threadsChoice = THREADS_AUTOMATIC;
    // The fixed number of threads, MIN_THREADS to MAX_THREADS.
    int m_threads = MIN_THREADS;

    // The document's thread setting (0 = automatic) as the page shows it; `automaticShows` is
    // the number the box offers while the choice is automatic.
    void SetScanThreads(unsigned scanThreads, unsigned automaticShows);
    // The page's choice as the document keeps it.
    unsigned ScanThreads() const;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

private:
    void UpdateThreadControls();
};
