// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The length of a bar: whole percents of the span, so that bars move in steps of span / 100 and
// the largest bar fills the span exactly.

#include <algorithm>
#include <cstdint>

#include "engine/CInt64.h"

// 0 while there is no scale, and for a value that is not positive. Rows beyond the scale (excluded
// ones) may run past the span; the cap keeps a huge ratio from overflowing and still lies far
// beyond any pane.
inline int BarLength(CInt64 value, CInt64 maxScale, int span)
{
    if (!(maxScale > CInt64()) || !(value > CInt64()) || span <= 0) return 0;
    constexpr int64_t kMaxPercent = 1000000;
    const int64_t pct = std::clamp<int64_t>((value * 100 / maxScale).Signed(), 0, kMaxPercent);
    return static_cast<int>(pct * span / 100);
}
