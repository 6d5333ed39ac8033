#pragma once
// What a view's printing hooks receive about the print job in progress.

#include <QRect>

class QPrinter;

struct PrintInfo {
    QPrinter* printer = nullptr;
    bool preview = false;
    int minPage = 1;
    int maxPage = 0xFFFF;  // not known until the view has measured its pages
    int currentPage = 1;
    bool continuePrinting = true;  // a view clears it when it has run out of pages
    QRect drawArea;  // the printable area of the current page, in device pixels
};
