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

}  // namespace AcceleratorResource
