// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's printer: one set of printer and page settings for the whole run, which Print
// Setup changes and every print job and preview uses. It also answers the Print Setup command,
// last on every command route, so that the command works whichever view is active.
//
// The answers installed (ModalAnswers.h) may answer its three dialogs in the user's place. The
// printer is made at its first use and deleted with the application object.
//
// Threading: user-interface thread only.

#include <functional>
#include <memory>

#include "platform/ui/CommandTarget.h"

class QPrinter;
class QWidget;

class ApplicationPrinter : public CommandTarget {
public:
    // Draws the pages of a job on the printer it is given.
    using PaintPages = std::function<void(QPrinter* printer)>;

    static ApplicationPrinter& Instance();

    QPrinter& Printer();
    // The print dialog (printer, copies, page range).
    bool AskPrintDialog(QPrinter& printer, QWidget* parent) const;
    // The page setup dialog (paper, orientation, margins) on the program's printer.
    bool RunPrintSetup(QWidget* parent);
    // The preview window, on a printer with the program's settings; it calls `paint` whenever
    // it needs the pages.
    void ShowPreview(QWidget* parent, const PaintPages& paint);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CommandUpdate& update) override;

private:
    ApplicationPrinter();
    static void DeletePrinter();

    std::unique_ptr<QPrinter> m_printer;
};
