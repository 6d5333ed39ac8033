// SPDX-License-Identifier: GPL-3.0-or-later

// Bitmap 102, the splash picture: the program's name and version over a picture of what it
// shows, a folder tree with its size bars. Flat colours only, as a 16-colour picture would be.
#include <QFont>
#include <QPainter>

#include "platform/ProgramVersion.h"
#include "resources/FolderIcons.h"
#include "resources/Palette.h"
#include "resources/ProgramBitmaps.h"
#include "resources/ProgramIcon.h"

namespace {

// The layout below uses fixed pixel positions chosen for this size, so changing it means
// revisiting the rectangles in each part.
constexpr QSize kSize(520, 317);
const QColor kNight(0x10, 0x24, 0x4a);
const QColor kPanel(0xf4, 0xf4, 0xf0);
const QColor kInk(0x20, 0x20, 0x20);
const QColor kLight(0xc8, 0xd8, 0xf0);

// Sizes are in pixels, not points, so the text keeps its proportion to the fixed rectangles
// whatever the screen's resolution setting.
QFont SplashFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void DrawTitle(QPainter& p)
{
    // The icon ends at x = 28 + 96 = 124 and y = 122, clear of the title at x = 140 and the panel
    // at y = 140.
    p.drawPixmap(28, 26, ProgramIcon::Draw(96));
    p.setPen(Qt::white);
    p.setFont(SplashFont(54, true));
    p.drawText(QRect(140, 30, 360, 64), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kestova"));
    p.setPen(kLight);
    p.setFont(SplashFont(17, false));
    p.drawText(QRect(142, 94, 360, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Where has the space on your drive gone?"));
}

// A few rows as the main window draws them: indented folders, green file bytes, yellow overhead,
// one folder still being scanned (hatched).
void DrawRows(QPainter& p)
{
    const QRect panel(28, 140, 464, 128);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPanel);
    p.drawRect(panel);
    struct Row { int indent; const char* name; int green; int yellow; bool running; };
    const Row rows[] = {{0, "/", 250, 40, false},       {1, "home", 190, 26, false},
                        {2, "Music", 120, 12, false},   {2, "Pictures", 80, 20, false},
                        {2, "Projects", 54, 30, true},  {1, "usr", 60, 8, false}};
    const QPixmap folder = LoadProgramIcon(IDI_CLOSED_FOLDER).pixmap(16, 16);
    p.setFont(SplashFont(12, false));
    // Six rows of 20 pixels run from y = 146 to 266, just inside the panel's lower edge at 268. A
    // seventh row would need a taller panel.
    int y = panel.top() + 6;
    for (const Row& row : rows) {
        // Each level of indent moves the icon and name 16 pixels right: "Music" at level 2 has its
        // icon at x = 68 and its name at 88.
        const int x = panel.left() + 8 + row.indent * 16;
        p.drawPixmap(x, y + 1, folder);
        p.setPen(kInk);
        p.drawText(QRect(x + 20, y, 120, 18), Qt::AlignLeft | Qt::AlignVCenter, row.name);
        // Bars share one left edge, x = 198, whatever the indent, so their lengths can be
        // compared. The longest, 250 + 40, ends at 488, inside the panel's right edge at 492.
        const int bar = panel.left() + 170;
        p.setPen(QPen(kInk, 1));
        p.setBrush(row.running ? QBrush(kBarGreen, Qt::BDiagPattern) : QBrush(kBarGreen));
        p.drawRect(bar, y + 3, row.green, 12);
        p.setBrush(row.running ? QBrush(kBarYellow, Qt::BDiagPattern) : QBrush(kBarYellow));
        // Starts on the column of the green bar's right outline, so the two parts share one
        // dividing line.
        p.drawRect(bar + row.green, y + 3, row.yellow, 12);
        y += 20;
    }
}

void DrawFooter(QPainter& p)
{
    p.setFont(SplashFont(13, false));
    p.setPen(kLight);
    p.drawText(QRect(28, 278, 300, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Disk usage analyser"));
    p.setPen(Qt::white);
    // The box ends at x = 492, in line with the panel's right edge. KESTOVA_VERSION must be a
    // string literal, because it is joined to "Version " at compile time.
    p.drawText(QRect(192, 278, 300, 24), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Version " KESTOVA_VERSION));
}

}  // namespace

QPixmap ProgramBitmaps::DrawSplash()
{
    QPixmap pixmap(kSize);
    pixmap.fill(kNight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(kLight, 2));
    // Inset by one pixel so that the two-pixel frame is not cut off at the picture's edge.
    p.drawRect(QRect(1, 1, kSize.width() - 3, kSize.height() - 3));
    // The painter's state carries over from one part to the next, so each part sets the pens and
    // fonts it uses.
    DrawTitle(p);
    DrawRows(p);
    DrawFooter(p);
    return pixmap;
}
