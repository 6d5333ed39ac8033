// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "engine/ExportFormat.h"
#include "engine/ValueFormat.h"

namespace {

// Checks the text made from numbers and paths, for display and for export, with no files or scan
// involved. Tables of cases pair an input with the exact text expected for value labels and path
// fields. The last tests walk a path one component at a time and check whole export lines down to
// their tabs and line ends.
TEST(FormatValueTest, LabelsForEveryUnit)
{
    struct Case {
        uint64_t value;
        uint32_t unit;
        bool complete;
        const char* suffix;
        const char* label;
    };
    // K rounds to the nearest whole: 1,234,567 / 1,024 is 1,205.6 and gives 1,206. M divides by
    // 10,485, a hundredth of the unit cut to a whole number: 123,456,789,012 gives 11,774,610
    // hundredths, shown as 117,746.10, where exact division would give 117,737.57. Below 1 no zero
    // stands before the point. An incomplete value has dots in place of its suffix.
    const Case cases[] = {
        {1234567, 1, true, "", "1,234,567"},
        {1234567, 1024, true, " K", "1,206 K"},
        {511, 1024, true, " K", "0 K"},
        {512, 1024, true, " K", "1 K"},
        {1234567, 1048576, true, " M", "1.18 M"},
        {1048576, 1048576, true, " M", "1.00 M"},
        {52428, 1048576, true, " M", ".05 M"},
        {0, 1048576, true, " M", ".00 M"},
        {123456789012, 1048576, true, " M", "117,746.10 M"},
        {1234567, 1024, false, " K", "1,206..."},
        {1500, 1, true, " files", "1,500 files"},
        {12, 1, true, " days old", "12 days old"},
        {0, 1, true, "", "0"},
        {999, 1, true, "", "999"},
        {1000, 1, true, "", "1,000"},
        {5000000000, 1, true, "", "5,000,000,000"},
        {18446744073709551615ULL, 1, true, "", "18,446,744,073,709,551,615"},
        {5243, 1048576, true, " M", ".01 M"},  // rounded half up in hundredths of 10485
        {5242, 1048576, true, " M", ".00 M"},
        {0, 1048576, false, " M", ".00..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatValue(CInt64::FromBits(c.value), c.unit, c.complete, c.suffix), c.label)
            << c.value << " in unit " << c.unit;
    }
}

TEST(ExportFormatTest, NameFieldHasOneDotPerComponentBeforeTheName)
{
    struct Case {
        const char* path;
        const char* field;
    };
    // Three components give three dots and then the last name, while the root stays a slash. Tab,
    // line feed and carriage return become question marks, since they separate the columns and
    // lines of an export.
    const Case cases[] = {
        {"/", "/"},
        {"/tmp/", ".tmp"},
        {"/tmp/data/", "..data"},
        {"/home/user/Projects/", "...Projects"},
        {"/a/tab\there/", "..tab?here"},
        {"/a/line\nbreak\r/", "..line?break?"},
        {"/a/\xff\xfe/", "..\xff\xfe"},  // bytes that are not UTF-8 pass unchanged
    };
    for (const Case& c : cases) EXPECT_EQ(ExportNameField(c.path), c.field) << c.path;
}

TEST(ExportFormatTest, NextPathComponentWalksTheComponents)
{
    std::string component;
    const std::string path = "/usr/share/";
    // The result is where the next component starts, to be passed to the next call: 1 after the
    // root, 5 after usr and its slash. Zero ends the walk, but that call still fills in the last
    // component.
    EXPECT_EQ(NextPathComponent(path, component, 0), 1u);
    EXPECT_EQ(component, "/");
    EXPECT_EQ(NextPathComponent(path, component, 1), 5u);
    EXPECT_EQ(component, "usr");
    EXPECT_EQ(NextPathComponent(path, component, 5), 0u);  // the end of the path
    EXPECT_EQ(component, "share");
}

TEST(ExportFormatTest, LinesEndWithCarriageReturnLineFeed)
{
    EXPECT_EQ(ExportHeading(ExportColumns(true)), "Path\tSize\tFiles\r\n");
    EXPECT_EQ(ExportHeading(ExportColumns(false)), "Path\tSize\r\n");
    EXPECT_EQ(ExportUnderline(3), "----\t----\t----\r\n");
    FolderTotals totals;
    // 2^32 does not fit in 32 bits, so a narrowed size would print as 0.
    totals.bytes = CInt64::FromBits(4294967296ULL);
    totals.files = 1200;
    EXPECT_EQ(ExportRow("/data/Program Files/", totals, true),
              "..Program Files\t4,294,967,296\t1,200\r\n");
    // Without the files column the count is left out together with its tab.
    EXPECT_EQ(ExportRow("/data/", totals, false), ".data\t4,294,967,296\r\n");
    totals.files = 0xFFFFFFFFu;  // counts are unsigned
    EXPECT_EQ(ExportRow("/", totals, true), "/\t4,294,967,296\t4,294,967,295\r\n");
}

}  // namespace
