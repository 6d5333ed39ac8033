// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Generated trees for the treemap's tests and bench: the same arguments give the same tree.

#include <cmath>
#include <cstdint>

#include "bench/BenchRandom.h"
#include "treemap/TreemapInput.h"

namespace treemap_trees {

// A few bytes to a few megabytes, evenly over the orders of magnitude.
inline uint64_t Bytes(Random& random)
{
    return static_cast<uint64_t>(std::exp(static_cast<double>(random.Below(1000)) / 1000.0 * 15.2));
}

// Sums each node's own bytes into its ancestors (parents come before children).
inline void SumUp(TreemapInput& input)
{
    for (uint32_t i = input.Count(); i-- > 1;) input.size[input.parent[i]] += input.size[i];
}

// The benchmark's shape: folder i below a folder picked at random among those before it, each
// with its own files of a random size.
inline TreemapInput RandomTree(uint32_t nodes, uint64_t seed = 1)
{
    Random random{seed * 0x9E3779B97F4A7C15ULL + 1};
    TreemapInput input;
    input.parent.reserve(nodes);
    input.size.reserve(nodes);
    input.Add(TreemapInput::kNoParent, Bytes(random));
    for (uint32_t i = 1; i < nodes; ++i)
        input.Add(static_cast<uint32_t>(random.Below(i)), Bytes(random));
    SumUp(input);
    return input;
}

// One folder of `children` subfolders.
inline TreemapInput FlatTree(uint32_t children, uint64_t seed = 1)
{
    Random random{seed * 0x9E3779B97F4A7C15ULL + 1};
    TreemapInput input;
    input.Add(TreemapInput::kNoParent, 0);
    for (uint32_t i = 0; i < children; ++i) input.Add(0, Bytes(random));
    SumUp(input);
    return input;
}

}  // namespace treemap_trees
