// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's printer: one set of printer and page settings for the whole run, which Print
// Setup changes and every print job and preview uses. It also answers the Print Setup command,
// last on every command route, so that the command works whichever view is active.
//
// The three dialogs go through replaceable functions, so that tests can print without anyone
// at the screen. The printer is made at its first use and deleted with the application object.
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
    // True when the user confirmed the dialog.
    using AskPrinter = std::function<bool(QPrinter& printer, QWidget* parent)>;
    using ShowPages =
        std::function<void(QPrinter& printer, QWidget* parent, const PaintPages& paint)>;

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

    // The dialogs; each starts as the real one.
    AskPrinter m_printDialog;
    AskPrinter m_pageSetupDialog;
    ShowPages m_previewDialog;

private:
    ApplicationPrinter();
    static void DeletePrinter();

    std::unique_ptr<QPrinter> m_printer;
};
