// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Icon 128, the program's own icon: a folder with a size chart on it. Drawn on a 32-unit grid
// and scaled, so one drawing serves the window, the About box and the installed icon files.

#include <QPixmap>

namespace ProgramIcon {

QPixmap Draw(int size);

}  // namespace ProgramIcon
