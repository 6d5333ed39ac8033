// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "platform/fs/SubfolderListing.h"
#include "tests/support/TempTree.h"

namespace {

// Makes real folders and files in a temporary tree and checks what the listing functions return
// for them, with no scan involved. The first test lists one folder of over 40,000 entries and
// checks names, sizes and the handling of dot folders. The second reads one folder both as strings
// and packed and compares the two element by element. Both end with a path that does not exist,
// which gives an empty result.
TEST(FolderEntriesTest, OneListingGivesSubfoldersAndEveryFileWithItsStatus)
{
    TempTree tree;
    tree.Folder("sub");
    tree.Folder(".hidden-folder");
    tree.File(".dotfile", 7);
    tree.File("sparse", 1ULL << 40);
    tree.TrySymlink("link", "sub");
    // Enough files that their status calls are shared among threads.
    const int many = 40000;
    // The size of each file is the number in its name, so a status paired with the wrong name
    // shows: f123 must report 123 bytes.
    for (int i = 0; i < many; ++i) {
        const int fd = open(tree.Path("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, i), 0);
        close(fd);
    }
    const FolderEntries entries = ListFolderEntries(tree.Key(), false);
    EXPECT_EQ(entries.subfolders, std::vector<std::string>{"sub"});
    std::set<std::string> seen;
    for (const ListedFile& file : entries.files) {
        seen.insert(file.name);
        // Of the names made here only the numbered ones start with f, so stoull gets digits alone.
        if (file.name[0] == 'f') {
            EXPECT_EQ(file.size, std::stoull(file.name.substr(1))) << file.name;
        }
        if (file.name == "sparse") {
            EXPECT_EQ(file.size, 1ULL << 40);
        }
        if (file.name == ".dotfile") {
            EXPECT_EQ(file.size, 7u);
        }
    }
    // A set drops repeats, so equal sizes mean that no name was listed twice.
    EXPECT_EQ(seen.size(), entries.files.size());
    // 40,000 numbered files, .dotfile and sparse make 40,002. The link adds one if it could be
    // made, and counts as a file although it points to a folder.
    EXPECT_EQ(entries.files.size(), many + 2u + (seen.count("link") ? 1u : 0u));
    EXPECT_EQ(ListFolderEntries(tree.Key(), true).subfolders.size(), 2u);
    EXPECT_TRUE(HasListedEntry(tree.Key(), false));
    EXPECT_TRUE(ListFolderEntries(tree.Path("missing/"), false).files.empty());
}

// The packed listing holds what the listing of strings holds, in the same order, every byte of
// odd and long names included.
TEST(FolderEntriesTest, APackedListingIsTheListingOfStrings)
{
    TempTree tree;
    for (const std::string& name : {std::string("a"), std::string(255, 'n'), std::string("\xff\x01 x"),
                                    std::string(".dot"), std::string("Z")})
        tree.Folder(name);
    tree.File("file", 1);
    for (bool dots : {false, true}) {
        const std::vector<std::string> strings = ListSubfolderNames(tree.Key(), dots);
        const NameList packed = ListSubfolderNamesPacked(tree.Key(), dots);
        ASSERT_EQ(packed.Size(), strings.size());
        for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(packed[i], strings[i]) << i;
        // Five folders were made; without dots .dot drops out, and the plain file counts in
        // neither listing.
        EXPECT_EQ(strings.size(), dots ? 5u : 4u);
    }
    EXPECT_EQ(ListSubfolderNamesPacked(tree.Path("missing/"), false).Size(), 0u);
}

}  // namespace
