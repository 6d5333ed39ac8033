// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/TemplateDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <optional>

#include "platform/ui/DialogControlFactory.h"
#include "platform/ui/ModalAnswers.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

namespace {

// An exclusive radio button refuses to be unchecked directly; a group with none on (the value
// -1) needs it all the same.
void SetRadioChecked(QAbstractButton& button, bool checked)
{
    const bool exclusive = button.autoExclusive();
    // Lifted only for unchecking. Checking keeps exclusivity on, so Qt switches off the other
    // buttons of the group.
    if (!checked) button.setAutoExclusive(false);
    button.setChecked(checked);
    button.setAutoExclusive(exclusive);
}

// The whole text as an unsigned 32-bit decimal number: digits only, nothing around them.
std::optional<uint32_t> ParseUnsigned(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    // toULongLong alone would accept a leading plus sign and surrounding spaces; this test turns
    // them down, along with a minus sign.
    for (QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // Parsing in 64 bits makes the overflow visible: 4294967295 passes, 4294967296 is refused by
    // the comparison, and a number too long for 64 bits clears ok.
    if (!ok || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace

TemplateDialog::TemplateDialog(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId)
{
    // An unknown id leaves the dialog unbuilt, and DoModal then returns kNotShown without showing
    // anything.
    if (const DialogTemplate* t = DialogTemplates::Find(templateId)) m_built = Build(*t);
}

bool TemplateDialog::Build(const DialogTemplate& t)
{
    setWindowTitle(QString::fromUtf8(t.caption));
    // The font must be set before the units are taken from it, because the dialog's size and its
    // controls are all scaled by those units.
    setFont(QApplication::font());
    const DialogUnits units = DialogUnits::FromFont(font());
    setFixedSize(units.ToPixelsX(t.cx), units.ToPixelsY(t.cy));
    AddControls(t, units);
    return true;
}

void TemplateDialog::AddControls(const DialogTemplate& t, const DialogUnits& units)
{
    for (const DialogControl& c : t.controls) {
        QWidget* widget = DialogControlFactory::Create(c, units, this);
        if (!widget) continue;
        m_ordered.push_back(widget);
        // Static controls share one id, so they can't be looked up through Control; they are still
        // kept in m_ordered.
        if (c.id != Res::IDC_STATIC) m_controls[c.id] = widget;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button && c.id == Res::IDOK)
            connect(button, &QAbstractButton::clicked, this, [this] { OnOK(); });
        if (button && c.id == Res::IDCANCEL)
            connect(button, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    }
    DialogControlFactory::SetMnemonicBuddies(m_ordered);
}

QWidget* TemplateDialog::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QStringList TemplateDialog::ControlTexts() const
{
    QStringList texts;
    // Follows creation order and takes labels and buttons only; what is typed into edit fields is
    // left out.
    for (QWidget* widget : m_ordered) {
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
    }
    return texts;
}

int TemplateDialog::DoModal()
{
    if (!m_built) return kNotShown;
    m_endCode = kNotShown;
    // Controls are loaded before either the installed answers or the user can touch them. The
    // reset above keeps the code of an earlier run from being returned again.
    OnInitDialog();
    if (ModalAnswers* answers = ModalAnswers::Installed())
        if (answers->AnswerDialog(*this)) return m_endCode;
    exec();
    return m_endCode;
}

void TemplateDialog::OnInitDialog()
{
    UpdateData(false);
}

void TemplateDialog::DoDataExchange(bool) {}

// One DoDataExchange serves both directions: true saves controls into values, false loads them.
// After the first failure the remaining exchange calls return early, so one message appears, but
// fields saved before it keep their new values.
bool TemplateDialog::UpdateData(bool saveAndValidate)
{
    m_exchangeFailed = false;
    DoDataExchange(saveAndValidate);
    return !m_exchangeFailed;
}

void TemplateDialog::ExchangeText(bool save, int id, std::string& value)
{
    if (m_exchangeFailed) return;
    // A single-line field is tried first, then a multi-line one. A missing control or one of
    // another kind leaves both sides unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(Control(id))) {
        if (save)
            value = line->text().toStdString();
        else
            line->setText(QString::fromStdString(value));
        return;
    }
    auto* edit = qobject_cast<QPlainTextEdit*>(Control(id));
    if (!edit) return;
    if (save)
        value = edit->toPlainText().toStdString();
    else
        edit->setPlainText(QString::fromStdString(value));
}

void TemplateDialog::FailExchange(int id, const QString& message)
{
    m_exchangeFailed = true;
    ProgramMessageBox::Show(this, message, QMessageBox::Ok, QString(), QMessageBox::Warning);
    QWidget* control = Control(id);
    if (!control) return;
    // Focus is set after the message box has closed. Selecting the text lets the user type
    // straight over the rejected entry.
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void TemplateDialog::EndDialog(int code)
{
    m_endCode = code;
    QDialog::done(code == Res::IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void TemplateDialog::OnOK()
{
    // A failed exchange leaves the dialog open, with the message already shown by FailExchange.
    if (!UpdateData(true)) return;
    EndDialog(Res::IDOK);
}

void TemplateDialog::OnCancel()
{
    EndDialog(Res::IDCANCEL);
}

void TemplateDialog::reject()
{
    // Esc and the close box: the same way out as the Cancel button.
    OnCancel();
}

void TemplateDialog::ExchangeCheck(bool save, int id, int& value)
{
    auto* box = ControlAs<QCheckBox>(id);
    if (!box || m_exchangeFailed) return;
    // Any nonzero value loads as checked but comes back as 1, so a stored 5 becomes 1 on saving.
    if (save)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void TemplateDialog::ExchangeUnsigned(bool save, int id, uint32_t& value)
{
    auto* edit = ControlAs<QLineEdit>(id);
    if (!edit || m_exchangeFailed) return;
    if (!save) {
        edit->setText(QString::number(value));
        return;
    }
    // Outer spaces are forgiven, so " 12 " gives 12, while "1 2" and an empty field fail. On
    // failure value keeps its old content.
    const std::optional<uint32_t> parsed = ParseUnsigned(edit->text().trimmed());
    if (!parsed) {
        FailExchange(id, StringTable::Load(Res::IDS_PARSE_UINT));
        return;
    }
    value = *parsed;
}

void TemplateDialog::ValidateRange(bool save, int id, uint32_t value, uint32_t min, uint32_t max)
{
    // Both bounds are allowed: with 1 to 10, 0 and 11 fail. Call it after the exchange that fills
    // value, since it checks the number passed in and doesn't read the control.
    if (!save || m_exchangeFailed || (value >= min && value <= max)) return;
    FailExchange(id, StringTable::Load(Res::IDS_PARSE_INT_RANGE)
                         .replace(QStringLiteral("%1"), QString::number(min))
                         .replace(QStringLiteral("%2"), QString::number(max)));
}

void TemplateDialog::ExchangeRadio(bool save, std::initializer_list<int> ids, int& value)
{
    if (m_exchangeFailed) return;
    int index = 0;
    // Stays -1 when no button is checked. With three ids and the second one checked, value becomes
    // 1; loading -1 matches no index and so clears them all.
    if (save) value = -1;
    for (int id : ids) {
        auto* button = ControlAs<QAbstractButton>(id);
        if (button && save && button->isChecked()) value = index;
        if (button && !save) SetRadioChecked(*button, index == value);
        // Counted even for an id without a control, so the other buttons keep their numbers.
        ++index;
    }
}

// QSpinBox limits what it is given to its own range: loading 150 into a spin box that ends at 99
// shows 99, and the next save writes 99 back.
void TemplateDialog::ExchangeSpin(bool save, int id, int& value)
{
    auto* spin = ControlAs<QSpinBox>(id);
    if (!spin || m_exchangeFailed) return;
    if (save)
        value = spin->value();
    else
        spin->setValue(value);
}
