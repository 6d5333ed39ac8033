// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: printing and print preview.
//
// A page has a name column and a chart column with a divider between them. The name column is
// as wide as the widest indented name (plus 10) but never more than half the page; names are
// cut at the divider. The chart column is the size chart's own drawing of the page's rows, one
// text line high each, with the bars inset by 5% of the line. Every page holds the same number
// of rows, so page p starts (p - 1) pages' worth of rows after the first.
#include <QPainter>
#include <algorithm>

#include "document/CDorvaneDoc.h"
#include "document/PrintableChart.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

constexpr int kPrintPointSize = 12;
constexpr int kNameColumnPad = 10;
constexpr int kChartGap = 2;
constexpr int kPaperInsetPercent = 5;

QString DisplayName(std::string_view name)
{
    return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}

int RightOf(const QRect& r)
{
    return r.x() + r.width();
}

int BottomOf(const QRect& r)
{
    return r.y() + r.height();
}

}  // namespace

int CDorvaneView::GetItemLevel(const FolderNode* item) const
{
    // The tree indents each level by the same width, so the level is the number of ancestors.
    return item ? item->Level() : 0;
}

bool CDorvaneView::OnPreparePrinting(PrintInfo& info)
{
    m_printRowCount = static_cast<int>(m_tree->Model().ListedRowCount());
    return DoPreparePrinting(info);
}

void CDorvaneView::OnBeginPrinting(QPainter& painter, PrintInfo&)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(kPrintPointSize);
    m_printFont = font;
    m_printNextRow = RowSource::kNoRow;
    m_printNextPage = 0;
    const QFont previous = painter.font();
    painter.setFont(*m_printFont);
    const QFontMetrics metrics = painter.fontMetrics();
    const int h = metrics.height();
    int widest = 0;
    const RowSource& rows = m_tree->Model();
    for (size_t row = 0; row < rows.ListedRowCount(); ++row) {
        const int indent = rows.RowLevel(row) * h;
        widest = std::max(widest, indent + metrics.horizontalAdvance(DisplayName(rows.RowName(row))));
    }
    m_printNameWidth = widest + kNameColumnPad;
    painter.setFont(previous);
}

int CDorvaneView::PrintRowsPerPage(int pageHeight, int h) const
{
    // A line taller than the page still prints one row per page rather than losing the rest.
    return h > 0 ? std::max(1, pageHeight / h) : 1;
}

int CDorvaneView::PrintPageCount(const PrintInfo& info, int h) const
{
    const int rows = PrintRowsPerPage(info.drawArea.height() - 2 * m_marginY, h);
    return (m_printRowCount + rows - 1) / rows;
}

void CDorvaneView::OnPrepareDC(QPainter& painter, PrintInfo* info)
{
    View::OnPrepareDC(painter, info);
    if (!info || !m_printFont) return;
    m_savedFont = painter.font();
    painter.setFont(*m_printFont);
    const int h = painter.fontMetrics().height();
    m_marginX = painter.device()->logicalDpiX() / 2;
    m_marginY = painter.device()->logicalDpiY() / 2;
    info->continuePrinting = info->currentPage <= PrintPageCount(*info, h);
}

void CDorvaneView::OnPrint(QPainter& painter, PrintInfo& info)
{
    if (!m_printFont) return;
    const QFont previous = painter.font();
    painter.setFont(*m_printFont);
    const int h = painter.fontMetrics().height();
    const QRect& page = info.drawArea;
    // On paper too low for a line between the margins, the one row of each page runs into the
    // bottom margin.
    const QRect box(page.x() + m_marginX, page.y() + m_marginY, page.width() - 2 * m_marginX,
                    std::max(page.height() - 2 * m_marginY, h));
    const int divider = std::min(box.x() + m_printNameWidth, (box.x() + RightOf(box)) / 2);
    painter.save();
    // Crisp like the chart's axis: a smoothed one-pixel line prints as a grey smear.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawLine(divider, box.y(), divider, BottomOf(box) - 1);
    painter.restore();

    const size_t rowCount = m_tree->Model().ListedRowCount();
    size_t first = m_printNextRow;
    if (info.currentPage != m_printNextPage) {
        // Every page holds the same number of rows, so page p starts (p - 1) pages down.
        first = static_cast<size_t>(PrintRowsPerPage(box.height(), h)) *
                static_cast<size_t>(std::max(0, info.currentPage - 1));
    }
    if (first >= rowCount) first = RowSource::kNoRow;

    painter.save();
    // Names are cut at the divider; a long one must not reach into the margin beyond the chart.
    painter.setClipRect(QRect(page.x(), page.y(), divider - page.x(), page.height()));
    const size_t last = PrintRowsOnPage(first, box, h, painter);
    painter.restore();
    m_printNextRow = last == RowSource::kNoRow ? RowSource::kNoRow : last + 1;
    m_printNextPage = info.currentPage + 1;

    const int chartLeft = divider + kChartGap;
    const QRect chart(chartLeft, box.y(), RightOf(box) - chartLeft, box.height());
    PrintChartColumn(painter, chart, first, last, h);
    painter.setFont(previous);
}

// Writes the names of the page's rows from `first` down the box; returns the last one written.
size_t CDorvaneView::PrintRowsOnPage(size_t first, const QRect& box, int h, QPainter& painter) const
{
    const int ascent = painter.fontMetrics().ascent();
    const RowSource& rows = m_tree->Model();
    size_t last = RowSource::kNoRow;
    int y = box.y();
    for (size_t row = first; row < rows.ListedRowCount(); ++row) {
        last = row;
        painter.drawText(box.x() + rows.RowLevel(row) * h, y + ascent, DisplayName(rows.RowName(row)));
        y += h;
        if (y + h > BottomOf(box)) break;
    }
    return last;
}

void CDorvaneView::PrintChartColumn(QPainter& painter, const QRect& chart, size_t first,
                                    size_t last, int h)
{
    CDorvaneDoc* doc = GetDoc();
    auto* sizeChart = doc ? dynamic_cast<PrintableChart*>(doc->GetChartView()) : nullptr;
    if (!sizeChart || first == RowSource::kNoRow) return;
    sizeChart->DrawChart(painter, m_tree->Model(), chart, chart, first, last, chart.y(), h,
                         kPaperInsetPercent);
}

void CDorvaneView::OnEndPrinting(QPainter&, PrintInfo&)
{
    m_printFont.reset();
    m_printNextRow = RowSource::kNoRow;
    m_printNextPage = 0;
    // The chart kept the printer's label width; its next drawing on screen measures it again,
    // and until then its bars would be hit-tested at the printer's width.
    if (CDorvaneDoc* doc = GetDoc())
        if (View* chart = doc->GetChartView()) chart->update();
}
