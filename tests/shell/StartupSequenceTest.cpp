// SPDX-License-Identifier: GPL-3.0-or-later

// The start-up sequence when the splash window closes: New User Tips or the automatic scan.
#include <gtest/gtest.h>

#include "ShellHarness.h"

namespace {

// Stores start-up options, starts the program, closes the splash with a key and checks whether the
// tips dialog opened and a scan ran. The table drives one parameterised test, which also checks
// the tips option saved at exit; two further tests cover a tree without top-level items. Options
// and the dialog answer must be set before the step that reads them: the options before Start(),
// the answer before the splash closes.
struct StartupCase {
    const char* name;
    int storedTips;       // -1: nothing stored (a first start)
    int storedAutoStart;  // -1: nothing stored
    DialogAnswer answer;
    bool dialogShown;
    bool scanned;
    int tipsStoredAtExit;
};

// The dialog takes precedence: with both options at 1, Continue leads to no scan although
// AutoStart is on. In the two TipsOff rows no dialog opens, so their StartScan answer is never
// used and AutoStart alone decides.
const StartupCase kStartupCases[] = {
    {"FirstStartStartScan", -1, -1, DialogAnswer::StartScan, true, true, 1},
    {"FirstStartContinue", -1, -1, DialogAnswer::Continue, true, false, 1},
    {"FirstStartEscape", -1, -1, DialogAnswer::Escape, true, false, 1},
    {"BoxClearedContinue", -1, -1, DialogAnswer::ClearBoxThenContinue, true, false, 0},
    {"BoxClearedEscape", -1, -1, DialogAnswer::ClearBoxThenEscape, true, false, 0},
    {"BoxClearedStartScan", -1, -1, DialogAnswer::ClearBoxThenStartScan, true, true, 0},
    {"TipsAndAutoStartContinue", 1, 1, DialogAnswer::Continue, true, false, 1},
    {"TipsOffAutoStartOn", 0, 1, DialogAnswer::StartScan, false, true, 0},
    {"TipsOffAutoStartOff", 0, 0, DialogAnswer::StartScan, false, false, 0},
};

class StartupSequenceTest : public ShellHarness,
                            public ::testing::WithParamInterface<StartupCase> {};

}  // namespace

TEST_P(StartupSequenceTest, DialogAndScanFollowTheStoredOptions)
{
    const StartupCase& c = GetParam();
    // A value of -1 leaves the entry absent, so the program falls back on its own default as on a
    // first start.
    if (c.storedTips >= 0) Store("Startup Options", "New User Tips", c.storedTips);
    if (c.storedAutoStart >= 0) Store("Startup Options", "AutoStart", c.storedAutoStart);
    answer = c.answer;
    Start();
    EXPECT_TRUE(dialogs.empty()) << "nothing runs before the splash window closes";
    CloseSplashWithKey();

    // Must be an ASSERT, because the checks below index element 0.
    ASSERT_EQ(dialogs.size(), c.dialogShown ? 1u : 0u);
    if (c.dialogShown) {
        EXPECT_EQ(dialogs[0], Res::IDD_NEW_USER_TIPS);
        EXPECT_TRUE(boxTickedWhenShown[0]) << "the box shows ticked";
    }
    if (c.scanned) {
        EXPECT_TRUE(WaitForScanOf(fixture.Path()));
        ASSERT_NE(tree()->GetSelectedItemData(), nullptr);
        EXPECT_EQ(tree()->GetSelectedItemData()->Path(), fixture.Path())
            << "the first item is selected";
    } else {
        EXPECT_EQ(Workers(), 0u) << "no scan was started";
    }
    // Closes the frame so that the options are saved. In the BoxCleared rows this turns the
    // default 1 into a stored 0, whichever button ended the dialog.
    Stop();
    EXPECT_EQ(Stored("Startup Options", "New User Tips"), c.tipsStoredAtExit);
}

// The row name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Cases, StartupSequenceTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto& info) { return std::string(info.param.name); });

class StartupWithoutRootsTest : public ShellHarness {};

TEST_F(StartupWithoutRootsTest, StartScanWithNoTopLevelItemScansNothing)
{
    // Drives off and no folder added: the tree is empty, so there is nothing to scan.
    Store("Startup Options", "Auto Add Drives", 0);
    // The dialog still opens and its scan button is clicked; only the empty tree keeps a scan from
    // starting.
    answer = DialogAnswer::StartScan;
    Start();
    EXPECT_EQ(tree()->Tree().TopLevelCount(), 0);
    CloseSplashWithKey();
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(Workers(), 0u);
}

TEST_F(StartupWithoutRootsTest, AutoStartWithNoTopLevelItemScansNothing)
{
    Store("Startup Options", "Auto Add Drives", 0);
    // With tips off the sequence goes past the dialog to the automatic scan, which must also cope
    // with having no first item.
    Store("Startup Options", "New User Tips", 0);
    Store("Startup Options", "AutoStart", 1);
    Start();
    CloseSplashWithKey();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(Workers(), 0u);
}
