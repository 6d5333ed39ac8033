// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// How the print, page setup and preview dialogs answer a test (FakeDesktopServices plays them),
// so that a test can print without a modal dialog waiting for someone at the screen. The print
// and page setup dialogs answer `accept` (the print dialog after `choose` has had its say on the
// printer); the preview hands its pages to `preview`, when set.

#include <QPrinter>
#include <functional>

#include "platform/ui/ApplicationPrinter.h"

struct PrinterDialogStub {
    bool accept = false;
    std::function<void(QPrinter&)> choose;
    std::function<void(QPrinter&, const ApplicationPrinter::PaintPages&)> preview;
    int printDialogs = 0;
    int pageSetupDialogs = 0;
    int previews = 0;
    QPrinter* lastAsked = nullptr;  // the printer of the latest print or page setup dialog
};
