// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Skipped Folders page of the Options sheet: the patterns of folders that scans do not
// enter, one per line (shell glob rules; a name, or a whole path when the pattern holds a
// "/"). A line that is not a valid pattern is named under the box as it is typed, and leaving
// the page (another tab, OK, Apply) is refused with a message until it is put right.
//
// The Options command fills m_patterns before the sheet runs and reads it after OK.
// Threading: user-interface thread only.

#include <string>

#include "platform/ui/PropertyPage.h"

class CSkippedFoldersPage : public PropertyPage {
    Q_OBJECT
public:
    CSkippedFoldersPage();

    std::string m_patterns;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

private:
    void ShowPatternError();
};
