// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Makes the widget of one control of a dialog template, placed by its dialog units.

#include <vector>

class DialogUnits;
class QWidget;
struct DialogControl;

namespace DialogControlFactory {

// The control's widget as a child of `dialog`, or null for a kind it cannot make.
QWidget* Create(const DialogControl& control, const DialogUnits& units, QWidget* dialog);
// A label whose text has a mnemonic moves the focus to the control after it (or, for the last
// one, before it), as a dialog's static text does.
void SetMnemonicBuddies(const std::vector<QWidget*>& controls);

}  // namespace DialogControlFactory
