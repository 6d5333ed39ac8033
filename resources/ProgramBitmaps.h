// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's bitmaps, drawn for it with QPainter when asked for: the splash picture (102,
// 520 x 317) and the picture of part of the toolbar in New User Tips (158, 251 x 39).
//
// Threading: user-interface thread; pixmaps are drawn on each call and never kept in statics.

#include <QPixmap>

namespace ProgramBitmaps {

// The bitmap with that resource number, or a null pixmap for a number the program lacks.
QPixmap Load(int id);

QPixmap DrawSplash();
QPixmap DrawTipsToolbar();

}  // namespace ProgramBitmaps
