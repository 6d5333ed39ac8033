// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Accelerator tables as data: a key and the command it sends. A key whose command is disabled
// at the moment does nothing, as the menu item of that command would.

#include <QKeySequence>
#include <span>

struct AcceleratorEntry {
    QKeyCombination key;
    int id;
};

namespace AcceleratorResource {

// The table with that resource number; empty for a number the program does not carry.
std::span<const AcceleratorEntry> Load(int id);
// The keys that the menu items of that menu carry themselves: shown beside the item, and taken
// from anywhere in the window, only while the command is enabled (Esc is Stop Scan during a
// scan and stays the dialogs' and editors' key otherwise).
std::span<const AcceleratorEntry> LoadItemKeys(int id);

}  // namespace AcceleratorResource
