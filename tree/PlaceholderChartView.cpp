/*
 * Fills its area with the palette's base colour and counts updates and vertical scrolling;
 * OnUpdate marks the layout stale and OnDraw marks it valid again.
 */
#include "tree/PlaceholderChartView.h"

#include <QPainter>

PlaceholderChartView::PlaceholderChartView(QWidget* parent) : View(parent)
{
    // Chart panes become the active view when clicked, as the charts will.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
}

void PlaceholderChartView::OnUpdate(View* sender, int hint, QObject* hintObject)
{
    ++m_updateCount;
    m_layoutValid = false;
    View::OnUpdate(sender, hint, hintObject);
}

void PlaceholderChartView::OnDraw(QPainter& painter)
{
    painter.fillRect(rect(), palette().base());
    m_layoutValid = true;
}

void PlaceholderChartView::ScrollContents(int dx, int dy)
{
    // A signed sum: scrolls of 30 and -10 leave 20.
    m_scrolledPixels += dy;
    View::ScrollContents(dx, dy);
}
