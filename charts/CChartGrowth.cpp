// SPDX-License-Identifier: GPL-3.0-or-later

#include "charts/CChartGrowth.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdlib>

#include "charts/BarLength.h"
#include "charts/ColorRef.h"
#include "document/ChartDocument.h"
#include "document/ViewHints.h"
#include "engine/StatisticsDocument.h"
#include "engine/ValueFormat.h"
#include "history/SnapshotStore.h"
#include "platform/ui/View.h"

namespace {

// Packed as 0x00BBGGRR, red in the lowest byte; ColorFromColorRef turns these into a QColor when a
// bar is drawn.
constexpr uint32_t kGrowthColor = 0x000000FF;  // red
constexpr uint32_t kShrinkColor = 0x00008000;  // green

// Paths arrive as bytes in the local encoding. The length is passed along, so the conversion does
// not depend on a terminating zero.
QString Decoded(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// "2026-12-15 10:32", in local time as the user reads a clock.
QString SnapshotClock(int64_t timeMs)
{
    return QString::fromStdString(LocalTimeText(timeMs, "%Y-%m-%d %H:%M"));
}

}  // namespace

CChartGrowth::CChartGrowth(QWidget* parent) : CChartView(parent) {}

// Here a series stands for a direction, not for a part of the size: DrawGrowthRow asks for 0 when
// the row grew and for 1 when it shrank.
uint32_t CChartGrowth::GetSeriesColor(int series) const
{
    return series == 0 ? kGrowthColor : kShrinkColor;
}

// Asks the document's chart view through a cross-cast. Without a document, without a chart view,
// or with one that is no ChartUnitTarget, the unit falls back to 1024.
uint32_t CChartGrowth::SizeUnit() const
{
    const ChartDocument* doc = GetDoc();
    const auto* size = doc ? dynamic_cast<const ChartUnitTarget*>(doc->GetChartView()) : nullptr;
    return size ? size->ChartUnit() : 1024;
}

// Used for both the present and the baseline totals, so the difference compares like with like.
// The qualified calls go past virtual dispatch to CChartView's own values.
CInt64 CChartGrowth::SizeValue(const FolderTotals& totals) const
{
    // What the size chart draws for the same totals.
    return CChartView::GetSeriesValue(totals, 0) + CChartView::GetSeriesValue(totals, 1);
}

void CChartGrowth::OnUpdate(View* sender, int hint, QObject* hintObject)
{
    // The largest change does not depend on row order, so a reorder keeps the scale; every other
    // hint forces a new pass. The remembered places are left alone here because PlaceOf checks
    // them itself.
    if (hint != HINT_ROWS_REORDERED) m_growthValid = false;
    CChartView::OnUpdate(sender, hint, hintObject);
}

// Finds the row's baseline and folder index, by record address when the row has been met before.
// The reference points into m_places and ends with the next clear, so a caller must finish with it
// before asking for another row.
const CChartGrowth::Place& CChartGrowth::PlaceOf(const RowSource& rows, size_t index,
                                                 const FolderStats* stats)
{
    // The const is cast away because BaselineForRow, called below, may start a load in the
    // document.
    ChartDocument* doc = const_cast<ChartDocument*>(GetDoc());
    const uint64_t generation = doc->Statistics().LayoutGeneration();
    const uint64_t epoch = doc->BaselineEpoch();
    if (generation != m_growthGeneration || epoch != m_placesEpoch) {
        // Records may have been replaced (their addresses no longer say which folder they are)
        // or a baseline has come or gone.
        m_places.clear();
        m_growthGeneration = generation;
        m_placesEpoch = epoch;
    }
    auto place = m_places.find(stats);
    if (place != m_places.end()) return place->second;
    const std::string path = rows.RowPath(index);
    Place found{doc->BaselineForRow(path), kNoParent};
    // Without a baseline the index stays kNoParent, so callers must test the baseline first; only
    // then does kNoParent mean that the folder is new.
    if (found.baseline) found.index = found.baseline->Index().Find(doc->BaselinePath(path));
    // Asking may have started a load; what it brings moves the epoch on.
    if (doc->BaselineEpoch() != m_placesEpoch) {
        // Places found under the older epoch are dropped before the new one goes in; clearing
        // after the insert would lose the entry about to be returned.
        m_places.clear();
        m_placesEpoch = doc->BaselineEpoch();
    }
    return m_places.emplace(stats, std::move(found)).first->second;
}

// Works out one row for the scale pass, the painting and the tooltip alike. Each early return
// leaves shown false, and that is the flag callers test before they use the baseline or the sizes.
CChartGrowth::GrowthRow CChartGrowth::GetGrowthRow(const RowSource& rows, size_t index)
{
    GrowthRow row;
    const FolderStats* stats = rows.RowStats(index);
    // A snapshot keeps folders, not files (history/SnapshotTree.h): what a file row's file was
    // then is not known, and "new" would be a guess. Such a row shows nothing.
    if (!GetDoc() || !stats || rows.IsFileRow(index)) return row;
    row.excluded = rows.IsRowExcluded(index);
    const Place& place = PlaceOf(rows, index, stats);
    if (!place.baseline) return row;
    row.baseline = place.baseline;
    const bool expanded = rows.IsRowExpanded(index);
    // An expanded row stands for its own files only, a collapsed one for the whole subtree, and
    // the baseline side below makes the same choice. If a folder's own files went from 8 to 10 MB
    // while a subfolder grew by 50 MB, the expanded row shows 2 MB and the collapsed one 52 MB.
    row.now = SizeValue(expanded ? stats->own.Snapshot() : stats->total.Snapshot());
    row.complete = stats->IsDone();
    row.shown = true;
    // With nothing to subtract, the whole present size counts as change. A new folder therefore
    // takes part in the scale and gets a growth bar, although its label only says "new".
    if (place.index == kNoParent) {
        row.isNew = true;
        row.change = row.now.Signed();
        return row;
    }
    const Baseline& baseline = *row.baseline;
    row.before = SizeValue(expanded ? baseline.Own(place.index)
                                    : baseline.Tree().folders[place.index].total);
    row.change = row.now.Signed() - row.before.Signed();
    return row;
}

std::string CChartGrowth::FormatChange(const GrowthRow& row) const
{
    if (!row.shown) return {};
    if (row.isNew) return "new";
    // From a saturated size the change cannot be told; to one it is at least the number.
    if (row.before.IsSaturated()) return "?";
    std::string suffix;
    GetUnitSuffix(SizeUnit(), suffix);
    // The negation is done on unsigned values, where it is defined even for the lowest int64_t:
    // -2048 becomes 2048, and the sign is put back in front of the text at the end.
    const uint64_t magnitude =
        row.change < 0 ? 0 - static_cast<uint64_t>(row.change) : static_cast<uint64_t>(row.change);
    // The leading :: picks the free function; the plain name would find the class's member of the
    // same name, which the tooltip uses.
    const std::string number =
        ::FormatValue(CInt64::FromBits(magnitude), SizeUnit(), row.complete, suffix);
    if (number.starts_with("0") && (number.size() == 1 || number[1] == ' ' || number[1] == '.'))
        return number;  // no sign on a change that rounds to nothing
    const std::string atLeast = row.now.IsSaturated() ? "+" : "";
    return (row.change < 0 ? "-" : "+") + number + atLeast;
}

// Walks all listed rows, not just the visible ones, so bars keep their length while scrolling. The
// walk also fills m_places, which spares the painting that follows most of the name lookups.
int64_t CChartGrowth::ComputeGrowthScale(const RowSource& rows)
{
    const ChartDocument* doc = GetDoc();
    // The generation and epoch compared here are recorded by PlaceOf, not by this method.
    if (m_growthValid && doc && doc->Statistics().LayoutGeneration() == m_growthGeneration &&
        doc->BaselineEpoch() == m_placesEpoch)
        return m_growthScale;
    int64_t largest = 0;
    std::string widest;
    const size_t count = rows.ListedRowCount();
    for (size_t index = 0; index < count; ++index) {
        const GrowthRow row = GetGrowthRow(rows, index);
        if (!row.shown) continue;
        const int64_t magnitude = std::llabs(row.change);
        // An excluded row gets a mark instead of a bar, so its change must not shorten the bars of
        // the others. If no row counts, the scale stays 0 and BarLength gives no bars at all.
        if (!row.excluded && magnitude > largest) largest = magnitude;
    }
    m_growthScale = largest;
    m_growthValid = true;
    return largest;
}

void CChartGrowth::DrawChart(QPainter& painter, const RowSource& rows, const QRect& area,
                             const QRect& clip, size_t first, size_t last, int y0, int h,
                             int insetPercent)
{
    // Must come before any row is drawn: DrawGrowthRow reads the result from m_growthScale.
    const int64_t scale = ComputeGrowthScale(rows);
    // The label column fits the widest change at the largest magnitude, with either sign ("+"
    // is wider than "-" in most fonts).
    GrowthRow widest;
    widest.shown = true;
    widest.complete = true;
    int labelWidth = painter.fontMetrics().horizontalAdvance(QStringLiteral("new"));
    for (const int64_t change : {scale, -scale}) {
        widest.change = change;
        labelWidth = std::max(labelWidth, painter.fontMetrics().horizontalAdvance(
                                              QString::fromStdString(FormatChange(widest))));
    }
    m_growthLabelWidth = labelWidth + 2;
    m_labelWidth = m_growthLabelWidth;
    const int span = area.width() - m_growthLabelWidth - 6;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    // DrawGrowthRow repeats this sum, and the two must agree or bars leave the line. In an area
    // 300 wide at x 0 with a label column of 60, span is 234, the line stands at 60 + 5 + 117 =
    // 182, and the longest shrink bar starts at 65.
    const int zeroX = area.x() + m_growthLabelWidth + 5 + span / 2;
    painter.drawLine(zeroX, area.y(), zeroX, area.y() + area.height() - 1);
    if (h > 0) {
        const int inset = insetPercent * h / 100;
        QRect rowRect(area.x(), y0, area.width(), h);
        const size_t count = rows.ListedRowCount();
        for (size_t index = first; index < count; ++index) {
            // y0 is the top of row first. Rows above the clip are skipped but still move the
            // rectangle on; the first row below it ends the loop.
            if (rowRect.y() >= clip.y() + clip.height()) break;
            if (rowRect.intersects(clip))
                DrawGrowthRow(painter, GetGrowthRow(rows, index), rowRect, inset, span);
            // last is inclusive, so the test follows the drawing.
            if (index == last) break;
            rowRect.translate(0, h);
        }
    }
    painter.restore();
}

void CChartGrowth::DrawGrowthRow(QPainter& painter, const GrowthRow& row, const QRect& rowRect,
                                 int inset, int span)
{
    if (!row.shown) return;
    const QRect labelBox(rowRect.x(), rowRect.y(), m_growthLabelWidth, rowRect.height());
    painter.save();
    // TextDontClip switches off the text's own clipping, so the painter's clip keeps a wide label
    // out of the bars. Intersecting preserves the clip already set.
    painter.setClipRect(labelBox, Qt::IntersectClip);
    painter.drawText(labelBox, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromStdString(FormatChange(row)));
    painter.restore();
    const QRect barRow(rowRect.x(), rowRect.y() + inset, rowRect.width(),
                       rowRect.height() - 2 * inset);
    if (row.excluded) {
        DrawExcludedMark(painter, barRow);
        return;
    }
    const int half = span / 2;
    // Whole percents of half the span: a change of 3,000 at a scale of 12,000 with a half of 117
    // gives 25 % and 29 pixels. A change under one percent gets a label but no bar.
    const int length = BarLength(CInt64::FromBits(static_cast<uint64_t>(std::llabs(row.change))),
                                 CInt64::FromBits(static_cast<uint64_t>(m_growthScale)), half);
    const int top = barRow.y() + 1;
    const int bottom = barRow.y() + barRow.height() - 1;
    if (length <= 0 || bottom <= top) return;
    const int zeroX = rowRect.x() + m_growthLabelWidth + 5 + half;
    const bool growth = row.change > 0;
    const QColor color = ColorFromColorRef(GetSeriesColor(growth ? 0 : 1));
    // Hatched while the folder's scan still runs, solid once the figure is final.
    painter.setBrush(QBrush(color, row.complete ? Qt::SolidPattern : Qt::BDiagPattern));
    const int left = growth ? zeroX : zeroX - length;
    // A one-pixel outline adds a pixel to each dimension, hence the subtracted ones: a length of
    // 29 covers 29 pixels, from the zero line rightwards or ending just left of it.
    painter.drawRect(QRect(left, top, length - 1, bottom - top - 1));
}

int CChartGrowth::OnGrowthToolHitTest(QPoint point, QString& text, QRect& rect)
{
    TreeRowPane* pane = GetPane();
    if (!pane) return -1;
    // The point is in this widget's coordinates, the rows in the pane viewport's. If the viewport
    // starts 24 pixels lower, y 100 here is y 76 there; the row's rectangle is shifted back by the
    // same amount below.
    const size_t index =
        pane->RowAtY(point.y() - mapFromGlobal(pane->Viewport()->mapToGlobal(QPoint(0, 0))).y());
    const RowSource& rows = pane->Rows();
    const GrowthRow row = index == RowSource::kNoRow ? GrowthRow{} : GetGrowthRow(rows, index);
    const QRect rowRect =
        index == RowSource::kNoRow
            ? QRect()
            : pane->ListedRowRect(index).translated(
                  0, mapFromGlobal(pane->Viewport()->mapToGlobal(QPoint(0, 0))).y());
    if (!row.shown) {
        // Say why nothing is drawn when there is no baseline at all.
        ChartDocument* doc = const_cast<ChartDocument*>(GetDoc());
        // Stays NotScanned when there is no document or no row under the point, which ends in -1
        // and no tooltip.
        ChartDocument::BaselineState state = ChartDocument::BaselineState::NotScanned;
        const bool file = index != RowSource::kNoRow && rows.IsFileRow(index);
        if (doc && index != RowSource::kNoRow) doc->BaselineForRow(rows.RowPath(index), &state);
        if (file && state == ChartDocument::BaselineState::Ready) {
            text = QStringLiteral(
                "A snapshot keeps folders, not files: this file's change is not known");
        } else if (state == ChartDocument::BaselineState::NoSnapshot) {
            text = QStringLiteral("No earlier snapshot of this folder to compare with");
        } else if (state == ChartDocument::BaselineState::Loading) {
            text = QStringLiteral("Loading the snapshot to compare with...");
        } else if (state == ChartDocument::BaselineState::Outside) {
            text = QStringLiteral("Outside the folder of the chosen snapshot");
        } else {
            return -1;
        }
        rect = rowRect.isValid() ? QRect(0, rowRect.y(), width(), rowRect.height()) : this->rect();
        return 1;
    }
    // A shown row has a baseline, so this needs no test.
    const SnapshotInfo& info = row.baseline->Info();
    std::string now, before;
    FormatValue(row.now, now, SizeUnit(), row.complete);
    // The snapshot's size no longer changes, so it is formatted as complete even while the scan
    // runs.
    FormatValue(row.before, before, SizeUnit(), true);
    const std::string path = rows.RowPath(index);
    text = Decoded(path) + QStringLiteral("\nsince ") + SnapshotClock(info.timeMs) +
           QStringLiteral(" (") + Decoded(info.folder) + QStringLiteral(")\nnow ") +
           QString::fromStdString(now) +
           (row.isNew ? QStringLiteral(", new since then")
                      : QStringLiteral(", then ") + QString::fromStdString(before));
    rect = QRect(0, rowRect.y(), width(), rowRect.height());
    return 1;
}

bool CChartGrowth::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return CChartView::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QString text;
    QRect rect;
    // The rectangle tells Qt where the tip may stay up; moving the mouse out of the row hides it.
    if (OnGrowthToolHitTest(help->pos(), text, rect) == 1) {
        QToolTip::showText(help->globalPos(), text, this, rect);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void CChartGrowth::mousePressEvent(QMouseEvent* event)
{
    // The press makes the pane active; toggling rows stays with the size chart.
    View::mousePressEvent(event);
}
