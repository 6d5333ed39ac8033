// SPDX-License-Identifier: GPL-3.0-or-later

#include "treemap/TreemapColours.h"

#include <array>
#include <cmath>

namespace {

// Hues apart from one another, each of middle lightness.
constexpr std::array<uint32_t, 12> kTypeHues = {
    0x4E79A7, 0xF28E2B, 0xE15759, 0x76B7B2, 0x59A14F, 0xEDC948,
    0xB07AA1, 0xFF9DA7, 0x9C755F, 0x3BA3EC, 0xC5D93B, 0xD37295,
};

struct Step {
    int64_t upTo;  // days, inclusive
    uint32_t colour;
    const char* label;
};

// Bounds must ascend, because AgeColour takes the first step that fits: 8 days fails 1 and 7 and
// lands on 31, "this month". The INT64_MAX bound catches all the rest.
constexpr std::array<Step, 7> kAgeSteps = {{
    {1, 0xE8543A, "today"},
    {7, 0xF29B38, "this week"},
    {31, 0xEFD25A, "this month"},
    {92, 0x9FCC6B, "3 months"},
    {366, 0x5FB3B3, "this year"},
    {1096, 0x4E84C4, "3 years"},
    {INT64_MAX, 0x6A5BA8, "older"},
}};

constexpr uint32_t kShrunkMuch = 0x2E8B57, kShrunk = 0x8CCB8C, kUnchanged = 0xD9CBA3,
                   kGrown = 0xF09A7E, kGrownMuch = 0xC8372D, kNew = 0x9B59B6;

}  // namespace

uint32_t TypeColour(std::string_view type)
{
    // FNV-1a: the same everywhere, unlike std::hash.
    uint32_t hash = 2166136261u;
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // change the hash between platforms.
    for (const char c : type) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return kTypeHues[hash % kTypeHues.size()];
}

uint32_t RankedTypeColour(size_t rank, std::string_view type)
{
    // Ranks 0 to 11 index the hues directly; from 12 on the hash picks one, which a ranked type
    // may already have.
    return rank < kTypeHues.size() ? kTypeHues[rank] : TypeColour(type);
}

uint32_t AgeColour(int64_t days)
{
    for (const Step& step : kAgeSteps)
        if (days <= step.upTo) return step.colour;
    return kAgeSteps.back().colour;
}

std::vector<TreemapLegendEntry> AgeLegend()
{
    std::vector<TreemapLegendEntry> legend;
    for (const Step& step : kAgeSteps) legend.push_back({step.label, step.colour});
    return legend;
}

uint32_t GrowthColour(std::optional<uint64_t> before, uint64_t now)
{
    if (!before) return kNew;
    // Compared as integers before the doubles, which also settles 0 against 0: the test below
    // would call that much. From 100 to 75 the change of 25 meets 0.25 * 100, so it is much.
    if (*before == now) return kUnchanged;
    const double b = static_cast<double>(*before), n = static_cast<double>(now);
    // A change of a quarter or more of the larger is "much".
    const bool much = std::fabs(n - b) >= 0.25 * std::max(n, b);
    if (now < *before) return much ? kShrunkMuch : kShrunk;
    return much ? kGrownMuch : kGrown;
}

std::vector<TreemapLegendEntry> GrowthLegend()
{
    return {{"shrunk by a quarter or more", kShrunkMuch},
            {"shrunk", kShrunk},
            {"unchanged", kUnchanged},
            {"grown", kGrown},
            {"grown by a quarter or more", kGrownMuch},
            {"new", kNew}};
}

uint32_t Darker(uint32_t colour, int percent)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t channel = (colour >> shift) & 0xFF;
        // Multiplying before dividing keeps the fraction: 0x4E (78) at 25 percent gives 78 * 75 /
        // 100 = 58. The percent must lie in 0 to 100, as a negative difference would wrap in the
        // cast.
        out |= (channel * static_cast<uint32_t>(100 - percent) / 100) << shift;
    }
    return out;
}

uint32_t TextColourOn(uint32_t colour)
{
    const double r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // The weights add up to 1, so the sum runs from 0 to 255. 0xEDC948 gives about 197 and takes
    // black; 0x4E79A7 gives about 113 and takes white.
    return 0.299 * r + 0.587 * g + 0.114 * b >= 140 ? 0x000000 : 0xFFFFFF;
}
