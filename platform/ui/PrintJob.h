// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The page loop around a view's printing hooks, the same for paper and for the preview:
//
//   OnPreparePrinting            once (the print dialog, unless direct or previewing)
//   OnBeginPrinting              once
//   OnPrepareDC, OnPrint         for each page from info.minPage while the view says continue
//   OnEndPrinting                once
//
// Begin printing and the first page's OnPrepareDC get a painter on a stand-in that measures like
// the printer (PrinterMetricsDevice); the printer itself is opened, with the painter's font, pen
// and brush carried over, only when the view confirms a first page. A job without pages thus
// leaves no blank page behind and no file.
//
// Threading: user-interface thread only.

#include <functional>

class QPrinter;
class View;
struct PrintInfo;

class PrintJob {
public:
    enum class Result { Printed, Cancelled, Failed };

    // Prepares the job and prints its pages on `printer`. Failed: the printer could not be
    // opened (an output file that cannot be written, a printer gone).
    static Result Print(View& view, QPrinter& printer, bool direct);
    // Prepares the job and shows the preview, which draws the pages through RunPages.
    static void Preview(View& view);
    // Begin printing, the pages, end printing, on `printer` with `info` as prepared. Returns the
    // number of pages printed, or -1 when the printer could not be opened.
    static int RunPages(View& view, QPrinter& printer, PrintInfo& info);
};
