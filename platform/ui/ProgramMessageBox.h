// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's message boxes: fixed texts with the program's title ("Kestova") as caption.
//
// The answers installed (ModalAnswers.h) may answer in the user's place.
// Threading: user-interface thread only.

#include <QMessageBox>
#include <QString>

class ProgramMessageBox {
public:
    // Shows the box and returns the button pressed.
    static QMessageBox::StandardButton Show(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            const QString& caption = QString(),
                                            QMessageBox::Icon icon = QMessageBox::NoIcon);
};
