// SPDX-License-Identifier: GPL-3.0-or-later

#include "resources/ToolbarImages.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "resources/CommandIds.h"
#include "resources/Palette.h"
#include "resources/ToolbarResource.h"

namespace {

// Lines and letters: near-black on a light toolbar; on a dark one (a dark desktop theme) the
// palette's own button text, where near-black would vanish into the button.
QColor Ink()
{
    // The palette is read each time something is drawn. Images made earlier keep their old ink
    // after a theme change until they are drawn again.
    const QPalette palette = QGuiApplication::palette();
    if (palette.color(QPalette::Button).lightness() < 128)
        return palette.color(QPalette::ButtonText);
    return QColor(0x20, 0x20, 0x20);
}
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kRed(0xd0, 0x28, 0x20);

using Drawing = void (*)(QPainter&);

// A horizontal chart bar, outlined so it stays visible on any toolbar colour.
void Bar(QPainter& p, qreal x, qreal y, qreal w, qreal h, const QColor& fill)
{
    // The inset of half a unit puts the one-unit outline on the centres of the edge pixels, so the
    // bar covers exactly w by h pixels. With x = 1 and w = 14 the outline runs from 1.5 to 14.5
    // and fills columns 1 to 14.
    p.setPen(QPen(Ink(), 1.0));
    p.setBrush(fill);
    p.drawRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
}

void Letters(QPainter& p, const QRectF& box, const QString& text, int pixelSize, const QColor& c)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // The size counts in drawing units, since the painter is already scaled: 13 becomes 26 pixels
    // in the double-size image.
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, text);
}

// The arrow of the sort buttons, pointing down the branch.
void SortArrow(QPainter& p)
{
    p.setPen(QPen(Ink(), 1.0));
    p.drawLine(QPointF(2.5, 1.5), QPointF(2.5, 12.0));
    QPainterPath head;
    head.moveTo(0.0, 10.0);
    head.lineTo(5.0, 10.0);
    head.lineTo(2.5, 14.0);
    head.closeSubpath();
    p.setBrush(Ink());
    // The head is filled without an outline so that its tip stays at y = 14. The painter is left
    // without a pen, so whatever is drawn after the arrow must set its own.
    p.setPen(Qt::NoPen);
    p.drawPath(head);
}

void Folder(QPainter& p, qreal x, qreal y, qreal w, qreal h)
{
    p.setPen(QPen(kFolderEdge, 1.0));
    p.setBrush(kFolderBack);
    p.drawRect(QRectF(x + 0.5, y + 0.5, w * 0.45, 2.0));
    p.setBrush(kFolderFront);
    p.drawRect(QRectF(x + 0.5, y + 2.5, w - 1, h - 3));
}

void DrawNew(QPainter& p)
{
    QPainterPath page;
    page.moveTo(3.5, 0.5);
    page.lineTo(9.5, 0.5);
    page.lineTo(12.5, 3.5);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(Ink(), 1.0));
    p.setBrush(kPaper);
    p.drawPath(page);
    // The folded corner. A polyline is not filled, so it adds just the two inner edges of the fold
    // to the page already painted.
    p.drawPolyline(QPolygonF({QPointF(9.5, 0.5), QPointF(9.5, 3.5), QPointF(12.5, 3.5)}));
}

void DrawPrint(QPainter& p)
{
    p.setPen(QPen(Ink(), 1.0));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 0.5, 7, 5));
    p.setBrush(QColor(0xb8, 0xb8, 0xb8));
    p.drawRect(QRectF(1.5, 5.5, 13, 6));
    p.setBrush(kPaper);
    // The lower sheet is painted after the grey body and overlaps it from y = 9.5 to 11.5, so the
    // paper seems to come out of the front.
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
    p.setPen(kBarGreen);
    p.drawPoint(QPointF(12.5, 7.5));
}

void DrawStartScan(QPainter& p)
{
    Folder(p, 0, 3, 11, 10);
    p.setPen(QPen(Ink(), 1.6));
    // The lens is slightly transparent, so the folder behind it still shows through.
    p.setBrush(QColor(0xd8, 0xee, 0xff, 220));
    p.drawEllipse(QPointF(10.0, 5.5), 3.6, 3.6);
    p.setPen(QPen(Ink(), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.6, 8.2), QPointF(15.0, 11.0));
}

void DrawStopScan(QPainter& p)
{
    Folder(p, 0, 3, 11, 10);
    p.setPen(QPen(kRed.darker(130), 1.0));
    p.setBrush(kRed);
    // The stop square overlaps the folder's right side and must be painted after it.
    p.drawRect(QRectF(7.5, 4.5, 7.0, 7.0));
}

// A page with three bars, the top one longest: the largest files.
void DrawLargestFiles(QPainter& p)
{
    p.setPen(QPen(Ink(), 1.0));
    p.setBrush(kPaper);
    p.drawRect(QRectF(0.5, 0.5, 15, 14));
    Bar(p, 2, 2, 12, 4, kRed);
    Bar(p, 2, 6, 8, 4, kBarGreen);
    Bar(p, 2, 10, 5, 4, kBarGreen);
}

void DrawFileSizes(QPainter& p)
{
    Bar(p, 1, 2, 14, 5, kBarGreen);
    Bar(p, 1, 8, 9, 5, kBarGreen);
}

// Each yellow bar starts on the last column of the green one, so the two share an outline instead
// of showing a double line: green from 1 with width 9 ends in column 9, where yellow begins.
void DrawClusterOverhead(QPainter& p)
{
    Bar(p, 1, 2, 9, 5, kBarGreen);
    Bar(p, 9, 2, 6, 5, kBarYellow);
    Bar(p, 1, 8, 6, 5, kBarGreen);
    Bar(p, 6, 8, 4, 5, kBarYellow);
}

void DrawFileCount(QPainter& p)
{
    Bar(p, 1, 1, 14, 4, kBarBlue);
    Bar(p, 1, 5, 10, 4, kBarBlue);
    Bar(p, 1, 9, 6, 4, kBarBlue);
}

// Used for the Show Latest File Date button; the Days Old sort button has its own drawing with a
// clock. The lengths 8, 14 and 11 are deliberately out of order, unlike the falling bars of the
// sort buttons.
void DrawDaysOld(QPainter& p)
{
    Bar(p, 1, 1, 8, 4, kRed);
    Bar(p, 1, 5, 14, 4, kRed);
    Bar(p, 1, 9, 11, 4, kRed);
}

// Growth to the right of a zero line, shrinkage to its left.
void DrawGrowth(QPainter& p)
{
    // Bars for growth start at column 8, where the zero line runs; the one for shrinkage covers
    // columns 3 to 7 and stops just short of it.
    Bar(p, 8, 1, 7, 4, kRed);
    Bar(p, 3, 5, 5, 4, kBarGreen);
    Bar(p, 8, 9, 5, 4, kRed);
    p.setPen(QPen(Ink(), 1.0));
    // Painted last so that the zero line stays unbroken over the outlines of the bars.
    p.drawLine(QPointF(8.5, 0.0), QPointF(8.5, 15.0));
}

void DrawIncludeInChart(QPainter& p)
{
    Bar(p, 0, 9, 10, 5, kBarGreen);
    p.setPen(QPen(kBarGreen.darker(130), 2.4));
    // The two strokes of the plus are both 8 units long and cross at (11.5, 5).
    p.drawLine(QPointF(11.5, 1.0), QPointF(11.5, 9.0));
    p.drawLine(QPointF(7.5, 5.0), QPointF(15.5, 5.0));
}

void DrawExcludeFromChart(QPainter& p)
{
    p.setPen(QPen(Ink(), 1.0));
    p.setBrush(QBrush(kBarGreen, Qt::BDiagPattern));
    // The same rectangle that Bar gives the Include button, drawn directly because Bar takes a
    // plain colour and this one is hatched. The minus below repeats the horizontal stroke of that
    // button's plus, so the two images match in position.
    p.drawRect(QRectF(0.5, 9.5, 9, 4));
    p.setPen(QPen(kRed, 2.4));
    p.drawLine(QPointF(7.5, 5.0), QPointF(15.5, 5.0));
}

void DrawUseBytes(QPainter& p)
{
    Letters(p, QRectF(0, 0, 16, 15), QStringLiteral("B"), 13, Ink());
}
void DrawUseKBytes(QPainter& p)
{
    Letters(p, QRectF(0, 0, 16, 15), QStringLiteral("K"), 13, Ink());
}
void DrawUseMBytes(QPainter& p)
{
    Letters(p, QRectF(0, 0, 16, 15), QStringLiteral("M"), 13, Ink());
}

void DrawSortName(QPainter& p)
{
    SortArrow(p);
    // The boxes of the two letters overlap, but the text is centred in each, at y = 3.5 for A and
    // 10.5 for Z, which keeps the letters apart beside the arrow.
    Letters(p, QRectF(5, -1, 11, 9), QStringLiteral("A"), 8, Ink());
    Letters(p, QRectF(5, 6, 11, 9), QStringLiteral("Z"), 8, Ink());
}

void DrawSortFileSize(QPainter& p)
{
    SortArrow(p);
    Bar(p, 6, 1, 10, 4, kBarGreen);
    Bar(p, 6, 5, 7, 4, kBarGreen);
    Bar(p, 6, 9, 4, 4, kBarGreen);
}

// Green and yellow overlap by one column in each row, so the rows are 10, 7 and 4 columns long in
// all, the same as in the File Size button.
void DrawSortTotalSize(QPainter& p)
{
    SortArrow(p);
    Bar(p, 6, 1, 7, 4, kBarGreen);
    Bar(p, 12, 1, 4, 4, kBarYellow);
    Bar(p, 6, 5, 5, 4, kBarGreen);
    Bar(p, 10, 5, 3, 4, kBarYellow);
    Bar(p, 6, 9, 3, 4, kBarGreen);
    Bar(p, 8, 9, 2, 4, kBarYellow);
}

void DrawSortFileCount(QPainter& p)
{
    SortArrow(p);
    Bar(p, 6, 1, 10, 4, kBarBlue);
    Bar(p, 6, 5, 7, 4, kBarBlue);
    Bar(p, 6, 9, 4, 4, kBarBlue);
}

void DrawSortDaysOld(QPainter& p)
{
    SortArrow(p);
    // Needed after SortArrow, which leaves the painter without a pen; the clock's rim would not be
    // drawn otherwise.
    p.setPen(QPen(Ink(), 1.0));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(11.0, 7.5), 4.5, 4.5);
    p.setPen(QPen(kRed, 1.4));
    // The two hands start at the centre of the clock face, so moving the face means moving both.
    p.drawLine(QPointF(11.0, 7.5), QPointF(11.0, 4.2));
    p.drawLine(QPointF(11.0, 7.5), QPointF(13.4, 8.8));
}

void DrawAbout(QPainter& p)
{
    p.setPen(QPen(kBarBlue.darker(140), 1.0));
    p.setBrush(kBarBlue);
    p.drawEllipse(QRectF(1.0, 0.0, 14.0, 14.0));
    Letters(p, QRectF(1, 0, 14, 14), QStringLiteral("?"), 12, kPaper);
}

// Picks the drawing for a command, or null for one without an image. Each button of the main
// toolbar has a case here; a new button needs one too, or it gets a null image and icon.
Drawing DrawingFor(int id)
{
    switch (id) {
    case Cmd::ID_FILE_NEW: return DrawNew;
    case Cmd::ID_FILE_PRINT: return DrawPrint;
    case Cmd::ID_START_FOLDER_SCAN: return DrawStartScan;
    case Cmd::ID_STOP_SCAN: return DrawStopScan;
    case Cmd::ID_VIEW_LARGEST_FILES: return DrawLargestFiles;
    case Cmd::ID_SHOW_FILE_SIZES: return DrawFileSizes;
    case Cmd::ID_SHOW_CLUSTER_OVERHEAD: return DrawClusterOverhead;
    case Cmd::ID_SHOW_FILE_COUNT: return DrawFileCount;
    case Cmd::ID_SHOW_LATEST_FILE_DATE: return DrawDaysOld;
    case Cmd::ID_SHOW_GROWTH: return DrawGrowth;
    case Cmd::ID_INCLUDE_IN_CHART: return DrawIncludeInChart;
    case Cmd::ID_EXCLUDE_FROM_CHART: return DrawExcludeFromChart;
    case Cmd::ID_USE_BYTES: return DrawUseBytes;
    case Cmd::ID_USE_KBYTES: return DrawUseKBytes;
    case Cmd::ID_USE_MBYTES: return DrawUseMBytes;
    case Cmd::ID_SORT_NAME: return DrawSortName;
    case Cmd::ID_SORT_FILE_SIZE: return DrawSortFileSize;
    case Cmd::ID_SORT_TOTAL_SIZE: return DrawSortTotalSize;
    case Cmd::ID_SORT_FILE_COUNT: return DrawSortFileCount;
    case Cmd::ID_SORT_DAYS_OLD: return DrawSortDaysOld;
    case Cmd::ID_APP_ABOUT: return DrawAbout;
    default: return nullptr;
    }
}

}  // namespace

// Paints on a transparent image of the standard button size times scale. The drawings work in
// unscaled units, so the same function serves each scale. A command without a drawing gives a null
// pixmap.
QPixmap ToolbarImages::Draw(int commandId, int scale)
{
    const Drawing drawing = DrawingFor(commandId);
    if (!drawing) return QPixmap();
    QPixmap pixmap(ToolbarResource::kButtonImage * scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // At scale 1 the shapes sit on whole pixels and stay sharp without smoothing; the larger image
    // has room for smooth curves and slanted lines.
    p.setRenderHint(QPainter::Antialiasing, scale > 1);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Must come before the drawing, which would otherwise fill just the upper left quarter of a
    // double-size image.
    p.scale(scale, scale);
    drawing(p);
    return pixmap;
}

// Puts the single and double size into one icon, so that Qt can choose the better fit for the size
// it has to show.
QIcon ToolbarImages::Load(int commandId)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        const QPixmap pixmap = Draw(commandId, scale);
        // An unknown command fails at the first scale, so the result is a null icon and not a
        // partly filled one.
        if (pixmap.isNull()) return QIcon();
        icon.addPixmap(pixmap, QIcon::Normal);
    }
    return icon;
}
