// SPDX-License-Identifier: GPL-3.0-or-later

// What the tree shows and selects as rows come and go: a new top-level row is charted at once,
// taking focus selects no row, and a collapse never leaves the selection on a hidden row.
#include <QFocusEvent>

#include "TreeHarness.h"
#include "resources/CommandIds.h"

class TreeState : public TreeHarness {};

TEST_F(TreeState, ANewTopLevelRowIsChartedAtOnce)
{
    ShowWindow();
    for (const char* folder : {"Alpha", "Gamma"}) {
        SCOPED_TRACE(folder);
        const int updates = chart->UpdateCount();
        std::string path = fixture / folder;
        view->AddRootItem(path);
        EXPECT_EQ(chart->UpdateCount(), updates + 1) << "the charts catch up with the new row";
    }
}

TEST_F(TreeState, TakingFocusSelectsNoRow)
{
    ShowWindow();
    // As a window manager gives the focus when it activates the window.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&tree(), &focusIn);
    EXPECT_EQ(tree().SelectedItem(), nullptr);
    std::string shown = "nothing";
    view->GetSelectedPath(shown);
    EXPECT_EQ(shown, "nothing") << "the status pane shows no folder";
    Run(Cmd::ID_START_FOLDER_SCAN);
    EXPECT_EQ(doc.RegisteredWorkerCount(), 0u) << "nothing is scanned";
    // The keyboard still reaches the first row.
    QTest::keyClick(&tree(), Qt::Key_Down);
    EXPECT_EQ(tree().SelectedItem(), Root());
}

TEST_F(TreeState, CollapsingMovesAHiddenSelectionToTheCollapsedItem)
{
    ExpandAndSettle(Root());
    FolderNode* alpha = Child(Root(), "Alpha");
    FolderNode* gamma = Child(Root(), "Gamma");
    ExpandAndSettle(alpha);
    FolderNode* inner = Child(alpha, "Inner");
    ExpandAndSettle(inner);

    tree().SelectItem(inner);
    tree().SetExpanded(alpha, false);
    EXPECT_EQ(tree().SelectedItem(), alpha);

    tree().SetExpanded(alpha, true);
    tree().SelectItem(gamma);
    tree().SetExpanded(alpha, false);
    EXPECT_EQ(tree().SelectedItem(), gamma) << "a selection the collapse does not hide stays";

    tree().SetExpanded(alpha, true);
    tree().SelectItem(Child(inner, "Deep"));
    tree().SetExpanded(Root(), false);
    EXPECT_EQ(tree().SelectedItem(), Root()) << "from three levels down";
    std::string shown;
    view->GetSelectedPath(shown);
    EXPECT_EQ(shown, fixture.Path());
}
