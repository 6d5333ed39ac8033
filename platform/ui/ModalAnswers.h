// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Who answers the program's modal message boxes, property sheets and dialogs: the user, in the
// real modal loop, unless the answers installed (the desktop services' stand-in in a test) play
// the user first. The application installs none (its desktop services let every box show).
//
// Threading: user-interface thread only.

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>

class PropertySheet;
class QPrinter;
class TemplateDialog;

class ModalAnswers {
public:
    // Each answers nothing unless overridden: the real box, sheet or dialog shows.

    // The button pressed on a box of `text` under `caption`; nothing: the real box shows.
    virtual std::optional<QMessageBox::StandardButton> AnswerMessage(const QString& /*text*/,
                                                                     const QString& /*caption*/,
                                                                     QMessageBox::StandardButtons)
    {
        return std::nullopt;
    }
    // True when it played the user on the sheet or dialog (which has ended as it pressed, or
    // not ended); false: the real modal loop runs.
    virtual bool AnswerSheet(PropertySheet&) { return false; }
    virtual bool AnswerDialog(TemplateDialog&) { return false; }
    // The print dialog (the page setup when `pageSetup`) on `printer`: whether it was confirmed;
    // nothing: the real one shows.
    virtual std::optional<bool> AnswerPrinterDialog(QPrinter&, bool /*pageSetup*/)
    {
        return std::nullopt;
    }
    // The preview of the pages `paint` draws on `printer`: true when it was played (the real
    // window does not show).
    virtual bool AnswerPreview(QPrinter&, const std::function<void(QPrinter* printer)>&)
    {
        return false;
    }

    // The answers every box, sheet and dialog asks (null: none, the user answers). The caller
    // keeps them alive while installed.
    static void Install(ModalAnswers* answers);
    static ModalAnswers* Installed();

protected:
    ~ModalAnswers() = default;
};
