// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/PrinterMetricsDevice.h"

#include <QPaintEngine>

namespace {

// Accepts every drawing call and keeps none of it.
class DiscardingPaintEngine : public QPaintEngine {
public:
    // QPainter stays inactive when begin returns false. Returning true gives a working painter
    // whose font, pen and brush can be set and read although nothing is drawn.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }
};

}  // namespace

PrinterMetricsDevice::PrinterMetricsDevice(const QPaintDevice& printer)
    : m_printer(printer), m_engine(std::make_unique<DiscardingPaintEngine>())
{
}

PrinterMetricsDevice::~PrinterMetricsDevice() = default;

QPaintEngine* PrinterMetricsDevice::paintEngine() const
{
    // The device keeps ownership. The painter borrows this engine, so the device must outlive any
    // painter opened on it.
    return m_engine.get();
}

int PrinterMetricsDevice::metric(PaintDeviceMetric metric) const
{
    // QPaintDevice::metric is protected; the public accessors read the same values.
    const QPaintDevice& p = m_printer;
    switch (metric) {
    case PdmWidth: return p.width();
    case PdmHeight: return p.height();
    case PdmWidthMM: return p.widthMM();
    case PdmHeightMM: return p.heightMM();
    case PdmNumColors: return p.colorCount();
    case PdmDepth: return p.depth();
    case PdmDpiX: return p.logicalDpiX();
    case PdmDpiY: return p.logicalDpiY();
    case PdmPhysicalDpiX: return p.physicalDpiX();
    case PdmPhysicalDpiY: return p.physicalDpiY();
    case PdmDevicePixelRatio: return static_cast<int>(p.devicePixelRatio());
    // Metrics are integers, so Qt passes a fractional ratio multiplied by a fixed scale of 65536:
    // a ratio of 1.5 is reported here as 98304, while the plain case above cuts it to 1.
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(p.devicePixelRatio() * devicePixelRatioFScale());
    }
    // Reached for metrics without a case above; these get Qt's default answer, not the printer's.
    return QPaintDevice::metric(metric);
}
