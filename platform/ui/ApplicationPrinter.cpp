// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/ApplicationPrinter.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/ui/ModalAnswers.h"
#include "resources/CommandIds.h"

namespace {

constexpr int kPrinterDotsPerInch = 300;

bool ExecPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool ExecPageSetupDialog(QPrinter& printer, QWidget* parent)
{
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void ExecPreviewDialog(QPrinter& printer, QWidget* parent,
                       const ApplicationPrinter::PaintPages& paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* target) { paint(target); });
    dialog.exec();
}

// What a print job reads from the printer: where it goes, the paper and how it is laid out.
void CopySettings(const QPrinter& from, QPrinter& to)
{
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat) to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setResolution(from.resolution());
    to.setPageLayout(from.pageLayout());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setFullPage(from.fullPage());
    to.setDocName(from.docName());
}

}  // namespace

ApplicationPrinter::ApplicationPrinter() = default;

ApplicationPrinter& ApplicationPrinter::Instance()
{
    static ApplicationPrinter instance;
    return instance;
}

QPrinter& ApplicationPrinter::Printer()
{
    if (!m_printer) {
        // Printing needs the application object, and its print plugins go with it: the printer
        // must not outlive it.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Views draw paper in device pixels as they draw the screen: one-pixel lines, gaps of a
        // few pixels, eight-pixel hatching. At a laser printer's 300 dots per inch these still
        // show; at the PDF engine's 1200 the hatching fades to a tint and labels touch the axis.
        m_printer->setResolution(kPrinterDotsPerInch);
        qAddPostRoutine(&ApplicationPrinter::DeletePrinter);
    }
    return *m_printer;
}

void ApplicationPrinter::DeletePrinter()
{
    Instance().m_printer.reset();
}

bool ApplicationPrinter::AskPrintDialog(QPrinter& printer, QWidget* parent) const
{
    if (ModalAnswers* answers = ModalAnswers::Installed())
        if (const std::optional<bool> answer = answers->AnswerPrinterDialog(printer, false))
            return *answer;
    return ExecPrintDialog(printer, parent);
}

bool ApplicationPrinter::RunPrintSetup(QWidget* parent)
{
    if (ModalAnswers* answers = ModalAnswers::Installed())
        if (const std::optional<bool> answer = answers->AnswerPrinterDialog(Printer(), true))
            return *answer;
    return ExecPageSetupDialog(Printer(), parent);
}

void ApplicationPrinter::ShowPreview(QWidget* parent, const PaintPages& paint)
{
    // A printer keeps the pages of its latest preview until it previews again, so a job without
    // pages would show the pages of the one before: each preview gets a printer of its own.
    QPrinter preview(QPrinter::HighResolution);
    CopySettings(Printer(), preview);
    ModalAnswers* answers = ModalAnswers::Installed();
    if (!answers || !answers->AnswerPreview(preview, paint))
        ExecPreviewDialog(preview, parent, paint);
    // The preview's own page setup and print buttons change its printer; the program keeps that.
    CopySettings(preview, Printer());
}

bool ApplicationPrinter::OnCommand(int id)
{
    if (id != Cmd::ID_FILE_PRINT_SETUP) return false;
    RunPrintSetup(QApplication::activeWindow());
    return true;
}

bool ApplicationPrinter::OnUpdateCommand(CommandUpdate& update)
{
    if (update.Id() != Cmd::ID_FILE_PRINT_SETUP) return false;
    update.MarkHandled();
    update.Enable(true);
    return true;
}
