// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/PrintJob.h"

#include <QPainter>
#include <QPrinter>

#include "platform/ui/ApplicationPrinter.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrinterMetricsDevice.h"
#include "platform/ui/View.h"

namespace {

// The printable area in the painter's coordinates: a painter on a printer has its origin at
// the printable area's top left corner.
QRect PrintableArea(const QPrinter& printer)
{
    return QRect(QPoint(0, 0), printer.pageRect(QPrinter::DevicePixel).toRect().size());
}

// Moves the painter from the stand-in to the printer, keeping what the view selected.
bool OpenPrinter(QPainter& painter, QPrinter& printer)
{
    const QFont font = painter.font();
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    const Qt::BGMode mode = painter.backgroundMode();
    painter.end();
    if (!painter.begin(&printer)) return false;
    painter.setFont(font);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.setBackgroundMode(mode);
    return true;
}

// False when the view has no (more) pages for info.currentPage.
bool PreparePage(View& view, QPainter& painter, PrintInfo& info, const QRect& area)
{
    info.drawArea = area;
    view.OnPrepareDC(painter, &info);
    return info.continuePrinting && info.currentPage <= info.maxPage;
}

}  // namespace

PrintJob::Result PrintJob::Print(View& view, QPrinter& printer, bool direct)
{
    PrintInfo info;
    info.printer = &printer;
    info.direct = direct;
    if (!view.OnPreparePrinting(info)) return Result::Cancelled;
    return RunPages(view, printer, info) >= 0 ? Result::Printed : Result::Failed;
}

void PrintJob::Preview(View& view)
{
    PrintInfo prepared;
    prepared.preview = true;
    if (!view.OnPreparePrinting(prepared)) return;
    // The preview draws its pages again whenever its page setup changes; each drawing is a
    // whole job of its own, from the same preparation.
    ApplicationPrinter::Instance().ShowPreview(view.window(), [&view, prepared](QPrinter* target) {
        PrintInfo info = prepared;
        info.printer = target;
        RunPages(view, *target, info);
    });
}

int PrintJob::RunPages(View& view, QPrinter& printer, PrintInfo& info)
{
    const QRect area = PrintableArea(printer);
    PrinterMetricsDevice measure(printer);
    QPainter painter(&measure);
    view.OnBeginPrinting(painter, info);
    int printed = 0;
    info.currentPage = info.minPage;
    if (PreparePage(view, painter, info, area)) {
        if (!OpenPrinter(painter, printer)) {
            painter.begin(&measure);
            view.OnEndPrinting(painter, info);
            return -1;
        }
        do {
            if (printed > 0) printer.newPage();
            info.drawArea = area;
            view.OnPrint(painter, info);
            ++printed;
            ++info.currentPage;
        } while (PreparePage(view, painter, info, area));
    }
    view.OnEndPrinting(painter, info);
    return printed;
}
