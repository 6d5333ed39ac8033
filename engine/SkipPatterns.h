// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Patterns of folders that a scan does not enter.
//
// Shell glob rules (fnmatch): "*", "?", "[...]" (with "!" or "^" to negate and the [:class:]
// names), "\" quoting the next character. A pattern without "/" is matched against a folder's
// own name (node_modules, *.cache); one with "/" against its whole path, "/" never matched by a
// wildcard (/var/cache/*): a pattern that begins with "/" from the root, any other from any
// folder boundary (build/tmp matches /home/u/src/build/tmp). A "/" at the end is ignored. "*"
// matches names that begin with "." too. In a list of patterns, one per line, surrounding
// spaces are ignored, and so are blank lines and lines that begin with "#".
// Threading: an object is built once and then only read, from any number of threads.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/FolderWalk.h"

class SkipPatterns {
public:
    // Why `pattern` is not valid glob syntax, or nothing when it is.
    static std::optional<std::string> CheckPattern(std::string_view pattern);

    // Adds one pattern; false (and why in `error`) when it is not valid.
    bool Add(std::string_view pattern, std::string* error = nullptr);
    // Adds one pattern per line; false at the first invalid one, with "line N: why" in `error`.
    bool AddLines(std::string_view text, std::string* error = nullptr);

    // The number of the first pattern that matches, or -1. `name` is the folder's own name,
    // `path` its whole path with or without the final "/" (only read when NeedsPaths()).
    int Match(std::string_view name, std::string_view path) const;

    bool Empty() const { return m_patterns.empty(); }
    bool NeedsPaths() const { return m_pathPatterns; }
    const std::vector<std::string>& Patterns() const { return m_patterns; }

private:
    struct Compiled {
        std::string glob;    // the pattern, its final "/" dropped
        char kind;           // 'n' name, 'a' whole path from "/", 's' path from any folder
        // Literal text every match begins and ends with: most folders are told apart by these
        // alone, without the cost of fnmatch.
        std::string prefix;
        std::string suffix;
        bool literal;        // no wildcard at all: the text must equal `prefix`
    };
    bool MayMatch(const Compiled& c, std::string_view text) const;

    std::vector<std::string> m_patterns;  // as given (trimmed)
    std::vector<Compiled> m_compiled;
    bool m_pathPatterns = false;
};

// The rule a folder walk applies for `patterns` (none when null); it keeps them alive.
WalkSkipRule SkipRuleOf(std::shared_ptr<const SkipPatterns> patterns);
