// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Chart colours are given as 0x00BBGGRR, red in the lowest byte.

#include <QColor>
#include <cstdint>

inline QColor ColorFromColorRef(uint32_t colorRef)
{
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                  static_cast<int>((colorRef >> 16) & 0xFF));
}
