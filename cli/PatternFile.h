// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The text of a --exclude-from file, read within bounds: a list of folder patterns is small, so
// a file that is not (/dev/zero, a log given by mistake, a folder) is refused with the reason
// instead of being read into memory without end.
//
// Threading: a plain function of the calling thread.

#include <cstddef>
#include <string>

inline constexpr size_t kPatternFileMaxBytes = 1024 * 1024;
inline constexpr size_t kPatternLineMaxBytes = 4096;  // a line's bytes, its newline not counted

struct PatternFileText {
    std::string text;
    std::string error;  // empty when `text` is the whole file
};

// Reads `path` (a regular file, a pipe, a device): refused when it is a folder ("not a file"),
// cannot be read, holds a line over kPatternLineMaxBytes or more than kPatternFileMaxBytes in
// all; reading stops at the first byte past a bound. Errors name the line where there is one.
PatternFileText ReadPatternFile(const std::string& path);
