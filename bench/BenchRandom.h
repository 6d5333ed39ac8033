// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The generators' random numbers: xorshift64*, small, fast and the same everywhere, so that the
// same seed always makes the same tree.

#include <cstdint>

struct Random {
    uint64_t state;
    uint64_t Next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ULL;
    }
    uint64_t Below(uint64_t n) { return Next() % n; }
};
