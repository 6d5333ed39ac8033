// SPDX-License-Identifier: GPL-3.0-or-later

// Documents keep their views in order and tell every view but the sender to catch up.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "FileDialogAnswer.h"
#include "resources/CommandIds.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"

namespace {

// Counts the calls of each hook. Sender and hint are overwritten on every update, so after two
// updates the arguments of the second are left.
class CountingView : public View {
public:
    void OnInitialUpdate() override { ++initialUpdates; }
    void OnUpdate(View* s, int h, QObject*) override
    {
        ++updates;
        sender = s;
        hint = h;
    }
    int initialUpdates = 0;
    int updates = 0;
    View* sender = nullptr;
    // Starts at -1, so that a hint that was delivered, such as 7, can't be mistaken for no update
    // at all.
    int hint = -1;
};

TEST(DocumentView, ViewsKeepTheOrderTheyWereAdded)
{
    Document doc;
    CountingView a, b, c;
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&c);
    doc.AddView(&b);  // already there: no second entry
    EXPECT_EQ(doc.Views(), (std::vector<View*>{&a, &b, &c}));
    EXPECT_EQ(doc.GetView(1), &b);
    // With three views the last index is 2; one past it gives null.
    EXPECT_EQ(doc.GetView(3), nullptr);
    // Adding a view also sets its way back to the document.
    EXPECT_EQ(b.GetDocument(), &doc);
}

TEST(DocumentView, UpdateAllViewsSkipsTheSender)
{
    Document doc;
    CountingView a, b, c;
    for (View* v : {&a, &b, &c}) doc.AddView(v);
    doc.UpdateAllViews(&a, 7);
    EXPECT_EQ(a.updates, 0);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(c.updates, 1);
    EXPECT_EQ(b.sender, &a);
    EXPECT_EQ(c.hint, 7);
    // Without a sender no view is skipped, so `a` goes from 0 updates to 1.
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(a.updates, 1);
}

TEST(DocumentView, InitialUpdateReachesEveryView)
{
    Document doc;
    CountingView a, b;
    doc.AddView(&a);
    doc.AddView(&b);
    doc.SendInitialUpdate();
    EXPECT_EQ(a.initialUpdates, 1);
    EXPECT_EQ(b.initialUpdates, 1);
}

TEST(DocumentView, ADestroyedViewLeavesTheList)
{
    Document doc;
    CountingView a;
    {
        // Destroyed at the end of this block while the document lives on, so its entry must go
        // with it; otherwise the update below would call a dead view.
        CountingView b;
        doc.AddView(&a);
        doc.AddView(&b);
    }
    EXPECT_EQ(doc.Views(), (std::vector<View*>{&a}));
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(a.updates, 1);
}

TEST(DocumentView, ViewsOutliveTheirDocumentSafely)
{
    // Declared outside the block so that the document dies first; the view must then forget it.
    CountingView a;
    {
        Document doc;
        doc.AddView(&a);
    }
    EXPECT_EQ(a.GetDocument(), nullptr);
}

TEST(DocumentView, SaveAsksInTheFolderOfTheFileSavedLast)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("saved") && QDir(dir.path()).mkpath("elsewhere"));
    // Absolute, as OpenedIn() gives the dialog's folder in that form and the two are compared as
    // text.
    const QString saved = QDir(dir.path() + "/saved").absolutePath();
    {
        Document doc;
        // Must exist before the command: its timer answers the dialog while the command is still
        // running.
        FileDialogAnswer user(saved + "/one.txt");
        ASSERT_TRUE(doc.OnCommand(Cmd::ID_FILE_SAVE));
        ASSERT_TRUE(user.Answered());
    }
    {
        // A dialog of another kind (a folder chosen elsewhere) does not move where Save opens.
        FileDialogAnswer user(dir.path() + "/elsewhere");
        QFileDialog::getExistingDirectory(nullptr, {}, dir.path(), QFileDialog::ShowDirsOnly);
        ASSERT_TRUE(user.Answered());
    }
    // A new document, so the folder can't have been remembered in the first one.
    Document doc;
    FileDialogAnswer user(saved + "/two.txt");
    ASSERT_TRUE(doc.OnCommand(Cmd::ID_FILE_SAVE));
    ASSERT_TRUE(user.Answered());
    EXPECT_EQ(user.OpenedIn().toStdString(), saved.toStdString());
}

}  // namespace
