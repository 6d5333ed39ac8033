// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/ui/ModalAnswers.h"
#include "platform/ui/PropertyPage.h"
#include "resources/ResourceIds.h"

PropertySheet::PropertySheet(const QString& caption, QWidget* parent)
    : QDialog(parent),
      m_tabs(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this))
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    // The layout holds the sheet at its size hint: it follows the pages' sizes and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Every page's tab stays in sight: the sheet grows to fit them instead of scrolling them.
    m_tabs->setUsesScrollButtons(false);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    ApplyButton()->setEnabled(false);
    connect(m_buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            &PropertySheet::PressOk);
    connect(m_buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &PropertySheet::PressCancel);
    connect(ApplyButton(), &QPushButton::clicked, this, &PropertySheet::PressApply);
    connect(m_tabs, &QTabWidget::currentChanged, this, &PropertySheet::OnTabChanged);
}

void PropertySheet::AddPage(PropertyPage* page)
{
    page->SetSheet(this);
    // Pages and tabs are appended together, because a tab's index is used directly as the index
    // into m_pages.
    m_pages.push_back(page);
    // Adding the first tab makes it current; the page opens only when the sheet runs.
    m_revertingTab = true;
    m_tabs->addTab(page, page->windowTitle());
    m_revertingTab = false;
}

PropertyPage* PropertySheet::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int PropertySheet::ActiveIndex() const
{
    return m_activeIndex;
}

bool PropertySheet::SetActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
    // setCurrentIndex emits currentChanged synchronously, so OnTabChanged has already accepted or
    // refused the change when this comparison is made.
    return m_activeIndex == index;
}

void PropertySheet::OnTabChanged(int index)
{
    if (m_revertingTab || index == m_activeIndex) return;
    // Recorded before OnKillActive runs, because the page may call Hold from there and Hold copies
    // m_pressed as the action to repeat.
    m_pressed = [this, index] { SetActivePage(index); };
    PropertyPage* leaving = Page(m_activeIndex);
    // IsHeld is tested first so that a page whose check is still running is not asked to start it
    // again.
    if (IsHeld() || (leaving && !leaving->OnKillActive())) {
        // The page keeps the user: its tab comes back.
        m_revertingTab = true;
        m_tabs->setCurrentIndex(m_activeIndex);
        m_revertingTab = false;
        return;
    }
    // Moves only after the leaving page has passed, and before Activate, so that a page loading
    // its controls already finds itself the active one.
    m_activeIndex = index;
    if (PropertyPage* page = Page(index)) page->Activate();
}

int PropertySheet::DoModal()
{
    if (m_pages.empty()) return kNotShown;
    m_endCode = kNotShown;
    m_activeIndex = -1;
    // AddPage suppressed the tab signal, so the first page is opened by hand. With m_activeIndex
    // at -1 there is no page to leave and no check runs.
    OnTabChanged(m_tabs->currentIndex());
    if (ModalAnswers* answers = ModalAnswers::Installed())
        if (answers->AnswerSheet(*this)) return m_endCode;
    exec();
    return m_endCode;
}

bool PropertySheet::ApplyAll()
{
    PropertyPage* active = Page(m_activeIndex);
    if (active && !active->OnKillActive()) return false;
    // Stops at the first refusal without undoing anything: if the second of three opened pages
    // refuses, the first has already applied and the third is not asked.
    for (PropertyPage* page : m_pages)
        if (page->IsCreated() && !page->OnApply()) return false;
    UpdateApplyButton();
    return true;
}

void PropertySheet::PressOk()
{
    if (IsHeld()) return;
    m_pressed = [this] { PressOk(); };
    if (ApplyAll()) EndSheet(Res::IDOK);
}

void PropertySheet::PressApply()
{
    if (IsHeld()) return;
    m_pressed = [this] { PressApply(); };
    if (ApplyAll()) emit Applied();
}

void PropertySheet::Hold()
{
    // IsHeld tests whether m_heldAction is filled, so an action that does nothing is stored when
    // no press was recorded; an empty one would not hold the sheet.
    m_heldAction = m_pressed ? m_pressed : [] {};
    EnableActions(false);
}

void PropertySheet::Release(bool passed)
{
    if (!IsHeld()) return;
    // Taken out and cleared before the call: PressOk, PressApply and OnTabChanged refuse to run
    // while the sheet is held, and the repeated action may itself hold the sheet again.
    const std::function<void()> again = std::move(m_heldAction);
    m_heldAction = nullptr;
    EnableActions(true);
    if (passed) again();
}

void PropertySheet::EnableActions(bool enabled)
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(enabled);
    m_tabs->tabBar()->setEnabled(enabled);
    UpdateApplyButton();
}

void PropertySheet::PressCancel()
{
    // Dropping the action first turns a late Release from a worker's check into a no-op, so OK is
    // not repeated on a cancelled sheet.
    m_heldAction = nullptr;
    for (PropertyPage* page : m_pages)
        if (page->IsCreated()) page->OnReset();
    EndSheet(Res::IDCANCEL);
}

void PropertySheet::reject()
{
    PressCancel();
}

void PropertySheet::EndSheet(int code)
{
    // Set before done, which makes exec return; DoModal then reads the code from here.
    m_endCode = code;
    QDialog::done(code == Res::IDOK ? QDialog::Accepted : QDialog::Rejected);
}

QPushButton* PropertySheet::ApplyButton() const
{
    return m_buttons->button(QDialogButtonBox::Apply);
}

void PropertySheet::UpdateApplyButton()
{
    bool modified = false;
    for (PropertyPage* page : m_pages) modified = modified || page->IsModified();
    ApplyButton()->setEnabled(modified && !IsHeld());
}
