// SPDX-License-Identifier: GPL-3.0-or-later

// The check of a table's totals names the first folder whose total is not its own files plus
// its children's, and says which sum is off.
#include <gtest/gtest.h>

#include "engine/FolderStatsTable.h"
#include "engine/TotalsCheck.h"
#include "tests/support/ScanFixtures.h"

namespace {

FolderTotals Totals(int64_t bytes, uint32_t files)
{
    FolderTotals t;
    t.bytes = CInt64::FromBits(static_cast<uint64_t>(bytes));
    t.allocated = t.bytes;
    t.files = files;
    return t;
}

TEST(TotalsCheckTest, NamesTheFolderWhoseTotalIsNotItsOwnAndItsChildren)
{
    struct Case {
        int64_t topTotal;
        uint32_t topFiles;
        uint32_t childState;
        const char* said;
    };
    const Case cases[] = {
        {110, 3, SCAN_DONE, ""},
        {100, 3, SCAN_DONE, "/t/: bytes total 100, own and children 110"},
        {110, 2, SCAN_DONE, "/t/: files total 2, own and children 3"},
        // A child still being scanned is not checked; its parent counts what it holds.
        {110, 3, SCAN_RUNNING, ""},
    };
    for (const Case& c : cases) {
        FolderStatsTable table;
        FolderStatsRef top = MakeRecord(Totals(c.topTotal, c.topFiles), Totals(10, 1), SCAN_DONE);
        table.Set("/t/", top);
        table.SetChild(top, "c", MakeRecord(Totals(100, 2), Totals(100, 2), c.childState));
        EXPECT_EQ(TotalsInconsistency(table), c.said) << c.topTotal << " " << c.topFiles;
        EXPECT_EQ(TotalsInconsistency(table, "/t/c/"), "");
    }
}

}  // namespace
