// SPDX-License-Identifier: GPL-3.0-or-later

// The size chart's drawing: labels, axis and bars of a run of rows, on screen or on paper.
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "charts/BarLength.h"
#include "charts/CChartView.h"
#include "charts/ColorRef.h"
#include "document/ChartDocument.h"
#include "document/ViewHints.h"

namespace {

// Rectangles here are read as the left and top edges with an exclusive right and bottom.
int RightOf(const QRect& r)
{
    return r.x() + r.width();
}

int BottomOf(const QRect& r)
{
    return r.y() + r.height();
}

}  // namespace

CChartView::BarBrushes::BarBrushes(const CChartView& chart)
{
    // Running scans draw hatched, so that a growing bar reads as not final.
    const QColor color0 = ColorFromColorRef(chart.GetSeriesColor(0));
    const QColor color1 = ColorFromColorRef(chart.GetSeriesColor(1));
    hatched1 = QBrush(color1, Qt::BDiagPattern);
    solid1 = QBrush(color1, Qt::SolidPattern);
    hatched0 = QBrush(color0, Qt::BDiagPattern);
    solid0 = QBrush(color0, Qt::SolidPattern);
}

namespace {

// The width `text` can take with any digits in its places: each digit as wide as the font's
// widest (in a font whose digits differ, "10,961,392" is wider than "11,111,111").
int WidestWithDigits(const QFontMetrics& metrics, const std::string& text)
{
    QChar widest = QLatin1Char('0');
    for (char c = '1'; c <= '9'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    QString label = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : label)
        if (c.isDigit()) c = widest;
    return metrics.horizontalAdvance(label);
}

// The widest label the column makes room for: sixteen digits (about 10 PB in bytes) and the
// mark of a folder still scanning.
constexpr const char* kWidestFittingLabel = "9,999,999,999,999,999...";

}  // namespace

int CChartView::MeasureLabelColumn(QPainter& painter)
{
    // Measured from the largest values of the last rescale: a row still scanning ends in "...",
    // which a finished one of the same value does not.
    std::string finished, running;
    FormatValue(m_maxLabel, finished, m_unit, true);
    const QFontMetrics metrics = painter.fontMetrics();
    int width = WidestWithDigits(metrics, finished);
    if (m_maxRunningLabel > CInt64()) {
        FormatValue(m_maxRunningLabel, running, m_unit, false);
        width = std::max(width, WidestWithDigits(metrics, running));
    }
    const int maximum = metrics.horizontalAdvance(QLatin1String(kWidestFittingLabel));
    m_labelCapped = width > maximum;
    return std::min(width, maximum) + 2;
}

void CChartView::DrawChart(QPainter& painter, const RowSource& rows, const QRect& area,
                           const QRect& clip, size_t first, size_t last, int y0, int h,
                           int insetPercent)
{
    CInt64 maxScale;
    CInt64 maxLabel;
    ComputeScale(rows, maxScale, maxLabel);
    m_labelWidth = MeasureLabelColumn(painter);
    const int span = area.width() - m_labelWidth - 6;
    const int axisX = area.x() + m_labelWidth + 5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawLine(axisX, area.y(), axisX, BottomOf(area) - 1);
    if (h <= 0) {
        painter.restore();
        return;
    }
    // The four brushes of this drawing, made once for all its rows.
    const BarBrushes brushes(*this);
    painter.setBrush(brushes.solid0);
    const int inset = insetPercent * h / 100;
    QRect row(area.x(), y0, area.width(), h);
    const size_t count = rows.ListedRowCount();
    const ChartDocument* doc = GetDoc();
    const bool outlines = m_paintClip.isValid() && doc && doc->AnyChangedLive();
    for (size_t index = first; index < count; ++index) {
        if (!DrawRow(painter, rows, index, row, clip, {span, inset, &brushes, outlines})) break;
        if (index == last) break;
        row.translate(0, h);
    }
    painter.restore();
}

// False once the row lies below the clip: nothing further down needs drawing.
bool CChartView::DrawRow(QPainter& painter, const RowSource& rows, size_t index,
                         const QRect& row, const QRect& clip, const RowGeometry& geometry)
{
    const int inset = geometry.inset;
    if (!row.intersects(clip)) return row.y() < BottomOf(clip);
    const RowStats stats = GetRowStats(rows, index);
    if (stats.hasLabel) {
        std::string text;
        FormatValue(stats.Sum(), text, m_unit, stats.complete);
        // Clipped to the label column and the row: a label wider than the column loses its
        // left part, and no glyph's overhang reaches the gap before the axis.
        const QRect labelBox(row.x(), row.y(), m_labelWidth, row.height());
        painter.save();
        painter.setClipRect(labelBox, Qt::IntersectClip);
        painter.drawText(labelBox, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip,
                         QString::fromLatin1(text.data(), text.size()));
        painter.restore();
    }
    const QRect barRow(row.x(), row.y() + inset, row.width(), row.height() - 2 * inset);
    if (stats.excluded)
        DrawExcludedMark(painter, barRow);
    else
        DrawBars(painter, stats, geometry, barRow);
    if (geometry.outlines && !stats.excluded && IsOutlined(rows, index))
        DrawChangeOutline(painter, stats, geometry.span, barRow);
    return true;
}

bool CChartView::IsOutlined(const RowSource& rows, size_t row) const
{
    const ChartDocument* doc = GetDoc();
    if (!doc || !doc->AnyChangedLive() || row >= rows.ListedRowCount()) return false;
    return !rows.IsFileRow(row) && doc->ChangedLive(rows.RowPath(row));
}

bool CChartView::IsOutlined(size_t row) const
{
    const TreeRowPane* pane = GetPane();
    return pane && IsOutlined(pane->Rows(), row);
}

void CChartView::DrawChangeOutline(QPainter& painter, const RowStats& stats, int span,
                                   const QRect& barRow) const
{
    // One pixel just outside the bar, in the highlight colour: it stands out from the bar's
    // own outline in light and dark palettes alike, and goes at the next tick.
    const int length = BarLength(stats.Sum(), m_maxScale, span);
    if (length <= 0) return;
    const int left = barRow.x() + m_labelWidth + 5;
    const int top = barRow.y();
    const int bottom = BottomOf(barRow);
    if (bottom - top < 3) return;
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidth(1);
    pen.setCosmetic(true);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(left, top, length, bottom - top - 1));
    painter.restore();
}

void CChartView::DrawBars(QPainter& painter, const RowStats& stats, const RowGeometry& geometry,
                          const QRect& barRow) const
{
    const bool has0 = stats.series0 > CInt64();
    const bool has1 = stats.series1 > CInt64();
    const BarBrushes& brushes = *geometry.brushes;
    if (has1) {
        // The overhead bar runs to the sum; the files' bar over it leaves the overhead showing
        // to its right, with the files' outline between the two.
        painter.setBrush(stats.complete ? brushes.solid1 : brushes.hatched1);
        DrawBar(painter, has0 ? stats.Sum() : stats.series1, geometry.span, barRow);
    }
    if (has0) {
        painter.setBrush(stats.complete ? brushes.solid0 : brushes.hatched0);
        DrawBar(painter, stats.series0, geometry.span, barRow);
    }
}

void CChartView::DrawBar(QPainter& painter, CInt64 value, int span, const QRect& barRow) const
{
    const int length = BarLength(value, m_maxScale, span);
    if (length <= 0) return;
    const int left = barRow.x() + m_labelWidth + 5;
    const int top = barRow.y() + 1;
    const int bottom = BottomOf(barRow) - 1;
    // An empty bar would only retrace the axis; a narrow pane gives no span at all.
    if (bottom <= top) return;
    // The outline lies on the rectangle's edge pixels, right and bottom exclusive.
    painter.drawRect(QRect(left, top, length - 1, bottom - top - 1));
}

void CChartView::DrawExcludedMark(QPainter& painter, const QRect& barRow) const
{
    const int left = barRow.x() + m_labelWidth + 7;
    const QRect box(left, barRow.y(), std::max(1, RightOf(barRow) - left), barRow.height());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     QStringLiteral("Excluded"));
}

void CChartView::OnPrepareDC(QPainter& painter, PrintInfo* info)
{
    if (!info) {
        // Labels in the tree's font and in the text colour of the pane's palette (black on a
        // light theme, light on a dark one), with the pane showing between hatch lines. Paper
        // keeps black.
        if (const TreeRowPane* pane = GetPane()) painter.setFont(pane->RowFont());
        QPen pen(palette().color(QPalette::Text));
        pen.setWidth(1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBackgroundMode(Qt::TransparentMode);
    }
    View::OnPrepareDC(painter, info);
}

void CChartView::paintEvent(QPaintEvent* event)
{
    m_paintClip = event->rect();
    View::paintEvent(event);
    m_paintClip = QRect();
}

void CChartView::OnDraw(QPainter& painter)
{
    TreeRowPane* pane = GetPane();
    if (!pane) return;
    const QRect clip = m_paintClip.isValid() ? m_paintClip : rect();
    const size_t first = pane->FirstVisibleRow();
    const QRect firstRow = pane->ListedRowRect(first);
    DrawChart(painter, pane->Rows(), rect(), clip, first, RowSource::kNoRow,
              firstRow.y() + TreeToPaneY(*pane), firstRow.height(), 0);
}

void CChartView::OnUpdate(View* sender, int hint, QObject* hintObject)
{
    // Reordered rows are the same rows: the scale over them stands.
    if (hint != HINT_ROWS_REORDERED) m_layoutValid = false;
    View::OnUpdate(sender, hint, hintObject);
}

int CChartView::TreeToPaneY(const TreeRowPane& pane) const
{
    // The tree's rows start inside its frame; the panes share the splitter row, so mapping
    // through the screen lands each row beside its tree row.
    const QWidget* viewport = pane.Viewport();
    return mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).y();
}
