// SPDX-License-Identifier: GPL-3.0-or-later

// Bitmap 158: the left part of the toolbar as the user sees it, with the Start Folder Scan
// button framed, so that New User Tips can point at the button it talks about.
#include <QPainter>

#include "resources/CommandIds.h"
#include "resources/ProgramBitmaps.h"
#include "resources/ResourceIds.h"
#include "resources/ToolbarImages.h"
#include "resources/ToolbarResource.h"

namespace {

constexpr QSize kSize(251, 39);
constexpr int kButton = 23;      // a button: the 16 x 15 image with its padding
constexpr int kButtonHigh = 22;
constexpr int kGap = 8;          // a separator
constexpr int kTop = 8;
const QColor kFace(0xd4, 0xd0, 0xc8);
const QColor kFrame(0xd0, 0x10, 0x10);

// The toolbar's buttons from New to Exclude from Chart.
constexpr size_t kShownEntries = 13;

void DrawSeparator(QPainter& p, int x)
{
    p.setPen(kFace.darker(130));
    p.drawLine(x + 3, kTop + 1, x + 3, kTop + kButtonHigh - 2);
    p.setPen(Qt::white);
    p.drawLine(x + 4, kTop + 1, x + 4, kTop + kButtonHigh - 2);
}

void DrawButton(QPainter& p, int x, int id)
{
    const QPixmap image = ToolbarImages::Draw(id);
    p.drawPixmap(x + (kButton - image.width()) / 2, kTop + (kButtonHigh - image.height()) / 2, image);
    if (id != Cmd::ID_START_FOLDER_SCAN) return;
    p.setPen(QPen(kFrame, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x - 2, kTop - 3, kButton + 4, kButtonHigh + 6));
}

}  // namespace

QPixmap ProgramBitmaps::DrawTipsToolbar()
{
    QPixmap pixmap(kSize);
    pixmap.fill(kFace);
    QPainter p(&pixmap);
    p.setPen(Qt::white);
    p.drawLine(0, 0, kSize.width() - 1, 0);
    p.setPen(kFace.darker(130));
    p.drawLine(0, kSize.height() - 1, kSize.width() - 1, kSize.height() - 1);
    int x = 6;
    for (int id : ToolbarResource::Load(Res::IDR_MAINFRAME).first(kShownEntries)) {
        if (id == ToolbarResource::ID_SEPARATOR) {
            DrawSeparator(p, x);
            x += kGap;
        } else {
            DrawButton(p, x, id);
            x += kButton;
        }
    }
    return pixmap;
}
