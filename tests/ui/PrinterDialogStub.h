// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Stands in for the print, page setup and preview dialogs while it lives, so that a test can
// print without a modal dialog waiting for someone at the screen. The print and page setup
// dialogs answer `accept` (the print dialog after `choose` has had its say on the printer); the
// preview hands its pages to `preview`, when set.

#include <QPrinter>
#include <functional>

#include "platform/ui/ApplicationPrinter.h"

class PrinterDialogStub {
public:
    PrinterDialogStub()
        : m_saved{Printer().m_printDialog, Printer().m_pageSetupDialog, Printer().m_previewDialog}
    {
        Printer().m_printDialog = [this](QPrinter& printer, QWidget*) {
            ++printDialogs;
            if (choose) choose(printer);
            return accept;
        };
        Printer().m_pageSetupDialog = [this](QPrinter&, QWidget*) {
            ++pageSetupDialogs;
            return accept;
        };
        Printer().m_previewDialog = [this](QPrinter& printer, QWidget*,
                                           const ApplicationPrinter::PaintPages& paint) {
            ++previews;
            if (preview) preview(printer, paint);
        };
    }
    ~PrinterDialogStub()
    {
        Printer().m_printDialog = m_saved.print;
        Printer().m_pageSetupDialog = m_saved.pageSetup;
        Printer().m_previewDialog = m_saved.preview;
    }
    PrinterDialogStub(const PrinterDialogStub&) = delete;
    PrinterDialogStub& operator=(const PrinterDialogStub&) = delete;

    static ApplicationPrinter& Printer() { return ApplicationPrinter::Instance(); }

    bool accept = false;
    std::function<void(QPrinter&)> choose;
    std::function<void(QPrinter&, const ApplicationPrinter::PaintPages&)> preview;
    int printDialogs = 0;
    int pageSetupDialogs = 0;
    int previews = 0;

private:
    struct Saved {
        ApplicationPrinter::AskPrinter print;
        ApplicationPrinter::AskPrinter pageSetup;
        ApplicationPrinter::ShowPages preview;
    } m_saved;
};
