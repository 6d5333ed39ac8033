// SPDX-License-Identifier: GPL-3.0-or-later

// What each chart charts: its labels, units, colours and series values.
#include "ChartHarness.h"

namespace {

// Checks the values behind the drawing: label text, units, series colours and the series values
// taken from a folder's totals. The label cases run as one parameterized test that picks the chart
// by kind, while the others call the charts directly and compare raw 64-bit values, where a
// negative result would show up as a huge number. The size chart splits a folder into file sizes
// and overhead as the document's options say; the file-count and days-old charts put their value
// in the first series and leave the second at zero.
enum class Kind { Size, Files, DaysOld };

struct LabelCase {
    const char* name;
    Kind kind;
    uint32_t unit;
    uint64_t value;
    bool complete;
    const char* label;
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in
// failures instead of its raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChartLabels : public ChartHarness, public ::testing::WithParamInterface<LabelCase> {
protected:
    CChartView* ChartOf(Kind kind)
    {
        switch (kind) {
        case Kind::Size: return sizeChart;
        case Kind::Files: return fileChart;
        case Kind::DaysOld: return dateChart;
        }
        // Reached only by a value outside the enumeration, since each enumerator returns above.
        return nullptr;
    }
};

TEST_P(ChartLabels, FormatValueWritesTheLabel)
{
    const LabelCase& c = GetParam();
    // Filled beforehand so that the test fails if FormatValue appends to the string instead of
    // replacing it.
    std::string text = "left over";
    ChartOf(c.kind)->FormatValue(CInt64::FromBits(c.value), text, c.unit, c.complete);
    EXPECT_EQ(text, c.label);
}

// Kilobytes round to the nearest: 1234567 / 1024 is 1205.6 and gives 1,206, 511 gives 0 and 512
// gives 1. Megabytes show hundredths, and the expected labels match a division by 10485, the whole
// part of 1048576 / 100: 123456789012 / 10485 rounds to 11774610, written 117,746.10. While a scan
// runs, dots replace the suffix; a size unit without a suffix of its own gets a question mark. The
// case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Examples, ChartLabels,
    ::testing::Values(
        LabelCase{"bytes", Kind::Size, 1, 1234567, true, "1,234,567"},
        LabelCase{"kilobytes", Kind::Size, 1024, 1234567, true, "1,206 K"},
        LabelCase{"kilobytes_rounded_down", Kind::Size, 1024, 511, true, "0 K"},
        LabelCase{"kilobytes_rounded_up", Kind::Size, 1024, 512, true, "1 K"},
        LabelCase{"megabytes", Kind::Size, 1048576, 1234567, true, "1.18 M"},
        LabelCase{"one_megabyte", Kind::Size, 1048576, 1048576, true, "1.00 M"},
        LabelCase{"hundredths_without_leading_zero", Kind::Size, 1048576, 52428, true, ".05 M"},
        LabelCase{"zero_megabytes", Kind::Size, 1048576, 0, true, ".00 M"},
        LabelCase{"beyond_32_bits_in_megabytes", Kind::Size, 1048576, 123456789012, true,
                  "117,746.10 M"},
        LabelCase{"beyond_32_bits_in_bytes", Kind::Size, 1, 5000000000, true, "5,000,000,000"},
        LabelCase{"scan_running", Kind::Size, 1024, 1234567, false, "1,206..."},
        LabelCase{"unknown_unit", Kind::Size, 1000, 1500, true, "2 ?"},
        LabelCase{"files", Kind::Files, 1, 1500, true, "1,500 files"},
        LabelCase{"files_running", Kind::Files, 1, 1500, false, "1,500..."},
        LabelCase{"files_suffix_for_any_unit", Kind::Files, 1024, 2048, true, "2 files"},
        LabelCase{"days_old", Kind::DaysOld, 1, 12, true, "12 days old"},
        LabelCase{"no_days", Kind::DaysOld, 1, 0, true, "0 days old"}),
    [](const auto& info) { return std::string(info.param.name); });

using ChartValues = ChartHarness;

TEST_F(ChartValues, EachChartHasItsUnitAndColours)
{
    EXPECT_EQ(sizeChart->m_unit, 1024u);
    EXPECT_EQ(fileChart->m_unit, 1u);
    EXPECT_EQ(dateChart->m_unit, 1u);
    struct ColourCase {
        CChartView* chart;
        uint32_t series0, series1, other;
    };
    // Red is the lowest byte: 0x0000FF00 is green, 0x0000FFFF yellow, 0x00FF0000 blue and
    // 0x000000FF red. Index 2 lies past the two series; the size chart answers 0 there, the others
    // their single colour.
    for (const ColourCase& c : {ColourCase{sizeChart, 0x0000FF00, 0x0000FFFF, 0},
                                ColourCase{fileChart, 0x00FF0000, 0x00FF0000, 0x00FF0000},
                                ColourCase{dateChart, 0x000000FF, 0x000000FF, 0x000000FF}}) {
        EXPECT_EQ(c.chart->GetSeriesColor(0), c.series0) << c.chart->metaObject()->className();
        EXPECT_EQ(c.chart->GetSeriesColor(1), c.series1) << c.chart->metaObject()->className();
        EXPECT_EQ(c.chart->GetSeriesColor(2), c.other) << c.chart->metaObject()->className();
    }
}

TEST_F(ChartValues, SizeChartSeriesFollowTheDisplayOptions)
{
    const FolderTotals t = Totals(1000, 4096, 3);
    struct OptionCase {
        uint32_t fileSizes, overhead;
        uint64_t series0, series1;
    };
    // Overhead is allocation less size, 4096 - 1000 = 3096, and stays the same when the file sizes
    // are hidden.
    for (const OptionCase& c : {OptionCase{1, 1, 1000, 3096}, OptionCase{0, 1, 0, 3096},
                                OptionCase{1, 0, 1000, 0}, OptionCase{0, 0, 0, 0}}) {
        // The options are read on each call, so setting the fields is enough and no chart update
        // is needed.
        doc.m_showFileSizes = c.fileSizes;
        doc.m_showClusterOverhead = c.overhead;
        EXPECT_EQ(sizeChart->GetSeriesValue(t, 0).Bits(), c.series0) << c.fileSizes << c.overhead;
        EXPECT_EQ(sizeChart->GetSeriesValue(t, 1).Bits(), c.series1) << c.fileSizes << c.overhead;
        EXPECT_EQ(sizeChart->GetSeriesValue(t, 2).Bits(), 0u);
    }
}

TEST_F(ChartValues, SizeSeriesAreNeverNegative)
{
    struct SignCase {
        const char* name;
        int64_t bytes, allocated;
        uint64_t series0, series1;
    };
    // The first series is the smaller of size and allocation, the second what allocation exceeds
    // size by, both held at zero or above. In the last case the size counts as 0, so the overhead
    // is 4096, not 4096 + 5000 = 9096.
    for (const SignCase& c : {
             // Files that hold holes (or are compressed) take less space than their size:
             // green is what they take, and nothing is yellow.
             SignCase{"sparse", 1000000, 8192, 8192, 0},
             SignCase{"all_holes", 1000000, 0, 0, 0},
             SignCase{"exact_fit", 8192, 8192, 8192, 0},
             SignCase{"rounded_up", 1000, 4096, 1000, 3096},
             // Totals corrected below zero for a moment (a folder deleted while an ancestor's
             // scan still adds to it).
             SignCase{"negative_size", -5000, -8192, 0, 0},
             SignCase{"negative_size_positive_allocation", -5000, 4096, 0, 4096},
         }) {
        const FolderTotals t = Totals(c.bytes, c.allocated);
        EXPECT_EQ(sizeChart->GetSeriesValue(t, 0).Bits(), c.series0) << c.name;
        EXPECT_EQ(sizeChart->GetSeriesValue(t, 1).Bits(), c.series1) << c.name;
    }
}

TEST_F(ChartValues, FileCountChartsTheFilesOnly)
{
    // The largest 32-bit count: widened with its sign it would turn into -1 instead of 4294967295.
    const FolderTotals t = Totals(1000, 4096, 0xFFFFFFFF);
    EXPECT_EQ(fileChart->GetSeriesValue(t, 0).Bits(), 0xFFFFFFFFu) << "zero-extended";
    EXPECT_EQ(fileChart->GetSeriesValue(t, 1).Bits(), 0u);
}

TEST_F(ChartValues, DaysOldCountsWholeElapsedDays)
{
    // File times count in steps of 100 nanoseconds, ten million to the second, so a day is
    // 864,000,000,000 ticks.
    constexpr uint64_t kDay = 86400ULL * 10000000ULL;
    const uint64_t now = 133000000000000000ULL;
    struct DaysCase {
        const char* name;
        uint32_t files;
        uint64_t newest;
        uint64_t days;
    };
    // Part days are dropped: one tick short of a day is 0. A folder without files is 0 days old
    // whatever its newest time says, and a time in the future gives 0 instead of wrapping round.
    for (const DaysCase& c :
         {DaysCase{"twelve_days", 1, now - 12 * kDay, 12},
          DaysCase{"just_under_a_day", 1, now - kDay + 1, 0},
          DaysCase{"exactly_a_day", 1, now - kDay, 1}, DaysCase{"no_files", 0, now - 12 * kDay, 0},
          DaysCase{"future", 1, now + kDay, 0}}) {
        const CInt64 days =
            CChartLastDate::DaysOld(Totals(1, 1, c.files, c.newest), FileTime::FromTicks(now));
        EXPECT_EQ(days.Bits(), c.days) << c.name;
    }
    // Through the chart, against the present.
    const uint64_t present = CurrentFileTime().Ticks();
    // The extra half day keeps the count at 3 although the chart reads the clock at a slightly
    // different moment than the test.
    EXPECT_EQ(dateChart->GetSeriesValue(Totals(1, 1, 2, present - 3 * kDay - kDay / 2), 0).Bits(),
              3u);
    EXPECT_EQ(dateChart->GetSeriesValue(Totals(1, 1, 2, present - 3 * kDay), 1).Bits(), 0u);
}

TEST_F(ChartValues, TheSizeChartTakesTheUnitCommands)
{
    // The unit goes in through the interface and is read back from both sides, so the chart and
    // its interface must share one value.
    ChartUnitTarget* target = sizeChart;
    target->SetChartUnit(1048576);
    EXPECT_EQ(sizeChart->m_unit, 1048576u);
    EXPECT_EQ(target->ChartUnit(), 1048576u);
    // Of the charts attached to the document, the size chart is the one it hands out here.
    EXPECT_EQ(doc.GetChartView(), sizeChart);
}

}  // namespace
