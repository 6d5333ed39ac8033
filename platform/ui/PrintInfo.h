// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a view's printing hooks receive about the print job in progress.
//
// The page loop (PrintJob) fills `drawArea` before each page's OnPrepareDC, so a view can count
// its pages there; the view answers through `continuePrinting` (and may set `maxPage` once it
// knows its page count). Pages count from 1.

#include <QRect>

class QPrinter;

struct PrintInfo {
    QPrinter* printer = nullptr;
    bool preview = false;
    bool direct = false;  // printing without the print dialog
    int minPage = 1;
    int maxPage = 0xFFFF;  // not known until the view has measured its pages
    int currentPage = 1;
    bool continuePrinting = true;  // a view clears it when it has run out of pages
    QRect drawArea;  // the printable area of the current page, in the painter's coordinates
};
