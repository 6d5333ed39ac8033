// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/DialogControlFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "platform/ui/DialogUnits.h"
#include "resources/DialogTemplate.h"
#include "resources/FolderIcons.h"
#include "resources/ProgramBitmaps.h"

namespace {

// Turns one dialog template entry into a Qt widget: MakeWidget picks the widget by kind, then
// Create places it with the dialog's units. The dialog passed in becomes the parent of each widget
// and so deletes it. SetMnemonicBuddies is a separate step over the list of controls, because a
// label's partner can come after it.
constexpr int kIconPixels = 32;

QLabel* MakeLabel(const DialogControl& c, QWidget* dialog, Qt::Alignment alignment)
{
    auto* label = new QLabel(QString::fromUtf8(c.text), dialog);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setWordWrap(true);
    // Plain text keeps characters that look like markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* MakeImage(const QPixmap& pixmap, QWidget* dialog)
{
    auto* label = new QLabel(dialog);
    label->setPixmap(pixmap);
    // The size is in device-independent pixels: a pixmap 64 pixels wide with a device pixel ratio
    // of 2 gives a label 32 wide.
    label->setFixedSize(pixmap.deviceIndependentSize().toSize());
    return label;
}

QPushButton* MakeButton(const DialogControl& c, QWidget* dialog, bool isDefault)
{
    auto* button = new QPushButton(QString::fromUtf8(c.text), dialog);
    button->setDefault(isDefault);
    // While an auto-default button has the focus, Enter presses it instead of the default one.
    button->setAutoDefault(true);
    return button;
}

QLineEdit* MakeDigitsEdit(QWidget* dialog)
{
    auto* edit = new QLineEdit(dialog);
    // Empty text passes too, and the length is unlimited, so whoever reads the number must handle
    // both. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    return edit;
}

QComboBox* MakeSortedCombo(QWidget* dialog)
{
    auto* combo = new QComboBox(dialog);
    combo->setEditable(true);
    // This sorts only entries the user types in; items added by code stay where they are put.
    combo->setInsertPolicy(QComboBox::InsertAlphabetically);
    return combo;
}

QWidget* MakeWidget(const DialogControl& c, QWidget* dialog)
{
    switch (c.kind) {
    case DialogControl::DefPushButton: return MakeButton(c, dialog, true);
    case DialogControl::PushButton: return MakeButton(c, dialog, false);
    case DialogControl::AutoCheckBox: return new QCheckBox(QString::fromUtf8(c.text), dialog);
    case DialogControl::AutoRadioButton: return new QRadioButton(QString::fromUtf8(c.text), dialog);
    case DialogControl::Static: return MakeLabel(c, dialog, Qt::AlignLeft);
    case DialogControl::CenteredStatic: return MakeLabel(c, dialog, Qt::AlignHCenter);
    case DialogControl::Icon:
        return MakeImage(LoadProgramIcon(c.image).pixmap(kIconPixels, kIconPixels), dialog);
    case DialogControl::Bitmap: return MakeImage(ProgramBitmaps::Load(c.image), dialog);
    case DialogControl::Edit: return MakeDigitsEdit(dialog);
    case DialogControl::DropDownCombo: return MakeSortedCombo(dialog);
    case DialogControl::SpinEdit: return new QSpinBox(dialog);
    case DialogControl::MultiLineEdit: return new QPlainTextEdit(dialog);
    case DialogControl::TextEdit: return new QLineEdit(dialog);
    }
    // Reached for a kind without a case above; Create passes the null on to its caller.
    return nullptr;
}

}  // namespace

QWidget* DialogControlFactory::Create(const DialogControl& c, const DialogUnits& units,
                                      QWidget* dialog)
{
    QWidget* widget = MakeWidget(c, dialog);
    if (!widget) return nullptr;
    // The width comes from the rounded edges: with a horizontal base of 7, x 1 and cx 2 give edges
    // 2 (1.75) and 5 (5.25), so a width of 3, where cx alone would give 4 (3.5).
    const QRect rect = units.ToPixels(c.x, c.y, c.cx, c.cy);
    const bool image = c.kind == DialogControl::Icon || c.kind == DialogControl::Bitmap;
    if (image) {
        // An image keeps the fixed size of its pixmap; the template's cx and cy are not used.
        widget->move(rect.topLeft());
    } else if (c.kind == DialogControl::DropDownCombo) {
        // The template's height is that of the dropped-down list; the field keeps its own.
        widget->setGeometry(rect.x(), rect.y(), rect.width(), widget->sizeHint().height());
    } else {
        widget->setGeometry(rect);
    }
    return widget;
}

void DialogControlFactory::SetMnemonicBuddies(const std::vector<QWidget*>& controls)
{
    for (size_t i = 0; i < controls.size(); ++i) {
        // Null entries, which Create can return, fail the cast and are skipped.
        auto* label = qobject_cast<QLabel*>(controls[i]);
        if (!label || !label->text().contains('&')) continue;
        QWidget* buddy = i + 1 < controls.size() ? controls[i + 1] : (i > 0 ? controls[i - 1] : nullptr);
        // If the neighbour is another label, no buddy is set and the search goes no further.
        if (buddy && !qobject_cast<QLabel*>(buddy)) label->setBuddy(buddy);
    }
}
