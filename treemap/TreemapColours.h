// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a tile's colour says, the same in the pane and in kestova-scan's SVG. Colours are
// 0xRRGGBB. Every scale stays clear of grey and of the extremes of lightness, so that tiles
// read under light and dark palettes alike (the outlines carry the contrast).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TreemapColourBy : uint8_t { Type, Age, Growth };

struct TreemapLegendEntry {
    std::string label;
    uint32_t colour;
};

// A file type (as the Largest Files pane names types: "jpg", "(none)" ...) to one of a dozen
// hues; the same type is the same colour on every map.
uint32_t TypeColour(std::string_view type);
// The hue of rank `rank` (0 the largest type of a map), so that a map's largest types never
// share a colour; beyond the hues, TypeColour.
uint32_t RankedTypeColour(size_t rank, std::string_view type);
// The folder's colour when no type is known.
constexpr uint32_t kUnknownTypeColour = 0x8CA0B4;

// Days since the newest file was written, in steps: a day, a week, a month, a quarter, a year,
// three years, older; fresh is warm, old is cold.
uint32_t AgeColour(int64_t days);
std::vector<TreemapLegendEntry> AgeLegend();

// Growth since a snapshot, on a diverging scale: shrunk (green, darker the more), unchanged,
// grown (red, darker the more), new (not in the snapshot: violet). `before` none: new.
uint32_t GrowthColour(std::optional<uint64_t> before, uint64_t now);
std::vector<TreemapLegendEntry> GrowthLegend();

// The shade of a colour for a name strip or an outline: darker by `percent`.
uint32_t Darker(uint32_t colour, int percent);
// Black or white, whichever reads better on `colour`.
uint32_t TextColourOn(uint32_t colour);
