// SPDX-License-Identifier: GPL-3.0-or-later

#include "resources/FolderIcons.h"

#include "resources/Palette.h"
#include "resources/ProgramIcon.h"
#include "resources/ResourceIds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Drawn on a 16-unit grid; the painter scales it to the pixmap's size.
constexpr qreal kGrid = 16.0;
const QColor kHighlight(0xfc, 0xe7, 0xa0);

void DrawClosedFolder(QPainter& p)
{
    QPainterPath tab;
    tab.moveTo(1.5, 4.5);
    tab.lineTo(1.5, 2.5);
    tab.lineTo(6.0, 2.5);
    tab.lineTo(7.5, 4.5);
    p.setBrush(kFolderBack);
    p.drawPath(tab);
    p.setBrush(kFolderFront);
    p.drawRect(QRectF(1.5, 4.5, 13.0, 9.0));
    p.setPen(QPen(kHighlight, 1.0));
    p.drawLine(QPointF(2.5, 5.5), QPointF(13.5, 5.5));
}

void DrawOpenFolder(QPainter& p)
{
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 2.5);
    back.lineTo(6.0, 2.5);
    back.lineTo(7.5, 4.5);
    back.lineTo(13.5, 4.5);
    back.lineTo(13.5, 7.0);
    p.setBrush(kFolderBack);
    p.drawPath(back);
    // The front flap leans forward, so the open folder reads apart from the closed one at a glance.
    QPainterPath front;
    front.moveTo(1.5, 13.5);
    front.lineTo(4.0, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(13.0, 13.5);
    front.closeSubpath();
    p.setBrush(kFolderFront);
    p.drawPath(front);
}

QPixmap DrawFolder(int size, bool open)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    p.scale(size / kGrid, size / kGrid);
    p.setPen(QPen(kFolderEdge, 1.0));
    if (open)
        DrawOpenFolder(p);
    else
        DrawClosedFolder(p);
    return pixmap;
}

QIcon MakeFolderIcon(bool open)
{
    // The same image whether or not its row is selected: no tinted selected mode.
    QIcon icon;
    for (int size : {16, 32}) {
        const QPixmap pixmap = DrawFolder(size, open);
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
    }
    return icon;
}

QIcon MakeProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(ProgramIcon::Draw(size));
    return icon;
}

}  // namespace

QIcon LoadProgramIcon(int id)
{
    switch (id) {
    // Not cached in statics: pixmaps must not outlive the application object.
    case IDI_CLOSED_FOLDER:
        return MakeFolderIcon(false);
    case IDI_OPEN_FOLDER:
        return MakeFolderIcon(true);
    case Res::IDI_PROGRAM:
        return MakeProgramIcon();
    default:
        return QIcon();
    }
}

QIcon MarkedFolderIcon(const QIcon& base)
{
    QIcon marked;
    for (const int size : {16, 32}) {
        QPixmap pixmap = base.pixmap(size, size);
        if (pixmap.isNull()) continue;
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / kGrid, size / kGrid);
        p.setPen(QPen(Qt::white, 0.8));
        p.setBrush(QColor(0xd0, 0x20, 0x20));
        p.drawEllipse(QRectF(8.6, 8.6, 7.0, 7.0));
        p.setPen(QPen(Qt::white, 1.4));
        p.drawLine(QPointF(10.2, 12.1), QPointF(14.0, 12.1));
        p.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}
