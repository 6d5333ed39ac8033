// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/ScanCommandLine.h"

#include <gtest/gtest.h>

namespace {

// Checks how ParseScanCommandLine turns a list of arguments, without the program name, into either
// a filled line or an error text. The tests read the chosen settings through line, which holds a
// value only when the arguments were accepted. Most cases stand in tables that a loop feeds to the
// parser, so a new rule usually needs just one more row. No scan is started here.
TEST(ScanCommandLineTest, OptionsAreRead)
{
    // Mixes the two ways of giving a value, as the next argument and after an equals sign, so both
    // are covered in one call.
    auto r = ParseScanCommandLine({"--depth", "3", "--files", "--sort=size", "--cluster-size",
                                   "4096", "--hidden", "-o", "out.txt", "--jobs=2", "/data"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->folder, "/data");
    EXPECT_EQ(r.line->depth, 3u);
    EXPECT_TRUE(r.line->filesColumn);
    EXPECT_EQ(r.line->sort, RowSort::Size);
    EXPECT_EQ(r.line->clusterSize, 4096u);
    EXPECT_TRUE(r.line->includeDotFolders);
    EXPECT_EQ(r.line->outputFile, "out.txt");
    EXPECT_EQ(r.line->jobs, 2u);
    // Options that were not given must stay off or empty.
    EXPECT_FALSE(r.line->longFormat);
    EXPECT_FALSE(r.line->largest.has_value());
    EXPECT_FALSE(r.line->types);
    EXPECT_EQ(ParseScanCommandLine({"--largest=25", "/x"}).line->largest, 25u);
    EXPECT_TRUE(ParseScanCommandLine({"--types", "/x"}).line->types);

    // After "--" an argument is a folder even if it begins with a dash; this is the way to scan
    // such a name.
    auto dashed = ParseScanCommandLine({"--", "-strange-name"});
    ASSERT_TRUE(dashed.line);
    EXPECT_EQ(dashed.line->folder, "-strange-name");
    EXPECT_FALSE(ParseScanCommandLine({"/x"}).line->clusterSize.has_value());
    // Zero is a value of its own, distinct from no --cluster-size at all: comparing an empty
    // optional with 0 would be false.
    EXPECT_TRUE(ParseScanCommandLine({"--cluster-size=0", "/x"}).line->clusterSize == 0u);

    // An import takes the place of the folder, so folder stays empty and its absence is no error
    // here.
    auto import = ParseScanCommandLine({"--import", "scan.json.zst", "--depth=2", "-o", "-"});
    ASSERT_TRUE(import.line) << import.error;
    EXPECT_EQ(import.line->importFile, "scan.json.zst");
    EXPECT_EQ(import.line->folder, "");
    EXPECT_EQ(import.line->outputFile, "");  // "-": standard output
    EXPECT_TRUE(ParseScanCommandLine({"--ncdu", "/x"}).line->ncdu);
}

TEST(ScanCommandLineTest, UsageErrorsSayWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Several rows sit on an edge. "-1" is read as the value of --cluster-size and refused for its
    // range, not mistaken for an option. Zero is a whole number but too small for --jobs and
    // --largest. The pair --clusters and --disk-usage appears in both orders, since the refusal
    // must not depend on which comes first.
    const Case cases[] = {
        {{}, "no FOLDER given"},
        {{"/a", "/b"}, "only one FOLDER"},
        {{"--depth", "x", "/a"}, "--depth needs a whole number"},
        {{"--depth"}, "--depth needs a value"},
        {{"--cluster-size", "40000", "/a"}, "0 to 32768"},
        {{"--cluster-size", "-1", "/a"}, "0 to 32768"},
        {{"--sort", "colour", "/a"}, "unknown sort key 'colour'"},
        {{"--jobs", "0", "/a"}, "--jobs needs a number"},
        {{"--frobnicate", "/a"}, "unknown option '--frobnicate'"},
        {{"--largest", "0", "/a"}, "--largest needs a number"},
        {{"--largest", "5", "--types", "/a"}, "cannot be combined"},
        {{"--import", "f.json", "/a"}, "--import reads FILE instead of scanning a FOLDER"},
        {{"--import", "f.json", "--ncdu"}, "cannot be used with --import"},
        {{"--import", "f.json", "--types"}, "need a scan"},
        {{"--import"}, "--import needs a value"},
        {{"--ncdu", "--save", "/a"}, "--ncdu writes every file and folder"},
        {{"--import", "f.json", "--exclude", "x"}, "steer a scan, not --import"},
        {{"--clusters", "--disk-usage", "/a"}, "--clusters and --disk-usage cannot be combined"},
        {{"--disk-usage", "/a", "--clusters"}, "--clusters and --disk-usage cannot be combined"},
        {{"--count-links-once", "--count-links-each", "/a"},
         "--count-links-each and --count-links-once cannot be combined"},
        {{"--skip-dot-folders", "--hidden", "/a"},
         "--skip-dot-folders and --hidden cannot be combined"},
        {{"--import", "f.json", "--clusters"}, "give --cluster-size B"},
    };
    for (const Case& c : cases) {
        auto r = ParseScanCommandLine(c.args);
        // A refused command line must give no line at all, so a caller can't go on with half-read
        // settings.
        EXPECT_FALSE(r.line);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

// Allocation as reported, links once and dot folders counted unless the old counting is asked
// for; --cluster-size rounds unless --disk-usage is named too.
TEST(ScanCommandLineTest, TheDefaultCountingIsTheFileSystemsAndEachFlagGivesTheOldOneBack)
{
    struct Case {
        std::vector<std::string> args;
        bool allocation, linksOnce, dotFolders;
    };
    // The three flags follow the order of the struct's fields. A row needs at least one argument,
    // because the failure messages print args[0].
    const Case cases[] = {
        {{"/a"}, true, true, true},
        {{"--disk-usage", "--count-links-once", "--hidden", "/a"}, true, true, true},
        {{"--clusters", "/a"}, false, true, true},
        {{"--cluster-size", "4096", "/a"}, false, true, true},
        {{"--cluster-size", "4096", "--disk-usage", "/a"}, true, true, true},
        {{"--count-links-each", "/a"}, true, false, true},
        {{"--skip-dot-folders", "/a"}, true, true, false},
        {{"--import", "f.json", "--clusters", "--cluster-size", "512"}, false, true, true},
    };
    for (const Case& c : cases) {
        auto r = ParseScanCommandLine(c.args);
        // Stops at the first refused row, since the checks below read through line.
        ASSERT_TRUE(r.line) << r.error;
        EXPECT_EQ(r.line->actualAllocation, c.allocation) << c.args[0];
        EXPECT_EQ(r.line->countLinksOnce, c.linksOnce) << c.args[0];
        EXPECT_EQ(r.line->includeDotFolders, c.dotFolders) << c.args[0];
    }
}

TEST(ScanCommandLineTest, HelpAndVersionNeedNoFolder)
{
    // The same parser refuses an empty list for lack of a folder, so these two options must lift
    // that demand.
    EXPECT_TRUE(ParseScanCommandLine({"--help"}).line->help);
    EXPECT_TRUE(ParseScanCommandLine({"--version"}).line->version);
}

}  // namespace
