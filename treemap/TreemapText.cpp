// SPDX-License-Identifier: GPL-3.0-or-later

#include "treemap/TreemapText.h"

#include <cstdio>

#include "engine/ValueFormat.h"

namespace {

// Turns sizes, counts and raw name bytes into display text. ShownText steps through a name with
// SequenceLength, copying valid UTF-8 and replacing the rest, and XmlText escapes that result, so
// callers may hand it raw bytes.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `at`, or 0 (overlong forms, surrogates and code
// points above U+10FFFF are not valid).
size_t SequenceLength(std::string_view s, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte's range depends on the lead: 0xE0 and 0xF0 raise its floor against
        // overlong forms, 0xED caps it below the surrogates, 0xF4 at U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must precede the reads below, which would otherwise run past a sequence cut off by the end.
    if (at + length > s.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string ShortSize(uint64_t bytes)
{
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // From 1023.95 up, one decimal would round to "1024.0", so 1048575 bytes shows as "1.0 MB",
    // not "1024.0 KB".
    while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string MoreCaption(uint64_t folders, uint64_t bytes)
{
    return GroupDigits(folders) + " more: " + ShortSize(bytes);
}

std::string FilesCaption(uint64_t files, std::string_view name)
{
    return GroupDigits(files) + (files == 1 ? " file in " : " files in ") + std::string(name);
}

std::string ShownText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = SequenceLength(bytes, i);
        if (length == 0) {
            text += kReplacement;
            // Moves on by one byte only, so E2 82 41 gives two replacements and then "A".
            ++i;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

std::string XmlText(std::string_view bytes)
{
    const std::string shown = ShownText(bytes);
    std::string text;
    text.reserve(shown.size());
    for (const char c : shown) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        case '\'': text += "&apos;"; break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would be negative and be
            // replaced as control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                text += kReplacement;
            else
                text += c;
        }
    }
    return text;
}
