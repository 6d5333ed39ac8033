// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Menus as data. A menu is a flat list read top to bottom: a Popup entry opens a submenu that
// the matching EndPopup closes. A text carries its mnemonic ("&") and, after a tab, the text of
// its accelerator; the keys themselves live in the accelerator table, not here.

#include <span>

struct MenuEntry {
    enum Kind { Item, Separator, Popup, EndPopup };
    Kind kind;
    int id = 0;                  // the command (items only)
    const char* text = nullptr;  // UTF-8
    bool checked = false;        // the check mark the menu starts with
};

namespace MenuResource {

// The menu with that resource number; empty for a number the program does not carry.
std::span<const MenuEntry> Load(int id);

}  // namespace MenuResource
