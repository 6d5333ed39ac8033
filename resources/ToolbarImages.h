// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The toolbar's button images, drawn for this program on a 16 x 15 grid (the size of a button's
// image) at one and two times that size.
//
// Threading: pixmaps belong to the user-interface thread; they are drawn on each call, never
// kept in statics, so none outlives the application object.

#include <QIcon>
#include <QPixmap>

namespace ToolbarImages {

// The image of the button of that command, or a null icon for a command without a button.
QIcon Load(int commandId);
// The same drawing as one pixmap, `scale` times the image size.
QPixmap Draw(int commandId, int scale = 1);

}  // namespace ToolbarImages
