// SPDX-License-Identifier: GPL-3.0-or-later

// Probe workers and the document's reset: nobody waits for the user-interface thread, so a
// reset always ends within its wait, and results for deleted items are dropped.
#include <filesystem>
#include <thread>

#include "TreeHarness.h"
#include "engine/ScanFlags.h"

namespace {

using ProbeThreads = TreeHarness;

// Holds a worker in the seam until the flag is set (or a safety limit passes).
void HoldUntil(const std::atomic<bool>& flag)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag.load() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
}

TEST_F(ProbeThreads, ResetWhileProbesRunEndsWithinItsWait)
{
    for (int i = 0; i < 50; ++i) fixture.Folder("Many/f" + std::to_string(i));
    std::atomic<bool> entered{false};
    view->m_beforeProbeItem = [&](const std::string&) {
        entered = true;
        // Held until the reset asks it to stop, as a worker in the middle of a slow disk is.
        while (!g_stopScans.load()) std::this_thread::yield();
    };
    tree().SetExpanded(Root(), true);
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    doc.m_resetWait = std::chrono::milliseconds(10000);
    doc.OnNewDocument();
    doc.SendInitialUpdate();
    EXPECT_TRUE(messages.empty()) << "every worker ended in time";
    EXPECT_EQ(g_stopScans.load(), 0u) << "the new session starts clear";
    EXPECT_EQ(tree().ItemCount(), 0u);
    QCoreApplication::processEvents();  // late results, if any, find no items
}

TEST_F(ProbeThreads, ResultsForItemsDeletedMeanwhileAreSkipped)
{
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    view->m_beforeProbeItem = [&](const std::string&) {
        held = true;
        HoldUntil(release);
    };
    tree().SetExpanded(Root(), true);
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    // Alpha goes while the probe still holds its id; Beta and Gamma stay.
    const uint64_t alphaId = tree().IdOf(Child(Root(), "Alpha"));
    tree().DeleteItem(Child(Root(), "Alpha"));
    release = true;
    ASSERT_TRUE(WaitFor([&] { return settled >= 3; }));
    EXPECT_EQ(tree().FindById(alphaId), nullptr);
    EXPECT_EQ(ChildNames(Root()), (std::set<std::string>{"Beta", "Gamma"}));
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(Root(), "Beta")));
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(Root(), "Gamma")));
}

TEST_F(ProbeThreads, RelistingWhileAProbeRunsDropsTheOldResults)
{
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    view->m_beforeProbeItem = [&](const std::string&) {
        held = true;
        HoldUntil(release);
    };
    ScanAndWait(fixture.Path());
    tree().SetExpanded(Root(), true);
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    // A refresh re-lists the children (new ids, probed at once): Gamma gains a subfolder first.
    fixture.Folder("Gamma/Sub");
    tree().SelectItem(Root());
    view->RefreshSelectedFolder();
    release = true;
    ASSERT_TRUE(WaitFor([&] { return settled >= 3; }));
    EXPECT_TRUE(tree().HasChildrenIndicator(Child(Root(), "Gamma")))
        << "a stale 'no subfolder' from the first probe must not reach the new item";
}

TEST_F(ProbeThreads, FoldersThatVanishMultiplyOrAreRenamedBeforeTheProbeGiveTheDisksAnswer)
{
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    view->m_beforeProbeItem = [&](const std::string&) {
        held = true;
        HoldUntil(release);
    };
    ScanAndWait(fixture.Path());
    tree().SetExpanded(Root(), true);
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    ASSERT_EQ(ChildNames(Root()), (std::set<std::string>{"Alpha", "Beta", "Gamma"}));
    // Between the listing and the probe: Alpha loses its subfolders, Beta is renamed, Gamma
    // gains one, and a new sibling appears.
    std::filesystem::remove_all(fixture / "Alpha/Inner");
    std::filesystem::rename(fixture / "Beta", fixture / "Beta2");
    fixture.Folder("Gamma/New");
    fixture.Folder("Delta/Sub");
    release = true;
    ASSERT_TRUE(WaitFor([&] { return settled >= 3; }));
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(Root(), "Alpha")));
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(Root(), "Beta")));
    EXPECT_TRUE(tree().HasChildrenIndicator(Child(Root(), "Gamma")));
    EXPECT_EQ(tree().Model().Inconsistency(), "");
    tree().SetExpanded(Child(Root(), "Beta"), true);  // gone: lists nothing
    EXPECT_EQ(Child(Root(), "Beta")->ChildCount(), 0u);

    // A refresh shows the folder as it is now.
    tree().SelectItem(Root());
    view->RefreshSelectedFolder();
    const std::set<std::string> now{"Alpha", "Beta2", "Delta", "Gamma"};
    ASSERT_TRUE(WaitFor([&] { return ChildNames(Root()) == now; }));
    EXPECT_TRUE(WaitFor([&] { return tree().HasChildrenIndicator(Child(Root(), "Delta")); }));
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(Root(), "Alpha")));
    EXPECT_EQ(tree().Model().Inconsistency(), "");
}

TEST_F(ProbeThreads, AViewDestroyedWhileItsProbeRunsIsNeverCalled)
{
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    view->m_beforeProbeItem = [&](const std::string&) {
        held = true;
        HoldUntil(release);
    };
    tree().SetExpanded(Root(), true);
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    delete view;
    view = nullptr;
    release = true;
    doc.StopAndClear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc.GetTreeView(), nullptr);
}

}  // namespace
