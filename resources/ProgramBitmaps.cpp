// SPDX-License-Identifier: GPL-3.0-or-later

#include "resources/ProgramBitmaps.h"

#include "resources/ResourceIds.h"

// Hands each number to the function that paints its picture; nothing is cached between calls.
QPixmap ProgramBitmaps::Load(int id)
{
    switch (id) {
    case Res::IDB_SPLASH: return DrawSplash();
    case Res::IDB_TIPS_TOOLBAR: return DrawTipsToolbar();
    default: return QPixmap();
    }
}
