#include "platform/ui/TemplateDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include "platform/ui/DialogControlFactory.h"
#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"

namespace {

TemplateDialog::Interceptor& CurrentInterceptor()
{
    static TemplateDialog::Interceptor interceptor;
    return interceptor;
}

}  // namespace

TemplateDialog::TemplateDialog(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId)
{
    if (const DialogTemplate* t = DialogTemplates::Find(templateId)) m_built = Build(*t);
}

void TemplateDialog::SetInterceptor(Interceptor interceptor)
{
    CurrentInterceptor() = std::move(interceptor);
}

bool TemplateDialog::Build(const DialogTemplate& t)
{
    setWindowTitle(QString::fromUtf8(t.caption));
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
    OnInitDialog();
    if (CurrentInterceptor()) {
        CurrentInterceptor()(*this);
        return m_endCode;
    }
    exec();
    return m_endCode;
}

void TemplateDialog::OnInitDialog()
{
    UpdateData(false);
}

void TemplateDialog::DoDataExchange(bool) {}

bool TemplateDialog::UpdateData(bool saveAndValidate)
{
    DoDataExchange(saveAndValidate);
    return true;
}

void TemplateDialog::EndDialog(int code)
{
    m_endCode = code;
    QDialog::done(code == Res::IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void TemplateDialog::OnOK()
{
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
    if (!box) return;
    if (save)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}
