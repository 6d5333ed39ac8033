// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's folder icons, drawn when first asked for: 16 x 16 with a transparent background
// (and a 32 x 32 version of the same drawing for screens with twice the pixel density).
//
// Threading: QIcon and QPixmap belong to the user-interface thread.

#include <QIcon>

inline constexpr int IDI_CLOSED_FOLDER = 137;
inline constexpr int IDI_OPEN_FOLDER = 138;

// The icon with that resource number, or a null icon for a number the program does not carry.
QIcon LoadProgramIcon(int id);

// `base` with a mark in its lower right corner (a red disc crossed by a white bar, as file
// managers mark folders that cannot be opened): folders a scan could not see into.
QIcon MarkedFolderIcon(const QIcon& base);
