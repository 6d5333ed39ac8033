// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A paint device that measures like a printer and draws nothing.
//
// Opening a painter on a QPrinter starts the document and its first page, and a started PDF or
// print job always ends with at least one page. The page loop therefore lets a view set up its
// fonts and count its pages on this stand-in, and opens the printer only once there is a page to
// print. Font metrics depend only on the device's resolution, which this device reports from the
// printer, so what a view measures here is what it gets on paper.
//
// Threading: user-interface thread only; the printer must outlive the device.

#include <QPaintDevice>
#include <memory>

class QPaintEngine;

class PrinterMetricsDevice : public QPaintDevice {
public:
    explicit PrinterMetricsDevice(const QPaintDevice& printer);
    ~PrinterMetricsDevice() override;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    const QPaintDevice& m_printer;
    std::unique_ptr<QPaintEngine> m_engine;
};
