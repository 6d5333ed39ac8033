// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Toolbars as data: the commands of the buttons from left to right, ID_SEPARATOR for a gap.
// Each button's tooltip is its command's tooltip string; its image is drawn by ToolbarImages.

#include <QSize>
#include <span>

namespace ToolbarResource {

inline constexpr int ID_SEPARATOR = 0;
// The size of a button's image.
inline constexpr QSize kButtonImage{16, 15};

// The buttons of the toolbar with that resource number; empty for a number the program lacks.
std::span<const int> Load(int id);

}  // namespace ToolbarResource
