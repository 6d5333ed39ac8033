// SPDX-License-Identifier: GPL-3.0-or-later

// The manual pages keep up with the programs: every option that `--help` lists is described in
// the page, and every option the page describes is one the program has.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Runs each program with --help and compares the options in its output with those in the source of
// its manual page, in both directions. HelpText feeds HelpOptions, and PageText feeds either
// Mentions, which accepts an option anywhere in the page, or DescribedOptions, which takes only
// the tags under OPTIONS. The last test checks the matching itself on fixed text, without running
// a program.
struct Program {
    const char* name;
    const char* binary;
    const char* page;  // the page's source in packaging/
};

const Program kPrograms[] = {
    {"kestova", KESTOVA_BINARY, KESTOVA_PAGES_DIR "/kestova.1.in"},
    {"kestova-scan", KESTOVA_SCAN_BINARY, KESTOVA_PAGES_DIR "/kestova-scan.1.in"},
};

// Reads to the end of the output before pclose, which then yields the exit status. If the pipe
// cannot be opened the result is empty, and the calling test fails for lack of options.
std::string HelpText(const char* binary)
{
    std::string text;
    FILE* pipe = popen((std::string("'") + binary + "' --help 2>&1").c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << binary << " --help failed";
    return text;
}

// Collects capture group 1 of each match, so a pattern passed here needs that group; repeated
// options collapse in the set.
std::set<std::string> Tokens(const std::string& text, const std::regex& pattern)
{
    std::set<std::string> tokens;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        tokens.insert((*it)[1]);
    return tokens;
}

// Accepts short options too, so it is applied only to option columns and page tags, not to running
// prose.
const std::regex kOption(R"((?:^|[\s,(\[|=])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
const std::regex kLongOption(R"((?:^|[^A-Za-z0-9-])(--[A-Za-z][A-Za-z0-9-]*))");

// The options in the option column of the help ("  --depth N    rows ...", "  --help, --version")
// and any long option its descriptions mention.
std::set<std::string> HelpOptions(const std::string& help)
{
    std::set<std::string> options = Tokens(help, kLongOption);
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] != '-') continue;
        // The column ends at the first double space: "  -c, --d-e  text" gives "-c, --d-e".
        // Without a description find returns npos, and substr stops at the end of the line.
        const std::string column = line.substr(start, line.find("  ", start) - start);
        options.merge(Tokens(column, kOption));
    }
    return options;
}

// The page's text with the roff escapes that can sit inside an option taken out: "\-" is "-",
// font changes and zero-width marks vanish; comment lines are dropped.
std::string PageText(const char* path)
{
    std::ifstream file(path);
    EXPECT_TRUE(file) << "cannot read " << path;
    std::string text;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(".\\\"")) continue;
        text += line + '\n';
    }
    // The bracket and parenthesis forms come first, since the single-character form would remove
    // only "\f[" and leave the font name behind. "\fB\-\-depth\fR" ends up as "--depth".
    text = std::regex_replace(text, std::regex(R"(\\f(\[[^\]]*\]|\(..|.))"), "");
    text = std::regex_replace(text, std::regex(R"(\\&|\\c)"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// Finds the option as a whole word: a hit that touches a letter, digit or dash on either side is
// passed over and the search goes on one character later.
bool Mentions(const std::string& text, const std::string& option)
{
    const auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        const size_t after = at + option.size();
        if ((at == 0 || !isNamePart(text[at - 1])) && (after == text.size() || !isNamePart(text[after])))
            return true;
    }
    return false;
}

// The tags of the OPTIONS section's .TP paragraphs: the line after each .TP.
std::set<std::string> DescribedOptions(const std::string& page)
{
    std::set<std::string> options;
    std::istringstream lines(page);
    bool inOptions = false, tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".SH")) inOptions = line.find("OPTIONS") != std::string::npos;
        if (!inOptions) continue;
        // Drops the macro in front of the tag, so ".B --help" becomes "--help". A line without a
        // space is kept whole, because npos + 1 wraps to 0.
        if (tagNext) options.merge(Tokens(line.substr(line.find(' ') + 1), kOption));
        // Set after the test above, so that it applies to the following line.
        tagNext = line == ".TP";
    }
    return options;
}

TEST(ManualPagesTest, EveryOptionTheHelpListsIsInThePage)
{
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const std::set<std::string> options = HelpOptions(HelpText(program.binary));
        // Guards against an empty set, with which the loop below would pass without checking
        // anything.
        EXPECT_TRUE(options.contains("--help") && options.contains("--version"))
            << "the help's options were not found";
        const std::string page = PageText(program.page);
        for (const std::string& option : options)
            EXPECT_TRUE(Mentions(page, option))
                << program.name << " --help lists " << option << ", which " << program.page
                << " does not describe: add it under OPTIONS";
    }
}

TEST(ManualPagesTest, EveryOptionThePageDescribesIsInTheHelp)
{
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const std::set<std::string> described = DescribedOptions(PageText(program.page));
        EXPECT_TRUE(described.contains("--help")) << "the page's OPTIONS were not found";
        const std::set<std::string> listed = HelpOptions(HelpText(program.binary));
        for (const std::string& option : described)
            EXPECT_TRUE(listed.contains(option))
                << program.page << " describes " << option << ", which " << program.name
                << " --help does not list";
    }
}

TEST(ManualPagesTest, OptionsAreFoundAsWholeWords)
{
    const std::string text = "-o FILE, --depth N; the --hidden-files note and non-empty rows\n";
    EXPECT_TRUE(Mentions(text, "-o"));
    EXPECT_TRUE(Mentions(text, "--depth"));
    EXPECT_FALSE(Mentions(text, "--hidden"));
    EXPECT_FALSE(Mentions(text, "-empty"));
    // "--b" comes from a description, "-c" and "--d-e" share one column, and "-f" has no
    // description after it.
    EXPECT_EQ(HelpOptions("Usage: x [OPTIONS]\n  --a N     text --b\n  -c, --d-e  text\n      -f\n"),
              (std::set<std::string>{"--a", "--b", "-c", "--d-e", "-f"}));
}

}  // namespace
