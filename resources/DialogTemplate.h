// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Dialog templates as data, in dialog units: a horizontal unit is a quarter of the dialog font's
// average character width, a vertical unit an eighth of its height, so a dialog keeps its
// proportions whatever font the desktop gives it (TemplateDialog does the conversion).
//
// Icon and bitmap controls show their image at its own pixel size at the control's position,
// whatever size the template gives them.

#include <span>

struct DialogControl {
    enum Kind {
        DefPushButton,
        PushButton,
        AutoCheckBox,
        AutoRadioButton,
        Static,
        CenteredStatic,
        Icon,
        Bitmap,
        Edit,           // digits only, scrolls horizontally
        DropDownCombo,  // an edit field over a sorted list
        SpinEdit,       // a whole number with up and down arrows
        MultiLineEdit,  // plain text of several lines
        TextEdit        // one line of any text, scrolls horizontally
    };
    Kind kind;
    int id;                      // Res::IDC_STATIC for controls nobody addresses
    const char* text = nullptr;  // UTF-8; null for image controls
    int image = 0;               // icon or bitmap resource (image controls)
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int cx, cy;
    int pointSize;     // the dialog font; the application's own font stands in for its face
    const char* face;
    std::span<const DialogControl> controls;
};

namespace DialogTemplates {

// The template with that resource number, or null.
const DialogTemplate* Find(int id);

}  // namespace DialogTemplates
