// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The words of a treemap, the same in the pane's tooltips and in kestova-scan's SVG: sizes in
// short units, what a tile holds, names as the window shows them, and text made safe for XML.

#include <cstdint>
#include <string>
#include <string_view>

// 1023 bytes, 3.1 KB, 3.1 MB, 12.0 GB ... (units of 1024, one decimal from KB up).
std::string ShortSize(uint64_t bytes);
// "1,204 more: 3.1 MB": a tile of gathered folders.
std::string MoreCaption(uint64_t folders, uint64_t bytes);
// "412 files in Downloads": a folder's own files (`name` as shown).
std::string FilesCaption(uint64_t files, std::string_view name);

// Bytes of a name as text: each byte that is not part of a valid UTF-8 sequence becomes U+FFFD,
// as the window's decoding of file names shows it.
std::string ShownText(std::string_view bytes);
// ShownText escaped for XML character data and attribute values: & < > " ' as entities, and
// the control characters XML 1.0 cannot hold (all below U+0020 but tab, line feed and carriage
// return) as U+FFFD.
std::string XmlText(std::string_view bytes);
