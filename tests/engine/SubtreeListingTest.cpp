// SPDX-License-Identifier: GPL-3.0-or-later

// Whole subtrees listed at once: the same names as listing each folder by its path, whatever the
// threads, the descriptors left or the depth.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fs/SubfolderListing.h"
#include "platform/fs/SubtreeListing.h"
#include "tests/support/ChildProcess.h"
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

// Mounts below the fixture in a mount namespace of its own: a tmpfs is listed as any folder, a
// proc is named for the caller to list by path, and a bind mount of an ancestor lists nothing
// (walked into, it would never end).
TEST(SubtreeListingMountsTest, OtherMountsAreListedOrLeftToTheCallerAndLoopsEnd)
{
    TempTree tree;
    tree.Folder("tmp");
    tree.Folder("proc");
    tree.Folder("a/loop");
    const auto result = RunInChild([&]() -> std::string {
        if (!EnterPrivateMountNamespace()) return "skip";
        if (mount("tmpfs", (tree / "tmp").c_str(), "tmpfs", 0, "size=1m") != 0) return "skip";
        if (mount("proc", (tree / "proc").c_str(), "proc", 0, nullptr) != 0) return "skip";
        if (mount(tree.Key().c_str(), (tree / "a/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "skip";
        mkdir((tree / "tmp/inner").c_str(), 0755);
        std::vector<SubtreeListing> listings;
        if (!ListSubtrees({tree.Key()}, false, listings, 2)) return "short";
        std::string out;
        const auto show = [&](const SubtreeListing& listing) {
            for (size_t i = 0; i < listing.names.size(); ++i) {
                const SubtreeListing& below = listing.below[i];
                out += listing.names[i] + (below.entered ? "" : " (by path)") + ":";
                for (const std::string& name : below.names) out += " " + name;
                out += "\n";
            }
        };
        const SubtreeListing& top = listings[0];
        show(top);
        for (size_t i = 0; i < top.names.size(); ++i)
            if (top.names[i] == "a") show(top.below[i]);
        return out;
    });
    ASSERT_TRUE(result);
    if (*result == "skip") GTEST_SKIP() << "mounts need root and a mount namespace";
    std::vector<std::string> lines;
    for (size_t start = 0; start < result->size();) {
        const size_t end = result->find('\n', start);
        lines.push_back(result->substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u) << *result;
    std::sort(lines.begin(), lines.begin() + 3);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"a: loop", "proc (by path):", "tmp: inner", "loop:"}));
}

}  // namespace
