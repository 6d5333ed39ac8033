// SPDX-License-Identifier: GPL-3.0-or-later

#include "resources/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

#include "resources/Palette.h"

namespace {

// Coordinates in the drawing functions run from 0 to 32 whatever the pixel size; Draw scales them,
// so a 96-pixel icon uses a factor of 3.
constexpr qreal kGrid = 32.0;
const QColor kEdge(0x6b, 0x4e, 0x0c);
const QColor kFront(0xf7, 0xd2, 0x5e);
const QColor kInk(0x26, 0x26, 0x26);

// The back, with its tab at the upper left, goes first; the front panel then covers it from y =
// 11.5 down.
void DrawFolder(QPainter& p)
{
    QPainterPath back;
    back.moveTo(1.5, 27.5);
    back.lineTo(1.5, 4.5);
    back.lineTo(11.0, 4.5);
    back.lineTo(14.0, 8.5);
    back.lineTo(30.5, 8.5);
    back.lineTo(30.5, 27.5);
    back.closeSubpath();
    p.setPen(QPen(kEdge, 1.0));
    p.setBrush(kFolderBack);
    p.drawPath(back);
    p.setBrush(kFront);
    p.drawRoundedRect(QRectF(1.5, 11.5, 29.0, 17.0), 1.5, 1.5);
}

void DrawBars(QPainter& p)
{
    // The size chart's colours: file bytes in green, cluster overhead in yellow.
    struct Row { qreal y; qreal green; qreal yellow; QColor colour; };
    const Row rows[] = {
        {14.0, 17.0, 5.0, kBarGreen}, {19.0, 10.0, 4.0, kBarGreen}, {24.0, 6.0, 0.0, kBarBlue}};
    p.setPen(QPen(kInk, 0.8));
    for (const Row& row : rows) {
        p.setBrush(row.colour);
        p.drawRect(QRectF(4.5, row.y, row.green, 3.2));
        // The yellow part starts where the green one ends, 4.5 + 17 = 21.5 in the first row. A
        // zero width is skipped, since its outline would still show as a line.
        if (row.yellow > 0) {
            p.setBrush(kBarYellow);
            p.drawRect(QRectF(4.5 + row.green, row.y, row.yellow, 3.2));
        }
    }
}

}  // namespace

QPixmap ProgramIcon::Draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Small icons are drawn without smoothing, which would blur lines about half a pixel wide.
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    p.scale(size / kGrid, size / kGrid);
    DrawFolder(p);
    DrawBars(p);
    return pixmap;
}
