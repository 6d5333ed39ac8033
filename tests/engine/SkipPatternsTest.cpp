// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/SkipPatterns.h"

#include <gtest/gtest.h>

namespace {

// Checks what a glob pattern matches, which patterns are refused, and how a text with one pattern
// per line is read. Match takes a folder's name and its whole path and returns the index of a
// pattern that matches, or -1. Add and AddLines put patterns into the list and return false for a
// malformed one. CheckPattern returns the reason as text, or nothing when the pattern is good.
TEST(SkipPatternsTest, NamesAndPathsMatchByShellGlobRules)
{
    struct Case {
        const char* name;
        const char* pattern;
        const char* folder;  // its whole path; the name is its last part
        bool matches;
    };
    const Case cases[] = {
        {"plain name", "node_modules", "/src/app/node_modules", true},
        {"plain name, other folder", "node_modules", "/src/app/node_modules2", false},
        {"star", "*.cache", "/home/u/thumb.cache", true},
        {"star matches a leading dot", "*cache", "/home/u/.cache", true},
        {"question mark", "build-?", "/src/build-3", true},
        {"question mark is one character", "build-?", "/src/build-10", false},
        {"bracket range", "tmp[0-9]", "/var/tmp7", true},
        {"negated bracket", "tmp[!0-9]", "/var/tmp7", false},
        {"character class", "v[[:digit:]]", "/opt/v8", true},
        {"quoted star", "a\\*", "/x/a*", true},
        {"quoted star is no wildcard", "a\\*", "/x/ab", false},
        {"whole path from the root", "/var/cache/*", "/var/cache/apt", true},
        {"a wildcard never matches a slash", "/var/cache/*", "/var/cache/apt/archives", false},
        {"whole path, other root", "/var/cache/*", "/srv/var/cache/apt", false},
        {"final slash ignored", "/var/cache/", "/var/cache", true},
        {"relative path from any folder", "build/tmp", "/home/u/src/build/tmp", true},
        {"relative path is whole components", "build/tmp", "/home/u/src/rebuild/tmp", false},
        {"bracket with a slash pattern", "/data/[ab]*", "/data/beta", true},
        {"bracket at the end", "log[0-9]", "/var/log5", true},
        {"bracket in the middle", "v[0-9]x", "/opt/v7x", true},
        {"literal text after a quote", "a*\\]", "/q/ab]", true},
    };
    for (const Case& c : cases) {
        SkipPatterns patterns;
        ASSERT_TRUE(patterns.Add(c.pattern)) << c.name;
        const std::string path = c.folder;
        // The name is what follows the last slash: "/src/build-3" gives "build-3". A folder in the
        // table must therefore have no final slash, or its name would be empty.
        const std::string name = path.substr(path.rfind('/') + 1);
        // The list holds a single pattern, so index 0 is the one possible match.
        EXPECT_EQ(patterns.Match(name, path) == 0, c.matches) << c.name;
        // The path may also come as a folder key, which ends in a slash, and the answer must not
        // change.
        EXPECT_EQ(patterns.Match(name, path + "/") == 0, c.matches) << c.name << " (key)";
    }
}

TEST(SkipPatternsTest, InvalidPatternsAreRefusedWithAReason)
{
    struct Case {
        const char* pattern;
        // A part of the message, so the words around it are free to change.
        const char* reason;
    };
    const Case cases[] = {
        {"cache[", "without a closing"},
        {"[a-z", "without a closing"},
        {"[]", "without a closing"},
        {"dir\\", "at the end"},
        {"[[:digits:]]", "unknown character class"},
        {"[[.a.]]", "not supported"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        auto why = SkipPatterns::CheckPattern(c.pattern);
        ASSERT_TRUE(why) << c.pattern;
        EXPECT_NE(why->find(c.reason), std::string::npos) << c.pattern << ": " << *why;
        SkipPatterns patterns;
        // A refused pattern must not stay in the list either.
        EXPECT_FALSE(patterns.Add(c.pattern));
        EXPECT_TRUE(patterns.Empty());
    }
    // A "]" straight after "[" or "[!" belongs to the set and does not close it, so "[]]" is
    // complete while "[]" above is not.
    for (const char* good : {"[]]", "[!]]x", "a[\\]]b", "*", "?", "/a/b"})
        EXPECT_FALSE(SkipPatterns::CheckPattern(good)) << good;
}

TEST(SkipPatternsTest, ListsSkipCommentsAndBlankLinesAndNameTheBadLine)
{
    SkipPatterns patterns;
    std::string error;
    EXPECT_TRUE(patterns.AddLines("# caches\n  node_modules  \r\n\n*.cache\n/var/tmp/\n", &error));
    // Blanks and the carriage return are trimmed, but the final slash of "/var/tmp/" stays in the
    // stored text, although matching ignores it.
    EXPECT_EQ(patterns.Patterns(), (std::vector<std::string>{"node_modules", "*.cache", "/var/tmp/"}));
    EXPECT_TRUE(patterns.NeedsPaths());
    EXPECT_EQ(patterns.Match("x.cache", "/a/x.cache"), 1);
    EXPECT_EQ(patterns.Match("tmp", "/var/tmp"), 2);
    EXPECT_EQ(patterns.Match("tmp", "/usr/tmp"), -1);

    SkipPatterns bad;
    EXPECT_FALSE(bad.AddLines("ok\nbro[ken\n", &error));
    EXPECT_NE(error.find("line 2: bro[ken"), std::string::npos) << error;
}

}  // namespace
