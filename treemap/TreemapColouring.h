// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The colour of each folder of a map, by one of the three keys: its main file type (from the
// ended scans' type breakdowns), the age of its newest file, or its growth since a snapshot
// (the caller says what a path held then: the history layer sits above this one).
//
// Threading: made on one thread, then read-only; Colour may be called from any one thread at
// a time together with the folders it is given.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/FileSummary.h"
#include "engine/FileSummaryStore.h"
#include "engine/FileTime.h"
#include "treemap/TreemapColours.h"
#include "treemap/TreemapFolders.h"

class TreemapColouring {
public:
    // What a folder (its whole path) took in the snapshot, or none when it was not there.
    using Before = std::function<std::optional<uint64_t>(const std::string& path)>;

    TreemapColouring(TreemapColourBy by, FileTime now) : m_by(by), m_now(now) {}
    // The folders' main types, and the map's types largest first (which take the hues in order).
    void UseTypes(MainTypeMap types, const std::vector<std::string>& ranked);
    // The same from the types the store's ended scans counted at and below `key`.
    void UseTypesOf(const FileSummaryStore& store, const std::string& key);
    // What the colours mean: the map's largest types (at most eight), or the scale.
    std::vector<TreemapLegendEntry> Legend() const;
    // A type's colour on this map.
    uint32_t ColourOfType(const std::string& type) const;
    void UseBaseline(Before before) { m_before = std::move(before); }

    TreemapColourBy By() const { return m_by; }
    // The folder's colour; `ownFiles`: of its own files' tile (by type: their own main type).
    uint32_t Colour(const TreemapFolders& folders, uint32_t node, bool ownFiles = false) const;
    // The type whose colour the folder (or its own files) has, empty when none is known.
    std::string TypeOf(const TreemapFolders& folders, uint32_t node, bool ownFiles = false) const;

private:
    TreemapColourBy m_by;
    FileTime m_now;
    MainTypeMap m_types;
    std::unordered_map<std::string, size_t> m_ranks;
    std::vector<std::string> m_ranked;
    Before m_before;
};
