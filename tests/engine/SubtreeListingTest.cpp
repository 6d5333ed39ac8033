// SPDX-License-Identifier: GPL-3.0-or-later

// Whole subtrees listed at once: the same names as listing each folder by its path, whatever the
// threads, the descriptors left or the depth.
#include "platform/fs/SubtreeListing.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/fs/SubfolderListing.h"
#include "tests/support/TempTree.h"

namespace {

// Each folder's listing by its path, one folder at a time, as "path: names" lines in walk order.
void ListByPath(const std::string& path, bool dots, std::vector<std::string>& out)
{
    const std::vector<std::string> names = ListSubfolderNames(path, dots);
    std::string line = path + ":";
    for (const std::string& name : names) line += " " + name;
    out.push_back(line);
    for (const std::string& name : names) ListByPath(path + name + "/", dots, out);
}

void Flatten(const std::string& path, const SubtreeListing& listing, std::vector<std::string>& out)
{
    std::string line = path + ":";
    for (const std::string& name : listing.names) line += " " + name;
    out.push_back(line);
    ASSERT_EQ(listing.below.size(), listing.names.size()) << path;
    for (size_t i = 0; i < listing.names.size(); ++i)
        Flatten(path + listing.names[i] + "/", listing.below[i], out);
}

class SubtreeListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wide and deep parts, dot folders, files, links to a folder and to nothing, a name
        // that is not UTF-8, and a chain whose paths pass the system's path limit.
        for (int i = 0; i < 40; ++i) {
            const std::string top = "wide/f" + std::to_string(i);
            tree.Folder(top);
            for (int j = 0; j < i % 5; ++j) tree.Folder(top + "/s" + std::to_string(j) + "/t");
        }
        tree.Folder("a/.hidden/inside");
        tree.Folder("a/b\xff\xfe/c");
        tree.File("a/file", 10);
        tree.TrySymlink("a/link", tree.Path("wide"));
        tree.TrySymlink("a/dangling", tree.Path("nowhere"));
        deepest = tree.Chain("deep", 120, std::string(40, 'd'));
        ASSERT_GT(deepest.size(), static_cast<size_t>(PATH_MAX));
    }

    std::vector<std::string> Expected(const std::vector<std::string>& roots, bool dots)
    {
        std::vector<std::string> lines;
        for (const std::string& root : roots) ListByPath(root, dots, lines);
        return lines;
    }
    std::vector<std::string> Listed(const std::vector<std::string>& roots, bool dots, unsigned threads)
    {
        std::vector<SubtreeListing> listings;
        EXPECT_TRUE(ListSubtrees(roots, dots, listings, threads));
        std::vector<std::string> lines;
        EXPECT_EQ(listings.size(), roots.size());
        for (size_t i = 0; i < roots.size() && i < listings.size(); ++i)
            opened.push_back(listings[i].opened);
        for (size_t i = 0; i < roots.size() && i < listings.size(); ++i) Flatten(roots[i], listings[i], lines);
        return lines;
    }

    TempTree tree;
    std::string deepest;
    std::vector<bool> opened;  // each root's, at the latest listing
};

TEST_F(SubtreeListingTest, ListsWhatListingEachFolderByPathLists)
{
    const std::vector<std::string> roots = {tree.Key(), tree.Path("a/"), tree.Path("missing/"),
                                            tree.Path("a/file/")};
    for (bool dots : {false, true})
        for (unsigned threads : {1u, 3u, 8u}) {
            opened.clear();
            EXPECT_EQ(Listed(roots, dots, threads), Expected(roots, dots))
                << "dots " << dots << ", threads " << threads;
            // What could not be opened says so: a folder that is not there, a file.
            EXPECT_EQ(opened, (std::vector<bool>{true, true, false, false}));
        }
}

TEST_F(SubtreeListingTest, ListsEverythingWithHardlyAnyDescriptorsLeft)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const std::vector<std::string> roots = {tree.Key()};
    const std::vector<std::string> expected = Expected(roots, false);
    // Room for what is open now and a few more: no folder can be kept open for its children.
    rlimit low = saved;
    int probe = dup(0);
    ASSERT_GE(probe, 0);
    close(probe);
    low.rlim_cur = static_cast<rlim_t>(probe + 24);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::vector<std::string> listed = Listed(roots, false, 4);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(listed, expected);
}

}  // namespace
