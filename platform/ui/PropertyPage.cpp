// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/PropertyPage.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include "platform/ui/PropertySheet.h"

PropertyPage::PropertyPage(int templateId) : TemplateDialog(templateId)
{
    // A page lives inside the sheet's tab, never as a window of its own.
    setWindowFlags(Qt::Widget);
}

void PropertyPage::Activate()
{
    if (m_created) return;
    m_created = true;
    OnInitDialog();
}

bool PropertyPage::OnKillActive()
{
    return UpdateData(true);
}

bool PropertyPage::OnApply()
{
    OnOK();
    SetModified(false);
    return true;
}

void PropertyPage::OnReset()
{
}

void PropertyPage::SetModified(bool modified)
{
    m_modified = modified;
    if (m_sheet) m_sheet->UpdateApplyButton();
}

void PropertyPage::SetModifiedOnChange(std::initializer_list<int> ids)
{
    const auto modified = [this] { SetModified(true); };
    for (int id : ids) {
        if (auto* button = ControlAs<QAbstractButton>(id))
            connect(button, &QAbstractButton::toggled, this, modified);
        else if (auto* edit = ControlAs<QLineEdit>(id))
            connect(edit, &QLineEdit::textChanged, this, modified);
        else if (auto* spin = ControlAs<QSpinBox>(id))
            connect(spin, &QSpinBox::valueChanged, this, modified);
    }
}

void PropertyPage::OnOK()
{
}

void PropertyPage::OnCancel()
{
}

void PropertyPage::reject()
{
    // Esc inside the page cancels the whole sheet.
    if (m_sheet) m_sheet->PressCancel();
}

void PropertyPage::keyPressEvent(QKeyEvent* event)
{
    // A page has no default button of its own; Enter belongs to the sheet's OK button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        event->ignore();
        return;
    }
    TemplateDialog::keyPressEvent(event);
}
