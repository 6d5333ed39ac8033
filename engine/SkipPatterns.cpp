// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/SkipPatterns.h"

#include <fnmatch.h>

#include <array>

namespace {

// Names are compared exactly, so "[:Alpha:]" is refused.
constexpr std::array<std::string_view, 12> kClasses = {
    "alnum", "alpha", "blank", "cntrl", "digit", "graph",
    "lower", "print", "punct", "space", "upper", "xdigit"};

// Checks the bracket expression that starts at pattern[start] == '['; the index just past its
// "]", or nothing with the reason in `error`.
std::optional<size_t> CheckBracket(std::string_view p, size_t start, std::string& error)
{
    size_t i = start + 1;
    // A leading "!" or "^" has to be passed first, so that in "[!]a]" the "]" right after it still
    // counts as an ordinary character.
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
    if (i < p.size() && p[i] == ']') ++i;  // a "]" first is an ordinary character
    while (i < p.size() && p[i] != ']') {
        if (p[i] == '[' && i + 1 < p.size() && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
            const char kind = p[i + 1];
            const size_t end = p.find(std::string{kind, ']'}, i + 2);
            if (end == std::string_view::npos) break;
            const std::string_view name = p.substr(i + 2, end - i - 2);
            if (kind != ':') {
                error = "collating elements ([. .] and [= =]) are not supported";
                return std::nullopt;
            }
            bool known = false;
            for (std::string_view c : kClasses) known = known || c == name;
            if (!known) {
                error = "unknown character class [:" + std::string(name) + ":]";
                return std::nullopt;
            }
            i = end + 2;
            continue;
        }
        // A backslash takes the next character with it: in "[\]]" the first "]" is quoted and the
        // second one closes. At the end of the pattern this can carry i one past the size, which
        // is why the check after the loop uses >=.
        if (p[i] == '\\') ++i;
        ++i;
    }
    if (i >= p.size()) {
        error = "\"[\" without a closing \"]\"";
        return std::nullopt;
    }
    return i + 1;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool IsSpecial(char c)
{
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

}  // namespace

// Goes through the pattern once, stepping over a quoted pair or a whole bracket expression at a
// time, so a "[" that is quoted or inside brackets does not open a new one. An empty result means
// valid.
std::optional<std::string> SkipPatterns::CheckPattern(std::string_view p)
{
    if (p.empty()) return "the pattern is empty";
    for (size_t i = 0; i < p.size();) {
        if (p[i] == '\\') {
            if (i + 1 >= p.size()) return "a \"\\\" at the end quotes nothing";
            i += 2;
        } else if (p[i] == '[') {
            std::string error;
            auto next = CheckBracket(p, i, error);
            if (!next) return error;
            i = *next;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

bool SkipPatterns::Add(std::string_view pattern, std::string* error)
{
    pattern = Trim(pattern);
    if (auto why = CheckPattern(pattern)) {
        if (error) *error = *why;
        return false;
    }
    std::string compiled(pattern);
    // Drops every final "/" but leaves the pattern "/" whole, and keeps a slash that a backslash
    // quotes, since removing it would leave the backslash quoting nothing.
    while (compiled.size() > 1 && compiled.back() == '/' &&
           (compiled.size() < 2 || compiled[compiled.size() - 2] != '\\'))
        compiled.pop_back();
    Compiled c;
    c.kind = 'n';
    // Decided after the final slashes are gone, so "build/" is a name pattern, "/var/tmp" is
    // matched from the root and "build/tmp" from any folder.
    if (compiled.find('/') != std::string::npos) c.kind = compiled[0] == '/' ? 'a' : 's';
    size_t first = 0;
    while (first < compiled.size() && !IsSpecial(compiled[first])) ++first;
    // With no special character anywhere, prefix is the whole pattern and matching is plain
    // comparison. Otherwise prefix is the text before the first one: "lib[ab]x" gives prefix "lib"
    // and, from the backward search below, suffix "x".
    c.literal = first == compiled.size();
    c.prefix = compiled.substr(0, first);
    size_t last = compiled.size();
    // The end of a bracket expression is no literal text either.
    while (last > first && !IsSpecial(compiled[last - 1]) && compiled[last - 1] != ']') --last;
    // After a "\" the text is literal but the quoted character's place is not certain.
    if (!c.literal && last < compiled.size() && compiled[last - 1] != '\\')
        c.suffix = compiled.substr(last);
    c.glob = std::move(compiled);
    m_pathPatterns = m_pathPatterns || c.kind != 'n';
    // Both lists grow together, so the index that Match returns is also the pattern's place in
    // Patterns().
    m_patterns.emplace_back(pattern);
    m_compiled.push_back(std::move(c));
    return true;
}

bool SkipPatterns::AddLines(std::string_view text, std::string* error)
{
    size_t lineNumber = 0;
    while (!text.empty()) {
        // Blank and comment lines are counted too, so the number in an error is the line's place
        // in the text as given.
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line[0] == '#') continue;
        std::string why;
        // Patterns from the lines before an invalid one stay added when this returns false.
        if (!Add(line, &why)) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + std::string(line) + ": " + why;
            return false;
        }
    }
    return true;
}

bool SkipPatterns::MayMatch(const Compiled& c, std::string_view text) const
{
    if (c.literal) return text == c.prefix;
    // The length test keeps prefix and suffix from sharing characters: "ab*ba" needs at least
    // four, so "aba" is turned away although it begins with "ab" and ends with "ba". Passing only
    // means that fnmatch has to decide.
    return text.size() >= c.prefix.size() + c.suffix.size() && text.starts_with(c.prefix) &&
           text.ends_with(c.suffix);
}

int SkipPatterns::Match(std::string_view name, std::string_view path) const
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::string text;  // NUL-terminated for fnmatch, made only when the literal parts agree
    for (size_t i = 0; i < m_compiled.size(); ++i) {
        const Compiled& c = m_compiled[i];
        if (c.kind != 's') {
            const std::string_view subject = c.kind == 'n' ? name : path;
            if (!MayMatch(c, subject)) continue;
            if (c.literal) return static_cast<int>(i);
            text.assign(subject);
            // A name holds no "/", so only path patterns need FNM_PATHNAME. FNM_PERIOD is left
            // out, which is what lets "*" match a leading dot.
            if (fnmatch(c.glob.c_str(), text.c_str(), c.kind == 'n' ? 0 : FNM_PATHNAME) == 0)
                return static_cast<int>(i);
            continue;
        }
        // From every folder boundary: after each "/" of the path.
        for (size_t at = path.find('/'); at != std::string_view::npos; at = path.find('/', at + 1)) {
            // For "/home/u/src/build/tmp" the tails are "home/u/src/build/tmp", "u/src/build/tmp",
            // "src/build/tmp" and "build/tmp"; the pattern "build/tmp" matches the fourth.
            const std::string_view tail = path.substr(at + 1);
            if (!MayMatch(c, tail)) continue;
            if (c.literal) return static_cast<int>(i);
            text.assign(tail);
            if (fnmatch(c.glob.c_str(), text.c_str(), FNM_PATHNAME) == 0) return static_cast<int>(i);
        }
    }
    return -1;
}

WalkSkipRule SkipRuleOf(std::shared_ptr<const SkipPatterns> patterns)
{
    WalkSkipRule rule;
    if (!patterns) return rule;
    rule.needsPaths = patterns->NeedsPaths();
    // The rule hands on Match's result unchanged: the index of the first matching pattern, or -1.
    rule.match = [patterns](std::string_view name, std::string_view path) {
        return patterns->Match(name, path);
    };
    return rule;
}
