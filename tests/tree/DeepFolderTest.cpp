// SPDX-License-Identifier: GPL-3.0-or-later

// Folders deeper than the system's path limit: they are listed, probed, kept by a rescan's
// pruning and found by path like any other.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TreeHarness.h"
#include "platform/fs/SubfolderListing.h"
#include "resources/CommandIds.h"

namespace {

// Runs tree commands on folders whose full path is longer than PATH_MAX. The 22 names of 200
// bytes, each with its slash, already make 22 * 201 = 4422 bytes, above the 4096 of Linux. SetUp
// builds the chain on disk and keeps its full path in `deepest`; the tests then walk the tree to
// the same folder and compare paths, child names and messages.
class DeepFolders : public TreeHarness {
protected:
    // deep/ then kLevels folders named `name`; the last but one also holds "sibling/" (no
    // subfolders), the last holds "leaf/".
    static constexpr int kLevels = 22;
    // 200 bytes fit the 255 that common Linux file systems allow for one name, so just the whole
    // path is too long, not a single component.
    const std::string name = std::string(200, 'd');

    void SetUp() override
    {
        TreeHarness::SetUp();
        // The extra folders are made relative to the open descriptor, since an absolute path this
        // long would fail with ENAMETOOLONG. At level 21 the descriptor is the last folder's
        // parent and the last folder already exists in it, so openat can reach it to add leaf/.
        deepest = fixture.Chain("deep", kLevels, name, [this](int fd, int level) {
            if (level != kLevels - 1) return;
            mkdirat(fd, "sibling", 0755);
            const int last = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            mkdirat(last, "leaf", 0755);
            close(last);
        });
        // Guards the premise: on a shorter path the tests would pass without ever crossing the
        // limit. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_GT(deepest.size(), size_t(PATH_MAX));
    }
    // Expands from the root down the chain and returns the deepest folder's node.
    FolderNode* ExpandDown()
    {
        ExpandAndSettle(Root());
        FolderNode* node = Child(Root(), "deep");
        // Each round expands a node before looking for its child. A missing level ends the loop
        // with null, so callers assert the result first. The last node is returned unexpanded; a
        // test that wants leaf/ expands it itself.
        for (int level = 0; node && level < kLevels; ++level) {
            ExpandAndSettle(node);
            node = Child(node, name);
        }
        return node;
    }

    std::string deepest;
};

TEST_F(DeepFolders, AreListedAndProbedBelowThePathLimit)
{
    FolderNode* last = ExpandDown();
    ASSERT_NE(last, nullptr) << "every level listed";
    EXPECT_EQ(last->Path(), deepest);
    FolderNode* parent = last->Parent();
    EXPECT_EQ(ChildNames(parent), (std::set<std::string>{name, "sibling"}));
    // Asked before `last` is expanded, so the answer can't come from its own listing.
    EXPECT_TRUE(tree().HasChildrenIndicator(last)) << "probed: it holds leaf/";
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(parent, "sibling"))) << "probed: empty";
    ExpandAndSettle(last);
    EXPECT_EQ(ChildNames(last), std::set<std::string>{"leaf"});
}

TEST_F(DeepFolders, ARescanKeepsThemAndFindsThemByPath)
{
    FolderNode* last = ExpandDown();
    ASSERT_NE(last, nullptr);
    ExpandAndSettle(last);
    // Pruning before a rescan removes only folders that are gone, at any depth.
    ASSERT_TRUE(doc.PrepareRescan(fixture.Path()));
    FolderNode* found = tree().FirstRootItem();
    ASSERT_TRUE(view->FindItemByPath(found, deepest + "leaf/"));
    // FindItemByPath moves `found` from the root item to the match. Comparing its parent with
    // `last` by pointer shows that the nodes made before PrepareRescan are still the ones in the
    // tree.
    EXPECT_EQ(found->Parent(), last);
    EXPECT_NE(Child(last->Parent(), "sibling"), nullptr);
}

}  // namespace

namespace {

TEST_F(DeepFolders, DeleteMovesOneToTheTrashThroughItsOpenParent)
{
    TempTree trashHome;  // on the fixture's file system: the home trash takes it
    const char* old = getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may not survive the setenv below.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (trashHome.Path() + "data").c_str(), 1);
    services->answerMessage = [this](const QString& text, const QString&, auto) {
        messages.push_back(text.toStdString());
        return QMessageBox::Yes;
    };
    FolderNode* last = ExpandDown();
    ASSERT_NE(last, nullptr);
    FolderNode* parent = last->Parent();
    // The path is kept as a string, since the sibling's node is gone after the delete.
    const std::string sibling = parent->Path() + "sibling/";
    // This path is over the limit too (21 * 201 = 4221 bytes for the names alone). Finding the
    // folder here first makes the later false mean that it is gone, not that it can't be reached.
    ASSERT_TRUE(IsFolderPath(sibling));
    tree().SelectItem(Child(parent, "sibling"));
    Run(Cmd::ID_DELETE_FOLDER);
    EXPECT_EQ(messages.size(), 1u) << "only the question: " << messages.back();
    EXPECT_FALSE(IsFolderPath(sibling));
    EXPECT_TRUE(IsFolderPath(trashHome.Path() + "data/Trash/files/sibling"));
    EXPECT_EQ(Child(parent, "sibling"), nullptr);
    EXPECT_NE(Child(parent, name), nullptr);
    if (saved.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST_F(DeepFolders, ExploreSaysWhyNoFileManagerCanOpenOne)
{
    services->answerMessage = [this](const QString& text, const QString&, auto) {
        messages.push_back(text.toStdString());
        return QMessageBox::Ok;
    };
    // A reference, so it shows the folders opened by both commands below.
    const std::vector<std::string>& opened = services->opened;
    FolderNode* last = ExpandDown();
    ASSERT_NE(last, nullptr);
    tree().SelectItem(last);
    Run(Cmd::ID_EXPLORE_FOLDER);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(messages.size(), 1u);
    // rfind from position 0 is a prefix test. What follows the prefix is left open up to the
    // closing phrase checked next.
    EXPECT_EQ(messages[0].rfind("Cannot show the folder " + name + " in a file manager. Its path is ", 0), 0u)
        << messages[0];
    EXPECT_NE(messages[0].find("no file manager can open it."), std::string::npos);
    // A folder above the limit still goes to the file manager.
    tree().SelectItem(Child(Root(), "deep"));
    Run(Cmd::ID_EXPLORE_FOLDER);
    EXPECT_EQ(opened, std::vector<std::string>{fixture.Path() + "deep/"});
}

TEST_F(DeepFolders, AsteriskListsTheWholeChain)
{
    tree().SelectItem(Root());
    QTest::keyClick(&tree(), Qt::Key_Asterisk);
    FolderNode* node = Child(Root(), "deep");
    // Nothing is expanded by hand here: the one key press must have opened each level by the time
    // keyClick returns.
    for (int level = 0; node && level < DeepFolders::kLevels; ++level) {
        EXPECT_TRUE(node->IsExpanded()) << level;
        node = Child(node, name);
    }
    ASSERT_NE(node, nullptr) << "every level listed";
    EXPECT_EQ(node->Path(), deepest);
    EXPECT_EQ(ChildNames(node->Parent()), (std::set<std::string>{name, "sibling"}));
    EXPECT_EQ(ChildNames(node), std::set<std::string>{"leaf"});
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(node, "leaf")));
    EXPECT_EQ(tree().Model().Inconsistency(), "");
}

}  // namespace
