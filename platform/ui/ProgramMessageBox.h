// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's message boxes: fixed texts with the program's title ("Kestova") as caption.
//
// Tests replace the modal box with an interceptor that records the text and answers at once.
// Threading: user-interface thread only.

#include <QMessageBox>
#include <QString>
#include <functional>

class ProgramMessageBox {
public:
    using Interceptor =
        std::function<QMessageBox::StandardButton(const QString& text, const QString& caption,
                                                  QMessageBox::StandardButtons buttons)>;

    // Shows the box and returns the button pressed.
    static QMessageBox::StandardButton Show(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            const QString& caption = QString(),
                                            QMessageBox::Icon icon = QMessageBox::NoIcon);
    // A null interceptor brings the real box back.
    static void SetInterceptor(Interceptor interceptor);
};
