// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A tabbed sheet of PropertyPages with OK, Cancel and Apply, run modally.
//
// OK and Apply first let the active page save and check its controls (the user stays on it when
// they do not pass), then apply every page that was opened; OK then ends the sheet with IDOK.
// Cancel, Esc and the close box end it with IDCANCEL. Choosing another tab is refused while
// the active page does not pass its check. Apply is enabled while a page is modified.
//
// Answers installed (ModalAnswers.h) may play the user: DoModal then opens the first page as
// usual and hands them the sheet, which they work and end by pressing its buttons.
// Threading: user-interface thread only.

#include <QDialog>
#include <functional>
#include <vector>

class PropertyPage;
class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class PropertySheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNotShown = -1;
    explicit PropertySheet(const QString& caption, QWidget* parent = nullptr);

    // The sheet takes the page; pages show in the order they were added.
    void AddPage(PropertyPage* page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* Page(int index) const;
    int ActiveIndex() const;
    // False when the active page keeps the user.
    bool SetActivePage(int index);

    int DoModal();
    // IDOK or IDCANCEL once the sheet has ended, kNotShown while it runs.
    int EndCode() const { return m_endCode; }
    void PressOk();
    void PressCancel();
    void PressApply();
    QPushButton* ApplyButton() const;
    QTabWidget* Tabs() const { return m_tabs; }

    void UpdateApplyButton();

    // A page whose check runs on a worker calls Hold from its OnKillActive and returns false:
    // the sheet then waits, its event loop running, with OK, Apply and the tabs disabled (Cancel
    // stays; it ends the sheet, and the pages' OnReset abandons the check). The page ends the
    // wait with Release: when its check passed, what the user pressed (OK, Apply or another tab)
    // is done again, the page then passing at once; when it failed, the user stays on the page.
    void Hold();
    void Release(bool passed);
    bool IsHeld() const { return static_cast<bool>(m_heldAction); }

signals:
    // Apply was pressed and every opened page applied its changes (not sent for OK).
    void Applied();

protected:
    void reject() override;

private:
    void OnTabChanged(int index);
    bool ApplyAll();
    void EndSheet(int code);
    void EnableActions(bool enabled);

    QTabWidget* m_tabs;
    QDialogButtonBox* m_buttons;
    std::vector<PropertyPage*> m_pages;
    int m_activeIndex = -1;
    bool m_revertingTab = false;
    int m_endCode = kNotShown;
    std::function<void()> m_pressed;     // what the user last asked for: OK, Apply or a tab
    std::function<void()> m_heldAction;  // set while a page holds the sheet
};
