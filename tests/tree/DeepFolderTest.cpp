// Folders deeper than the system's path limit: they are listed, probed, kept by a rescan's
// pruning and found by path like any other.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TreeHarness.h"

namespace {

class DeepFolders : public TreeHarness {
protected:
    // deep/ then kLevels folders named `name`; the last but one also holds "sibling/" (no
    // subfolders), the last holds "leaf/".
    static constexpr int kLevels = 22;
    const std::string name = std::string(200, 'd');

    void SetUp() override
    {
        TreeHarness::SetUp();
        deepest = fixture.Chain("deep", kLevels, name, [this](int fd, int level) {
            if (level != kLevels - 1) return;
            mkdirat(fd, "sibling", 0755);
            const int last = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            mkdirat(last, "leaf", 0755);
            close(last);
        });
        ASSERT_GT(deepest.size(), size_t(PATH_MAX));
    }
    // Expands from the root down the chain and returns the deepest folder's node.
    FolderNode* ExpandDown()
    {
        ExpandAndSettle(Root());
        FolderNode* node = Child(Root(), "deep");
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
    EXPECT_EQ(found->Parent(), last);
    EXPECT_NE(Child(last->Parent(), "sibling"), nullptr);
}

}  // namespace

namespace {

TEST_F(DeepFolders, AsteriskListsTheWholeChain)
{
    tree().SelectItem(Root());
    QTest::keyClick(&tree(), Qt::Key_Asterisk);
    FolderNode* node = Child(Root(), "deep");
    for (int level = 0; node && level < DeepFolders::kLevels; ++level) {
        EXPECT_TRUE(node->IsExpanded()) << level;
        node = Child(node, name);
    }
    ASSERT_NE(node, nullptr) << "every level listed";
    EXPECT_EQ(node->Path(), deepest);
    EXPECT_EQ(ChildNames(node->Parent()), (std::set<std::string>{name, "sibling"}));
    EXPECT_EQ(ChildNames(node), std::set<std::string>{"leaf"});
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(node, "leaf")));
    EXPECT_TRUE(tree().Model().IsConsistent());
}

}  // namespace
