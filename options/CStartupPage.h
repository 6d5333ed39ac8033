// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Startup page of the Options sheet: three of the application's start-up options as check
// boxes. The page copies them when it is built and writes them back when its changes are
// applied (OK or Apply); a click on a box enables Apply.
// Threading: user-interface thread only.

#include "platform/ui/PropertyPage.h"

struct StartupOptions;

class CStartupPage : public PropertyPage {
    Q_OBJECT
public:
    // `options` must outlive the page.
    explicit CStartupPage(StartupOptions& options);

    int m_bAutoAddDrives = 0;
    int m_bIgnoreRemovable = 0;
    int m_bAutoStart = 0;

protected:
    void DoDataExchange(bool saveAndValidate) override;
    void OnOK() override;

private:
    StartupOptions& m_options;
};
