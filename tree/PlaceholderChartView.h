#pragma once
// A chart pane that draws nothing yet: it stands beside the tree where the size chart goes, so
// that the view list, the unit commands, the scroll coupling and the active-pane rule already
// work. It keeps the size chart's unit divisor and its layout state.
//
// Threading: user-interface thread only.

#include <cstdint>

#include "platform/ui/View.h"

class PlaceholderChartView : public View {
    Q_OBJECT
public:
    explicit PlaceholderChartView(QWidget* parent = nullptr);

    void OnUpdate(View* sender, int hint, QObject* hintObject) override;
    void OnDraw(QPainter& painter) override;
    void ScrollContents(int dx, int dy) override;

    // Bytes per displayed unit: 1, 1024 or 1048576.
    uint32_t m_unit = 1024;
    // Cleared by every view update; a chart works its scale out again before it next draws.
    bool m_layoutValid = false;

    int UpdateCount() const { return m_updateCount; }
    int ScrolledPixels() const { return m_scrolledPixels; }

private:
    int m_updateCount = 0;
    int m_scrolledPixels = 0;
};
