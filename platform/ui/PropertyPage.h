// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One page of a PropertySheet, built from a dialog template like a dialog and shown in one of
// the sheet's tabs.
//
// Call order: a page loads its controls (OnInitDialog, which exchanges data into them) the
// first time it becomes the active page, and never before; leaving it (another tab, OK or
// Apply) runs OnKillActive, which saves and checks the controls and may keep the user there.
// OK and Apply then run OnApply on every page that was ever opened; a page that was never
// opened neither loads nor saves anything. SetModified enables the sheet's Apply button.
// Threading: user-interface thread only.

#include <initializer_list>

#include "platform/ui/TemplateDialog.h"

class PropertySheet;

class PropertyPage : public TemplateDialog {
    Q_OBJECT
public:
    explicit PropertyPage(int templateId);

    bool IsCreated() const { return m_created; }
    // Loads the controls the first time; the sheet calls it when the page's tab is chosen.
    void Activate();
    // False keeps the user on the page.
    virtual bool OnKillActive();
    // The page's changes take effect (OK or Apply); false stops the sheet from closing.
    virtual bool OnApply();
    // The sheet was cancelled.
    virtual void OnReset();

    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }

protected:
    // From now on, any change of these controls (check boxes and radio buttons, edit fields,
    // spin boxes) marks the page as modified. Called once the controls are loaded, so that the
    // loading itself changes nothing.
    void SetModifiedOnChange(std::initializer_list<int> ids);
    // The sheet the page is in; null before it is added to one.
    PropertySheet* Sheet() const { return m_sheet; }

    // A page ends nothing itself: what it applies, it applies in OnApply.
    void OnOK() override;
    void OnCancel() override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class PropertySheet;
    void SetSheet(PropertySheet* sheet) { m_sheet = sheet; }

    PropertySheet* m_sheet = nullptr;
    bool m_created = false;
    bool m_modified = false;
};
