// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/View.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "platform/ui/ApplicationPrinter.h"
#include "platform/ui/Document.h"
#include "platform/ui/PrintJob.h"
#include "platform/ui/ProgramMessageBox.h"

// Supplies the default behaviour of the view hooks, so a subclass that overrides only OnDraw
// already paints, since paintEvent and OnPrint both end there. The print commands meet in PrintOn,
// which hands this view and the program's printer to PrintJob.
View::View(QWidget* parent) : QWidget(parent) {}

View::~View()
{
    // The document must drop its pointer before this view is gone; m_document is null when none is
    // attached.
    if (m_document) m_document->RemoveView(this);
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void View::OnUpdate(View*, int, QObject*)
{
    update();
}

void View::OnDraw(QPainter&) {}

void View::OnPrepareDC(QPainter&, PrintInfo*) {}

bool View::OnPreparePrinting(PrintInfo&)
{
    return true;
}

void View::OnBeginPrinting(QPainter&, PrintInfo&) {}

void View::OnPrint(QPainter& painter, PrintInfo&)
{
    OnDraw(painter);
}

void View::OnEndPrinting(QPainter&, PrintInfo&) {}

bool View::DoPreparePrinting(PrintInfo& info)
{
    // Without a printer there is nothing to ask about, so that counts as prepared too.
    if (info.preview || info.direct || !info.printer) return true;
    QPrinter& printer = *info.printer;
    if (!ApplicationPrinter::Instance().AskPrintDialog(printer, window())) return false;
    // A first page of 0 means no range was set and leaves info's limits alone. The max keeps the
    // range from running backwards: from 5 and to 0 gives 5 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        info.minPage = printer.fromPage();
        info.maxPage = std::max(printer.fromPage(), printer.toPage());
    }
    return true;
}

void View::OnFilePrint()
{
    PrintOn(false);
}

void View::OnFilePrintDirect()
{
    PrintOn(true);
}

void View::PrintOn(bool direct)
{
    QPrinter& printer = ApplicationPrinter::Instance().Printer();
    const PrintJob::Result result = PrintJob::Print(*this, printer, direct);
    // A job that never started must not pass for one that printed.
    if (result == PrintJob::Result::Failed)
        ProgramMessageBox::Show(window(), QStringLiteral("Failed to start print job."));
}

void View::OnFilePrintPreview()
{
    PrintJob::Preview(*this);
}

void View::ScrollContents(int dx, int dy)
{
    scroll(dx, dy);
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The null info marks screen painting, so overrides must check it before use.
    OnPrepareDC(painter, nullptr);
    OnDraw(painter);
}
