// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/ProgramMessageBox.h"

#include "platform/ui/ModalAnswers.h"
#include "resources/StringTable.h"

QMessageBox::StandardButton ProgramMessageBox::Show(QWidget* parent, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    const QString& caption,
                                                    QMessageBox::Icon icon)
{
    const QString title = caption.isEmpty() ? StringTable::AppTitle() : caption;
    // The answers are asked before any box exists, with the caption already resolved. An empty
    // answer falls through to the real box.
    if (ModalAnswers* answers = ModalAnswers::Installed())
        if (const auto answer = answers->AnswerMessage(text, title, buttons)) return *answer;
    QMessageBox box(icon, title, text, buttons, parent);
    // exec blocks in a nested event loop, so other events of the program can run before this
    // returns.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
