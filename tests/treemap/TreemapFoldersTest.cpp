// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "tests/support/ScanFixtures.h"
#include "treemap/TreemapFolders.h"

// The copy a map is laid out from: parents before children, siblings in name order (letters
// folded), sizes as the size chart counts them, and paths made back from it.
TEST(TreemapFoldersTest, CopiesTheTreeBelowAKeyInNameOrder)
{
    FolderStatsTable table;
    auto root = MakeRecord(Totals(100, 4096 * 6));
    table.Set("/data/", root);
    auto b = MakeRecord(Totals(10, 4096)), a = MakeRecord(Totals(10, 4096 * 2)),
         c = MakeRecord(Totals(10, 4096 * 3));
    table.SetChild(root, "b", b);
    table.SetChild(root, "Zeta", c);
    table.SetChild(root, "A", a);
    auto inner = MakeRecord(Totals(5, 4096));
    table.SetChild(a, "inner", inner);
    table.Set("/elsewhere/", MakeRecord(Totals(1, 1)));
    const TreemapFolders folders = CopyTreemapFolders(table, "/data/");
    ASSERT_EQ(folders.records.size(), 5u);
    const std::vector<std::string> paths = {"/data/", "/data/A/", "/data/A/inner/", "/data/b/",
                                            "/data/Zeta/"};
    for (uint32_t node = 0; node < paths.size(); ++node) {
        EXPECT_EQ(folders.Path(node), paths[node]);
        EXPECT_EQ(folders.NodeOfPath(paths[node]), node);
        if (node > 0) {
            EXPECT_LT(folders.input.parent[node], node);
        }
    }
    EXPECT_EQ(folders.input.size[0], 4096u * 6) << "what the files take";
    EXPECT_EQ(folders.input.size[1], 4096u * 2);
    EXPECT_EQ(folders.NodeOfPath("/data/missing/"), TreemapInput::kNoParent);
    EXPECT_EQ(folders.NodeOfPath("/elsewhere/"), TreemapInput::kNoParent);
    EXPECT_TRUE(CopyTreemapFolders(table, "/none/").records.empty());
}
