// SPDX-License-Identifier: GPL-3.0-or-later

// The size chart's answers to the mouse: the bar under the pointer, its tooltip and its click.
#include <QHelpEvent>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QToolTip>
#include <QWheelEvent>

#include "charts/BarLength.h"
#include "charts/CChartView.h"
#include "document/ChartDocument.h"
#include "engine/FolderNotes.h"
#include "engine/StatisticsDocument.h"
#include "resources/CommandIds.h"

void CChartView::GetBarRect(const TreeRowPane& pane, size_t index, CInt64 sum, QRect& rect) const
{
    const QRect row = pane.ListedRowRect(index).translated(0, TreeToPaneY(pane));
    const int span = width() - m_labelWidth - 6;
    // Without a scale every row with statistics answers over the whole span; excluded rows are
    // measured as if their bar were drawn.
    const int length = m_maxScale > CInt64() ? BarLength(sum, m_maxScale, span) : span;
    const int left = m_labelWidth + 5;
    const int top = row.y() + 1;
    const int bottom = row.y() + row.height() - 1;
    rect = QRect(left, top, std::max(0, length), std::max(0, bottom - top));
}

bool CChartView::HitTestBar(QPoint point, std::string& path, QRect& rect) const
{
    const TreeRowPane* pane = GetPane();
    if (!pane) return false;
    const size_t index = pane->RowAtY(point.y() - TreeToPaneY(*pane));
    if (index == RowSource::kNoRow) return false;
    const RowStats stats = GetRowStats(pane->Rows(), index);
    if (!stats.hasLabel) return false;
    QRect bar;
    GetBarRect(*pane, index, stats.Sum(), bar);
    if (!bar.contains(point)) return false;
    path = pane->Rows().RowPath(index);
    rect = bar;
    return true;
}

int CChartView::OnToolHitTest(QPoint point, QString& text, QRect& rect) const
{
    std::string path;
    if (!HitTestBar(point, path, rect)) return -1;
    // Paths are bytes; only the tip shows them decoded.
    text = QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
    // Below the path, what the scan could not see there.
    const TreeRowPane* pane = GetPane();
    const ChartDocument* doc = GetDoc();
    const size_t index = pane->RowAtY(point.y() - TreeToPaneY(*pane));
    // A label cut at the column's maximum width: the whole value.
    if (m_labelCapped) {
        const RowStats row = GetRowStats(pane->Rows(), index);
        std::string label;
        FormatValue(row.Sum(), label, m_unit, row.complete);
        text += QLatin1Char('\n') +
                QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
    }
    if (const FolderStats* stats = pane->Rows().RowStats(index)) {
        const std::string note = DescribeFolderMarks(*stats, doc ? doc->Statistics().Session().get() : nullptr);
        if (!note.empty()) text += QLatin1Char('\n') + QString::fromStdString(note);
        if (const std::string more = ToolTipNote(*stats); !more.empty())
            text += QLatin1Char('\n') + QString::fromStdString(more);
    }
    return 1;
}

void CChartView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    m_bToolTips = true;
    // The tip shows even while another window is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

bool CChartView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !m_bToolTips) return View::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QString text;
    QRect rect;
    if (OnToolHitTest(help->pos(), text, rect) == 1) {
        // The tip stays while the pointer is over the same bar.
        QToolTip::showText(help->globalPos(), text, this, rect);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void CChartView::mousePressEvent(QMouseEvent* event)
{
    View::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    TreeRowPane* pane = GetPane();
    std::string path;
    QRect rect;
    const QPoint point = event->position().toPoint();
    if (!pane || !HitTestBar(point, path, rect)) return;
    pane->ToggleRowAtY(point.y() - TreeToPaneY(*pane));
}

void CChartView::wheelEvent(QWheelEvent* event)
{
    TreeRowPane* pane = GetPane();
    QWidget* viewport = pane ? pane->Viewport() : nullptr;
    if (!viewport) {
        View::wheelEvent(event);
        return;
    }
    const QPointF at = viewport->mapFromGlobal(event->globalPosition());
    QWheelEvent forwarded(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                          event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                          event->source());
    QCoreApplication::sendEvent(viewport, &forwarded);
    event->accept();
}

bool CChartView::OnUpdateCommand(CommandUpdate& update)
{
    if (update.Id() != Cmd::ID_FILE_PRINT_PREVIEW) return View::OnUpdateCommand(update);
    update.MarkHandled();
    update.Enable(false);
    return true;
}
