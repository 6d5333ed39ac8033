// SPDX-License-Identifier: GPL-3.0-or-later

// Reaching an entry below a scanned folder again: no link followed below the folder, at any
// length of the path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/EntryBelow.h"
#include "tests/support/TempTree.h"

namespace {

// Builds a tree with links, a plain file and a very deep chain, then reaches entries in it from a
// given root and compares the outcome with a table. Failures are compared by kind alone. An entry
// that is reached must also have the right type and name, and be the same file its parent folder
// holds under that name.
TEST(EntryBelow, ReachesOnlyWhatLiesBelowTheRootWithoutALinkOnTheWay)
{
    TempTree tree, outside;
    outside.File("file", 3);
    tree.File("scan/sub/file", 5);
    tree.File("scan/plain", 1);
    if (!tree.TrySymlink("scan/link", outside.Path()) ||
        !tree.TrySymlink("scan/fileLink", tree / "scan/plain"))
        GTEST_SKIP() << "no symbolic links here";
    // Deeper than the path limit, with a link to the outside 110 names down.
    const std::string name(40, 'd');
    // The callback works from the open folder because a full path would be too long there. At
    // level 119 it adds one more name, so the file lies in the 120th folder, where the returned
    // path ends.
    const std::string deepest = tree.Chain("scan/deep", 120, name, [&](int fd, int level) {
        if (level == 110) {
            ASSERT_EQ(symlinkat(outside.Path().c_str(), fd, "hop"), 0);
        }
        if (level == 119) TempTree::FileAt(fd, name + "/file", 2);
    });
    std::string hop = tree / "scan/deep/";
    for (int i = 0; i < 110; ++i) hop += name + "/";
    hop += "hop/file";
    ASSERT_GT(hop.size(), size_t{PATH_MAX});

    struct Case {
        const char* name;
        std::string root, path;
        ReachFailure failure;
        mode_t type = 0;
    };
    const std::string scan = tree / "scan/";
    // A link counts as a change only below the root: link/file fails from scan/, yet is reached
    // when link/ itself is the root.
    const Case cases[] = {
        {"a file two names down", scan, scan + "sub/file", ReachFailure::None, S_IFREG},
        {"a link on the way", scan, scan + "link/file", ReachFailure::Changed},
        {"a link as the entry itself", scan, scan + "fileLink", ReachFailure::None, S_IFLNK},
        {"a file on the way", scan, scan + "plain/x", ReachFailure::Changed},
        {"a missing name on the way", scan, scan + "none/x", ReachFailure::Gone},
        {"a missing entry", scan, scan + "sub/none", ReachFailure::Gone},
        {"the root's own entry, a link", scan + "link/", scan + "link", ReachFailure::None,
         S_IFLNK},
        {"below a root given as a link", scan + "link/", scan + "link/file", ReachFailure::None,
         S_IFREG},
        {"outside the root", scan + "sub/", scan + "plain", ReachFailure::Failed},
        {"a \"..\" name", scan, scan + "sub/../plain", ReachFailure::Failed},
        {"beyond the path limit", scan, deepest + "file", ReachFailure::None, S_IFREG},
        {"a link on the way beyond the path limit", scan, hop, ReachFailure::Changed},
    };
    for (const Case& c : cases) {
        const ReachedEntry entry = ReachEntryBelow(c.root, c.path);
        EXPECT_EQ(entry.Failure(), c.failure) << c.name << " (errno " << entry.Error() << ")";
        if (c.failure != ReachFailure::None) continue;
        EXPECT_EQ(entry.Status().st_mode & S_IFMT, c.type) << c.name;
        EXPECT_EQ(entry.Name(), c.path.substr(c.path.rfind('/') + 1)) << c.name;
        struct stat named {};
        // Asking the parent by name keeps this short for the deep entry too, and not following
        // links compares fileLink itself, not the plain file it points to.
        EXPECT_EQ(fstatat(entry.Parent(), entry.Name().c_str(), &named, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_EQ(IdentityOf(named), IdentityOf(entry.Status())) << c.name;
    }
}

}  // namespace
