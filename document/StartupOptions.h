// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The application's four start-up options. The application object owns them; the tree reads the
// two drive-list options whenever it lists the drives, the Startup page of the Options sheet edits
// three of them, and the main frame reads and writes all four with the other settings.
// Each is an int used as a flag (nonzero means on), as the settings store keeps them.

struct StartupOptions {
    int m_bNewUserTips = 1;
    int m_bAutoAddDrives = 1;
    int m_bIgnoreRemovable = 1;
    int m_bAutoStart = 0;
};
