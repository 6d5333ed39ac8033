// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The colours the program's drawn pictures share: the chart bars of the icon, splash and toolbar,
// and the folder of the tree's icons and the toolbar.

#include <QColor>

inline const QColor kBarGreen(0x1e, 0x9e, 0x32);
inline const QColor kBarYellow(0xf0, 0xc8, 0x18);
inline const QColor kBarBlue(0x20, 0x50, 0xd0);
inline const QColor kFolderBack(0xd9, 0xa8, 0x2e);
inline const QColor kFolderFront(0xf5, 0xcd, 0x55);
inline const QColor kFolderEdge(0x7a, 0x5c, 0x10);
