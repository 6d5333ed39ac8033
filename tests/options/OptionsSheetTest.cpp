// SPDX-License-Identifier: GPL-3.0-or-later

// The Options command: the never-chosen target size, when the rescan question is asked and
// what it starts, the pages' checks, and the pages that apply nothing unless they were opened.
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "EventWait.h"
#include "OptionsHarness.h"
#include "options/CClusterSizesPage.h"
#include "platform/fs/Volumes.h"
#include "resources/CommandIds.h"
#include "tests/support/TempTree.h"

namespace {

// Whole scripts for RunSheet, for tests in which the user changes nothing before closing the
// sheet.
void PressOk(PropertySheet& sheet) { sheet.PressOk(); }
void PressCancel(PropertySheet& sheet) { sheet.PressCancel(); }

}  // namespace

// ---- The target size that was never chosen ----

struct UnchosenCase {
    const char* name;
    // What the desktop answers for the current folder's cluster size; nullopt stands for a query
    // that fails.
    std::optional<uint32_t> folderQuery;
    // The size both shown in the box and kept in the document: the answer itself, or 0 when the
    // query failed.
    uint32_t expected;
};

class UnchosenTargetSize : public OptionsHarness,
                           public ::testing::WithParamInterface<UnchosenCase> {};

TEST_P(UnchosenTargetSize, IsReplacedWhenTheSheetOpensAndStaysAfterCancel)
{
    currentFolderClusterSize = GetParam().folderQuery;
    // All bits set marks a size that was never chosen. The fixture's new document starts with it,
    // and the sheet replaces it on opening.
    ASSERT_EQ(doc.m_targetClusterSize, 0xFFFFFFFFu);
    QString shown;
    EXPECT_EQ(RunSheet([&](PropertySheet& sheet) {
                  shown = SizeEdit()->text();
                  sheet.PressCancel();
              }),
              Res::IDCANCEL);
    // The replacement is made as the sheet opens, not by OK, so it outlives the Cancel above.
    EXPECT_EQ(doc.m_targetClusterSize, GetParam().expected);
    EXPECT_EQ(shown.toStdString(), std::to_string(GetParam().expected));
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Query, UnchosenTargetSize,
                         ::testing::Values(UnchosenCase{"answered", 8192, 8192},
                                           UnchosenCase{"failed", std::nullopt, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// 0 is a real choice, distinct from the 0xFFFFFFFF mark. The desktop would answer 4096 here, so a
// sheet that took 0 for unchosen would show up as 4096.
TEST_F(OptionsHarness, AChosenTargetSizeIsNotReplaced)
{
    doc.m_targetClusterSize = 0;
    RunSheet(PressCancel);
    EXPECT_EQ(doc.m_targetClusterSize, 0u);
}

TEST_F(OptionsHarness, TheDocumentsCommandAsksTheCurrentFolderAndRunsTheSheet)
{
    currentFolderClusterSize = 8192;
    bool ran = false;
    QString caption;
    QStringList tabs;
    // Installed directly instead of through RunSheet, because the sheet is to be opened by the
    // document's own command. `current` stays null on this path, so the script uses only the sheet
    // it is handed.
    services->answerSheet = [&](PropertySheet& sheet) {
        ran = true;
        caption = sheet.windowTitle();
        for (int i = 0; i < sheet.Tabs()->count(); ++i) tabs << sheet.Tabs()->tabText(i);
        EXPECT_EQ(sheet.ActiveIndex(), kPageClusterSizes);
        sheet.PressCancel();
    };
    EXPECT_TRUE(doc.OnCommand(Cmd::ID_OPTIONS));
    EXPECT_TRUE(ran);
    EXPECT_EQ(caption, "Options");
    EXPECT_EQ(tabs, QStringList({"Cluster Sizes", "Startup", "Scanning", "History",
                                 "Skipped Folders"}));
    // The mark was still in place when the command ran, so this value shows that the current
    // folder was asked.
    EXPECT_EQ(doc.m_targetClusterSize, 8192u);
}

// ---- OK: the question and the charts ----

TEST_F(OptionsHarness, OkWithoutChangesAsksNothingButUpdatesTheCharts)
{
    doc.m_targetClusterSize = 4096;
    EXPECT_EQ(RunSheet(PressOk), Res::IDOK);
    EXPECT_TRUE(messages.empty());
    // OK updates the views once even when no option differs and no question is asked.
    EXPECT_EQ(charts.updates, 1);
    EXPECT_EQ(doc.m_targetClusterSize, 4096u);
    EXPECT_EQ(doc.m_useDriveClusterSize, 1u);
}

TEST_F(OptionsHarness, CancelChangesNoOptionAndLeavesTheChartsAlone)
{
    doc.m_targetClusterSize = 4096;
    RunSheet([&](PropertySheet& sheet) {
        // Both edits would count if taken: the radio alone changes the flag, and 512 differs from
        // 4096.
        Click(kPageClusterSizes, Res::IDC_USE_TARGET_CLUSTER_SIZE);
        TypeSize("512");
        sheet.PressCancel();
    });
    EXPECT_EQ(doc.m_targetClusterSize, 4096u);
    EXPECT_EQ(doc.m_useDriveClusterSize, 1u);
    EXPECT_EQ(charts.updates, 0);
}

// One change made through the sheet. `before` sets the document up, `user` acts while the sheet is
// open, and `check` reads the document after OK. `asks` says whether the rescan question must
// appear.
struct OptionChange {
    const char* name;
    std::function<void(CDorvaneDoc&)> before;
    std::function<void(OptionsHarness&)> user;
    bool asks;
    std::function<void(const CDorvaneDoc&)> check;
};

class OptionChanges : public OptionsHarness, public ::testing::WithParamInterface<OptionChange> {};

// No answer is queued, so the harness says No to the question. The checks at the end therefore
// also show that the options are taken when the rescan is declined.
TEST_P(OptionChanges, AskTheQuestionOnlyWhenTheTotalsOfAScanWouldChange)
{
    doc.m_targetClusterSize = 4096;
    // Runs after the 4096 is set and before the sheet opens, so a case can override the starting
    // state and the pages are filled from it.
    GetParam().before(doc);
    EXPECT_EQ(RunSheet([&](PropertySheet& sheet) {
                  GetParam().user(*this);
                  sheet.PressOk();
              }),
              Res::IDOK);
    if (GetParam().asks) {
        ASSERT_EQ(messages.size(), 1u);
        // The cluster-size words only when the rounding changed; counting changes say so.
        const std::string name = GetParam().name;
        // Matched by case name: a new case that changes what is counted, not how sizes are
        // rounded, has to be added here, or the cluster-size wording is expected of it.
        const bool counting = name == "HardLinksCountedOnce" || name == "DotFoldersCounted";
        EXPECT_EQ(messages[0].text, counting ? kRecalcCountingQuestion : kRecalcQuestion);
        EXPECT_EQ(messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    } else {
        EXPECT_TRUE(messages.empty());
    }
    // One update for each OK, whether or not a question came first.
    EXPECT_EQ(charts.updates, 1);
    GetParam().check(doc);
}

const auto kNothing = [](CDorvaneDoc&) {};

INSTANTIATE_TEST_SUITE_P(
    Sheet, OptionChanges,
    ::testing::Values(
        OptionChange{"OtherRadioSameSize", kNothing,
                     [](OptionsHarness& h) {
                         // Only the flag changes. The size stays 4096, yet the question is due,
                         // since files are now rounded to that size and no longer to each drive's
                         // own.
                         h.Click(0, Res::IDC_USE_TARGET_CLUSTER_SIZE);
                     },
                     true,
                     [](const CDorvaneDoc& d) {
                         EXPECT_EQ(d.m_useDriveClusterSize, 0u);
                         EXPECT_EQ(d.m_targetClusterSize, 4096u);
                     }},
        OptionChange{"BackToTheDrivesOwnSize",
                     [](CDorvaneDoc& d) { d.m_useDriveClusterSize = 0; },
                     [](OptionsHarness& h) {
                         h.Click(0, Res::IDC_USE_DRIVE_CLUSTER_SIZE);
                     },
                     true, [](const CDorvaneDoc& d) { EXPECT_EQ(d.m_useDriveClusterSize, 1u); }},
        OptionChange{"SizeChangedWhileTheDrivesOwnSizeStaysOn", kNothing,
                     [](OptionsHarness& h) {
                         auto& t = h;
                         // The size box is enabled only under this radio button, so the user
                         // switches to it, types, and switches back. The flag ends as it began, at
                         // 1, while the stored size goes from 4096 to 8192, and that alone brings
                         // the question.
                         t.Click(0, Res::IDC_USE_TARGET_CLUSTER_SIZE);
                         t.TypeSize("8192");
                         t.Click(0, Res::IDC_USE_DRIVE_CLUSTER_SIZE);
                     },
                     true,
                     [](const CDorvaneDoc& d) {
                         EXPECT_EQ(d.m_useDriveClusterSize, 1u);
                         EXPECT_EQ(d.m_targetClusterSize, 8192u);
                     }},
        OptionChange{"ActualAllocation", kNothing,
                     [](OptionsHarness& h) {
                         h.Click(0, Res::IDC_USE_ACTUAL_ALLOCATION);
                     },
                     true,
                     [](const CDorvaneDoc& d) {
                         EXPECT_EQ(d.m_actualAllocation, 1u);
                         // Kept for a return to rounding.
                         EXPECT_EQ(d.m_useDriveClusterSize, 1u);
                     }},
        OptionChange{"FromActualAllocationToTheTargetSize",
                     [](CDorvaneDoc& d) { d.m_actualAllocation = 1; },
                     [](OptionsHarness& h) {
                         // One click has to change two flags: actual allocation goes off, and so
                         // does the drive's own size, which the document had on by default.
                         h.Click(0, Res::IDC_USE_TARGET_CLUSTER_SIZE);
                     },
                     true,
                     [](const CDorvaneDoc& d) {
                         EXPECT_EQ(d.m_actualAllocation, 0u);
                         EXPECT_EQ(d.m_useDriveClusterSize, 0u);
                     }},
        OptionChange{"ActualAllocationKeptAsItWas",
                     [](CDorvaneDoc& d) { d.m_actualAllocation = 1; }, [](OptionsHarness&) {},
                     false, [](const CDorvaneDoc& d) { EXPECT_EQ(d.m_actualAllocation, 1u); }},
        OptionChange{"HardLinksCountedOnce", kNothing,
                     [](OptionsHarness& h) {
                         h.Click(0, Res::IDC_COUNT_LINKS_ONCE);
                     },
                     true, [](const CDorvaneDoc& d) { EXPECT_EQ(d.m_countLinksOnce, 1u); }},
        OptionChange{"DotFoldersCounted", kNothing,
                     [](OptionsHarness& h) {
                         auto& t = h;
                         // A failed ASSERT here leaves only this function; the test body still
                         // goes on to press OK.
                         ASSERT_TRUE(t.current->SetActivePage(2));
                         t.Click(2, Res::IDC_INCLUDE_DOT_FOLDERS);
                     },
                     true, [](const CDorvaneDoc& d) { EXPECT_EQ(d.m_includeDotFolders, 1u); }},
        OptionChange{"OnlyTheThreadCount", kNothing,
                     [](OptionsHarness& h) {
                         auto& t = h;
                         ASSERT_TRUE(t.current->SetActivePage(2));
                         t.Click(2, Res::IDC_FIXED_SCAN_THREADS);
                         // The number of threads alters how a scan runs and not what it totals, so
                         // OK takes it without a question.
                         t.On<QSpinBox>(2, Res::IDC_SCAN_THREADS)->setValue(3);
                     },
                     false, [](const CDorvaneDoc& d) { EXPECT_EQ(d.m_scanThreads, 3u); }},
        OptionChange{"BackToAutomaticThreads", [](CDorvaneDoc& d) { d.m_scanThreads = 6; },
                     [](OptionsHarness& h) {
                         auto& t = h;
                         ASSERT_TRUE(t.current->SetActivePage(2));
                         EXPECT_EQ(t.On<QSpinBox>(2, Res::IDC_SCAN_THREADS)->value(), 6);
                         // Automatic is stored as 0, not as a processor count, so the 6 is given
                         // up when this is chosen.
                         t.Click(2, Res::IDC_AUTOMATIC_SCAN_THREADS);
                     },
                     false, [](const CDorvaneDoc& d) { EXPECT_EQ(d.m_scanThreads, 0u); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What Yes starts ----

class RecalcAnswer : public OptionsHarness, public ::testing::WithParamInterface<bool> {};

// Scans one 100-byte file with sizes rounded up to 4096, then sets the target size to 0, which
// means no rounding. Yes must lead to a new record with 100 bytes allocated; No must leave the old
// record and its 4096.
TEST_P(RecalcAnswer, YesRescansEveryScanRootWithTheNewRoundingNoKeepsTheOldTotals)
{
    TempTree fixture;
    fixture.Folder("sub");
    fixture.DenseFile("sub/data.bin", 100);
    doc.m_useDriveClusterSize = 0;
    doc.m_targetClusterSize = 4096;
    WorkerHandle first = doc.StartScan(fixture.Path());
    ASSERT_TRUE(first.IsValid());
    first.Wait();
    // Holding the reference keeps the old record alive, so that the new one cannot share its
    // address and comparing the two tells a rescan from none.
    const FolderStatsRef before = doc.FindFolderStats(fixture.Path());
    ASSERT_TRUE(before);
    ASSERT_EQ(before->total.Snapshot().allocated.Bits(), 4096u);

    const bool yes = GetParam();
    // Queued before the sheet opens, since the question is answered while OK is being handled.
    answers.push_back(yes ? QMessageBox::Yes : QMessageBox::No);
    RunSheet([&](PropertySheet& sheet) {
        TypeSize("0");
        sheet.PressOk();
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{kRecalcQuestion});
    if (yes) {
        // The rescan runs on after the sheet has closed, so its result is waited for. The record
        // has to be another one than before as well as done: the old record is done already and
        // would end the wait at once.
        ASSERT_TRUE(WaitFor([&] {
            const FolderStatsRef now = doc.FindFolderStats(fixture.Path());
            return now && now != before && now->IsDone();
        }));
        EXPECT_EQ(doc.FindFolderStats(fixture.Path())->total.Snapshot().allocated.Bits(), 100u);
    } else {
        // The same record, not just equal totals: after No, nothing was scanned again.
        EXPECT_EQ(doc.FindFolderStats(fixture.Path()), before);
        EXPECT_EQ(before->total.Snapshot().allocated.Bits(), 4096u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answer, RecalcAnswer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

// ---- The Cluster Sizes page ----

struct RadioCase {
    const char* name;
    // Resource id of the radio button to click.
    int radio;
    // Whether the size box, the drive list and its label can be used once that button is on.
    bool sizeControlsEnabled;
};

class SizeControls : public OptionsHarness, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(SizeControls, FollowTheRadioButtons)
{
    doc.m_targetClusterSize = 4096;
    RunSheet([&](PropertySheet& sheet) {
        Click(kPageClusterSizes, GetParam().radio);
        // The label is checked with its list, so that the three go on and off together.
        for (int id : {Res::IDC_TARGET_CLUSTER_SIZE, Res::IDC_CURRENT_DRIVES, Res::IDC_DRIVE_LIST})
            EXPECT_EQ(On<QWidget>(kPageClusterSizes, id)->isEnabled(),
                      GetParam().sizeControlsEnabled)
                << id;
        sheet.PressCancel();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Radio, SizeControls,
    ::testing::Values(RadioCase{"DrivesOwnSize", Res::IDC_USE_DRIVE_CLUSTER_SIZE, false},
                      RadioCase{"TargetSize", Res::IDC_USE_TARGET_CLUSTER_SIZE, true},
                      RadioCase{"ActualAllocation", Res::IDC_USE_ACTUAL_ALLOCATION, false}),
    [](const auto& info) { return std::string(info.param.name); });

// No click here, unlike in SizeControls: the state has to be right from the moment the page is
// filled, not only after a radio button changes.
TEST_F(OptionsHarness, TheControlsOpenDisabledWhenTheDrivesOwnSizeIsOn)
{
    doc.m_targetClusterSize = 4096;
    RunSheet([&](PropertySheet& sheet) {
        EXPECT_TRUE(On<QRadioButton>(kPageClusterSizes, Res::IDC_USE_DRIVE_CLUSTER_SIZE)->isChecked());
        EXPECT_FALSE(SizeEdit()->isEnabled());
        EXPECT_FALSE(DriveList()->isEnabled());
        sheet.PressCancel();
    });
}

TEST_F(OptionsHarness, TheDriveListIsSortedAndAPickedDriveGivesItsClusterSize)
{
    // Given out of order, so the sorted list below cannot come from keeping the desktop's order.
    driveRoots = {"/srv/", "/", "/home/", "/Boot/"};
    driveClusterSizes["/home/"] = 16384;
    doc.m_targetClusterSize = 4096;
    doc.m_useDriveClusterSize = 0;
    RunSheet([&](PropertySheet& sheet) {
        QStringList items;
        for (int i = 0; i < DriveList()->count(); ++i) items << DriveList()->itemText(i);
        EXPECT_EQ(items, QStringList({"/", "/Boot/", "/home/", "/srv/"}));
        // Filling the list picks nothing: the size stays the document's.
        EXPECT_EQ(DriveList()->currentText(), "");
        EXPECT_EQ(SizeEdit()->text(), "4096");

        DriveList()->setCurrentIndex(items.indexOf("/home/"));
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the test emits it itself. The index is set first because the list's current entry is
        // part of what a real pick changes.
        emit DriveList()->activated(DriveList()->currentIndex());
        EXPECT_EQ(SizeEdit()->text(), "16384");
        // The first check is on the cursor noted inside the query, the second on the one in force
        // now: the wait cursor was up while the drive was asked and has been taken down again.
        EXPECT_EQ(cursorDuringQuery, Qt::WaitCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(On<QRadioButton>(kPageClusterSizes, Res::IDC_USE_TARGET_CLUSTER_SIZE)->isChecked());
        sheet.PressOk();
    });
    // The picked size reaches the document through OK like a typed one: 4096 before, 16384 after.
    EXPECT_EQ(doc.m_targetClusterSize, 16384u);
}

TEST_F(OptionsHarness, TheDriveListsLabelLeadsToTheList)
{
    RunSheet([&](PropertySheet& sheet) {
        auto* label = On<QLabel>(kPageClusterSizes, Res::IDC_CURRENT_DRIVES);
        // Qt moves the focus to a label's buddy when the label's shortcut is pressed.
        EXPECT_EQ(label->buddy(), DriveList());
        sheet.PressCancel();
    });
}

TEST_F(OptionsHarness, TheSizeBoxTakesDigitsOnly)
{
    doc.m_useDriveClusterSize = 0;
    RunSheet([&](PropertySheet& sheet) {
        // The sheet has filled the box with the current folder's size, which would otherwise stand
        // in front of the typed digits.
        SizeEdit()->clear();
        SizeEdit()->setFocus();
        // Sent as key presses, because QLineEdit does not validate text given through setText, as
        // TypeSize gives it. The minus sign, the letter and the space are dropped, which leaves
        // 123.
        QTest::keyClicks(SizeEdit(), "-1a2 3");
        EXPECT_EQ(SizeEdit()->text(), "123");
        sheet.PressCancel();
    });
}

struct SizeCase {
    const char* name;
    const char* text;
    int radio;
    std::optional<std::string> message;  // none: accepted
};

class SizeCheck : public OptionsHarness, public ::testing::WithParamInterface<SizeCase> {};

// The size is checked under each radio button, even those that leave the box disabled. A refused
// size stops both OK and a change of page, and the test then corrects it so that the sheet can end
// with IDOK.
TEST_P(SizeCheck, RefusedSizesKeepTheUserOnThePageWhicheverRadioIsOn)
{
    doc.m_targetClusterSize = 4096;
    doc.m_useDriveClusterSize = 0;
    const SizeCase& c = GetParam();
    const int code = RunSheet([&](PropertySheet& sheet) {
        // The size is typed while its box is enabled; the case's own radio button is clicked after
        // that, as a user would have to do it.
        Click(kPageClusterSizes, Res::IDC_USE_TARGET_CLUSTER_SIZE);
        TypeSize(c.text);
        Click(kPageClusterSizes, c.radio);
        sheet.PressOk();
        // An accepted size has ended the sheet already, so there is nothing left to correct.
        if (!c.message) return;
        // Still open, on the page, and the document untouched; then the user puts it right.
        EXPECT_EQ(sheet.EndCode(), PropertySheet::kNotShown);
        // Leaving the page runs the same check as OK and shows the message a second time.
        EXPECT_FALSE(sheet.SetActivePage(kPageStartup));
        EXPECT_EQ(sheet.ActiveIndex(), kPageClusterSizes);
        EXPECT_EQ(doc.m_targetClusterSize, 4096u);
        // The case may have left another radio button on, so the target size is chosen again
        // before the correction is typed.
        Click(kPageClusterSizes, Res::IDC_USE_TARGET_CLUSTER_SIZE);
        TypeSize("4096");
        sheet.PressOk();
    });
    EXPECT_EQ(code, Res::IDOK);
    if (c.message) {
        // One message from the refused OK and one from the refused change of page. This is an
        // ASSERT because both entries are read next.
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, *c.message);
        EXPECT_EQ(messages[1].text, *c.message);
        EXPECT_EQ(doc.m_targetClusterSize, 4096u);
    } else {
        // Not queued answers mean No to any rescan question, but the accepted size is stored all
        // the same.
        EXPECT_EQ(doc.m_targetClusterSize, std::stoul(c.text));
    }
}

// Both ends of the range are allowed: 0 and 32768 pass, 32769 does not. An empty box and
// 99999999999, which is more than 32 bits can hold, get the message about a positive integer in
// place of the one about the range.
INSTANTIATE_TEST_SUITE_P(
    Size, SizeCheck,
    ::testing::Values(
        SizeCase{"Zero", "0", Res::IDC_USE_TARGET_CLUSTER_SIZE, std::nullopt},
        SizeCase{"UpperLimit", "32768", Res::IDC_USE_TARGET_CLUSTER_SIZE, std::nullopt},
        SizeCase{"AboveTheLimit", "32769", Res::IDC_USE_TARGET_CLUSTER_SIZE, kRangeMessage},
        SizeCase{"FortyThousand", "40000", Res::IDC_USE_TARGET_CLUSTER_SIZE, kRangeMessage},
        SizeCase{"AboveTheLimitUnderTheDrivesOwnSize", "65536", Res::IDC_USE_DRIVE_CLUSTER_SIZE,
                 kRangeMessage},
        SizeCase{"AboveTheLimitUnderActualAllocation", "65536", Res::IDC_USE_ACTUAL_ALLOCATION,
                 kRangeMessage},
        SizeCase{"Empty", "", Res::IDC_USE_TARGET_CLUSTER_SIZE, kPositiveInteger},
        SizeCase{"TooLongForAnyNumber", "99999999999", Res::IDC_USE_TARGET_CLUSTER_SIZE,
                 kPositiveInteger}),
    [](const auto& info) { return std::string(info.param.name); });

// The user types nothing here: the size filled in when the sheet opened is itself out of range,
// and OK refuses it like a typed one.
TEST_F(OptionsHarness, ADrivesSizeAboveTheLimitRefusesOkUntilCorrected)
{
    // A target size taken from the current folder above the limit (a 64 KiB cluster file system).
    currentFolderClusterSize = 65536;
    const int code = RunSheet([&](PropertySheet& sheet) {
        sheet.PressOk();
        EXPECT_EQ(sheet.EndCode(), PropertySheet::kNotShown);
        // Cancel does not check the page, so the user can leave with the refused size still in the
        // box.
        sheet.PressCancel();
    });
    EXPECT_EQ(code, Res::IDCANCEL);
    EXPECT_EQ(Texts(), std::vector<std::string>{kRangeMessage});
    // The size taken from the folder stays in the document, since it was put there on opening and
    // Cancel does not undo that.
    EXPECT_EQ(doc.m_targetClusterSize, 65536u);
    EXPECT_EQ(charts.updates, 0);
}

// ---- Pages that were never opened, and the Startup page ----

TEST_F(OptionsHarness, PagesNeverOpenedChangeNothing)
{
    // Every option compared below starts out nonzero, so a page that wrote empty controls back
    // without having been opened would show as a 0.
    startup = {0, 1, 1, 1};
    doc.m_targetClusterSize = 4096;
    doc.m_includeDotFolders = 1;
    doc.m_scanThreads = 8;
    EXPECT_EQ(RunSheet(PressOk), Res::IDOK);
    EXPECT_EQ(startup.m_bAutoAddDrives, 1);
    EXPECT_EQ(startup.m_bIgnoreRemovable, 1);
    EXPECT_EQ(startup.m_bAutoStart, 1);
    EXPECT_EQ(doc.m_includeDotFolders, 1u);
    EXPECT_EQ(doc.m_scanThreads, 8u);
    EXPECT_TRUE(messages.empty());
}

struct StartupCase {
    const char* name;
    int box;
    // A pointer to member, so that one test body can read whichever option belongs to the clicked
    // box.
    int StartupOptions::*option;
};

class StartupBoxes : public OptionsHarness, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupBoxes, AClickEnablesApplyWhichTakesTheBoxesAtOnce)
{
    doc.m_targetClusterSize = 4096;
    startup = {1, 1, 1, 0};
    // A copy to compare with: the boxes start from different values, so the expected result is the
    // opposite of what each one had.
    const StartupOptions before = startup;
    RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageStartup));
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        Click(kPageStartup, GetParam().box);
        EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
        // The click has only changed the page; the option waits for Apply.
        EXPECT_EQ(startup.*GetParam().option, before.*GetParam().option);
        sheet.PressApply();
        EXPECT_EQ(sheet.EndCode(), PropertySheet::kNotShown);
        // Apply leaves the sheet open and goes grey again, as nothing is left to take.
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        EXPECT_EQ(startup.*GetParam().option, before.*GetParam().option ? 0 : 1);
        sheet.PressCancel();
    });
    // Applied before the cancel, so it stays; the other options are as they were.
    EXPECT_EQ(startup.*GetParam().option, before.*GetParam().option ? 0 : 1);
    // None of the three boxes stands for this option, so taking the page must leave it as it was.
    EXPECT_EQ(startup.m_bNewUserTips, before.m_bNewUserTips);
    // Startup options change nothing that is drawn, so Apply on this page sends the views no
    // update, unlike Apply on the Cluster Sizes and Scanning pages.
    EXPECT_EQ(charts.updates, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Box, StartupBoxes,
    ::testing::Values(
        StartupCase{"AutoAddDrives", Res::IDC_AUTO_ADD_DRIVES, &StartupOptions::m_bAutoAddDrives},
        StartupCase{"IgnoreRemovable", Res::IDC_IGNORE_REMOVABLE,
                    &StartupOptions::m_bIgnoreRemovable},
        StartupCase{"AutoStart", Res::IDC_AUTO_START, &StartupOptions::m_bAutoStart}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsHarness, TheStartupPageShowsTheOptionsAndOkTakesThemCancelDoesNot)
{
    doc.m_targetClusterSize = 4096;
    for (const bool ok : {false, true}) {
        // Set again for each round, because the round that ends with OK changes it. One of the two
        // boxes clicked below starts checked and the other clear, so both directions are covered.
        startup = {1, 1, 0, 1};
        RunSheet([&](PropertySheet& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(kPageStartup));
            EXPECT_TRUE(On<QCheckBox>(kPageStartup, Res::IDC_AUTO_ADD_DRIVES)->isChecked());
            EXPECT_FALSE(On<QCheckBox>(kPageStartup, Res::IDC_IGNORE_REMOVABLE)->isChecked());
            EXPECT_TRUE(On<QCheckBox>(kPageStartup, Res::IDC_AUTO_START)->isChecked());
            Click(kPageStartup, Res::IDC_AUTO_ADD_DRIVES);
            Click(kPageStartup, Res::IDC_IGNORE_REMOVABLE);
            // Back to the first page: the Startup page's values wait for OK there.
            ASSERT_TRUE(sheet.SetActivePage(kPageClusterSizes));
            // Pressed from another page than the edited one: OK has to take every opened page, not
            // just the one in front.
            ok ? sheet.PressOk() : sheet.PressCancel();
        });
        EXPECT_EQ(startup.m_bAutoAddDrives, ok ? 0 : 1) << ok;
        EXPECT_EQ(startup.m_bIgnoreRemovable, ok ? 1 : 0) << ok;
        // Shown but not clicked, so it keeps its value under OK as well.
        EXPECT_EQ(startup.m_bAutoStart, 1) << ok;
    }
}

TEST_F(OptionsHarness, WithoutTheApplicationsOptionsTheStartupPageEditsACopy)
{
    // With no options to point at, the page still has to open and accept clicks, and OK still has
    // to succeed.
    doc.m_startupOptions = nullptr;
    doc.m_targetClusterSize = 4096;
    EXPECT_EQ(RunSheet([&](PropertySheet& sheet) {
                  ASSERT_TRUE(sheet.SetActivePage(kPageStartup));
                  Click(kPageStartup, Res::IDC_AUTO_START);
                  sheet.PressOk();
              }),
              Res::IDOK);
    // The click went to the page's own copy; the fixture's object is no longer connected to the
    // document.
    EXPECT_EQ(startup.m_bAutoStart, 0);
}

TEST_F(OptionsHarness, TheScanningPageShowsTheProcessorsWhileAutomatic)
{
    doc.m_targetClusterSize = 4096;
    RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageScanning));
        auto* spin = On<QSpinBox>(kPageScanning, Res::IDC_SCAN_THREADS);
        EXPECT_TRUE(On<QRadioButton>(kPageScanning, Res::IDC_AUTOMATIC_SCAN_THREADS)->isChecked());
        EXPECT_FALSE(spin->isEnabled());
        // Worked out from the machine the test runs on and held to the box's limits: with 300
        // usable processors the box would show 256.
        EXPECT_EQ(spin->value(), static_cast<int>(std::clamp(UsableProcessors(), 1u, 256u)));
        EXPECT_EQ(spin->minimum(), 1);
        EXPECT_EQ(spin->maximum(), 256);
        // The box becomes usable only once a fixed number is chosen; until then it just shows what
        // automatic would use.
        Click(kPageScanning, Res::IDC_FIXED_SCAN_THREADS);
        EXPECT_TRUE(spin->isEnabled());
        sheet.PressCancel();
    });
}

// ---- Apply on the Cluster Sizes and Scanning pages ----

struct ApplyCase {
    const char* name;
    int page;
    // What the user does on the page, run after the page is opened and before Apply.
    std::function<void(OptionsHarness&)> change;
    // Tells whether the document holds the change. It must be false until Apply is pressed and
    // true from then on, after Cancel too.
    std::function<bool(const CDorvaneDoc&)> applied;
    const std::string* question;  // asked when the change alters what a scan counts
};

TEST_F(OptionsHarness, AChangeOnTheClusterOrScanningPageEnablesApplyWhichTakesItAtOnce)
{
    const auto spin = [](OptionsHarness& h) {
        return h.On<QSpinBox>(kPageScanning, Res::IDC_SCAN_THREADS);
    };
    const ApplyCase cases[] = {
        {"target size chosen", kPageClusterSizes,
         [](OptionsHarness& h) { h.Click(kPageClusterSizes, Res::IDC_USE_TARGET_CLUSTER_SIZE); },
         [](const CDorvaneDoc& d) { return d.m_useDriveClusterSize == 0; }, &kRecalcQuestion},
        {"size typed", kPageClusterSizes, [](OptionsHarness& h) { h.TypeSize("8192"); },
         [](const CDorvaneDoc& d) { return d.m_targetClusterSize == 8192; }, &kRecalcQuestion},
        {"a drive picked", kPageClusterSizes,
         [](OptionsHarness& h) {
             h.Click(kPageClusterSizes, Res::IDC_USE_TARGET_CLUSTER_SIZE);
             h.DriveList()->activated(1);  // "/data/", 65536-byte clusters
             // The 65536 of the picked drive is above the limit of 32768 and Apply would refuse
             // it, so an allowed size is typed over it.
             h.TypeSize("16384");
         },
         [](const CDorvaneDoc& d) { return d.m_targetClusterSize == 16384; }, &kRecalcQuestion},
        {"actual allocation", kPageClusterSizes,
         [](OptionsHarness& h) { h.Click(kPageClusterSizes, Res::IDC_USE_ACTUAL_ALLOCATION); },
         [](const CDorvaneDoc& d) { return d.m_actualAllocation == 1; }, &kRecalcQuestion},
        {"links once", kPageClusterSizes,
         [](OptionsHarness& h) { h.Click(kPageClusterSizes, Res::IDC_COUNT_LINKS_ONCE); },
         [](const CDorvaneDoc& d) { return d.m_countLinksOnce == 1; }, &kRecalcCountingQuestion},
        {"dot folders", kPageScanning,
         [](OptionsHarness& h) { h.Click(kPageScanning, Res::IDC_INCLUDE_DOT_FOLDERS); },
         [](const CDorvaneDoc& d) { return d.m_includeDotFolders == 1; }, &kRecalcCountingQuestion},
        {"fixed threads", kPageScanning,
         [&](OptionsHarness& h) {
             h.Click(kPageScanning, Res::IDC_FIXED_SCAN_THREADS);
             // Only a scan's speed is at stake, so this case has no question.
             spin(h)->setValue(7);
         },
         [](const CDorvaneDoc& d) { return d.m_scanThreads == 7; }, nullptr},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document, and what Apply took in the last case stays there, so each
        // case starts by putting every option it might meet back.
        doc.m_targetClusterSize = 4096;
        doc.m_useDriveClusterSize = 1;
        doc.m_actualAllocation = doc.m_countLinksOnce = doc.m_includeDotFolders = 0;
        doc.m_scanThreads = 0;
        // Cleared with the update count below, so that the numbers checked for a case are its own.
        messages.clear();
        charts.updates = 0;
        RunSheet([&](PropertySheet& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(c.page));
            EXPECT_FALSE(sheet.ApplyButton()->isEnabled()) << "opening a page changes nothing";
            c.change(*this);
            EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
            EXPECT_FALSE(c.applied(doc)) << "not before Apply";
            sheet.PressApply();
            EXPECT_EQ(sheet.EndCode(), PropertySheet::kNotShown);
            EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
            EXPECT_TRUE(c.applied(doc));
            // The question comes at Apply, not at the end of the sheet. With no answer queued it
            // is declined, so no rescan starts, but the option is taken.
            EXPECT_EQ(Texts(), c.question ? std::vector<std::string>{*c.question}
                                          : std::vector<std::string>{});
            // Apply sends the views one update, as OK does.
            EXPECT_EQ(charts.updates, 1);
            sheet.PressCancel();
        });
        EXPECT_TRUE(c.applied(doc)) << "applied before the cancel, so it stays";
        // Counted again after Cancel: closing the sheet must not repeat the question for a change
        // that was applied already.
        EXPECT_EQ(messages.size(), c.question ? 1u : 0u) << "asked once, at Apply";
    }
}

// ---- The keyboard ----

struct KeyCase {
    const char* name;
    Qt::Key key;
    // How the sheet must end. It also decides whether the typed 2048 or the old 4096 is expected
    // in the document.
    int endCode;
};

class SheetKeys : public OptionsHarness, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SheetKeys, EnterInAPagePressesOkAndEscCancels)
{
    doc.m_targetClusterSize = 4096;
    doc.m_useDriveClusterSize = 0;
    const int code = RunSheet([&](PropertySheet& sheet) {
        sheet.show();
        // Waits until the window is really on screen, so that the key does not go to a sheet that
        // is still being set up; it returns false if that takes too long.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        TypeSize("2048");
        // Sent to the size box and not to the sheet, because the key has to work while an edit
        // control has the focus.
        QTest::keyClick(SizeEdit(), GetParam().key);
        // If Enter left the sheet open, it is ended here with Cancel, whose code is not the IDOK
        // that case expects.
        if (sheet.EndCode() == PropertySheet::kNotShown) sheet.PressCancel();
    });
    EXPECT_EQ(code, GetParam().endCode);
    // Enter takes the typed 2048 just as a click on OK would; Escape drops it.
    EXPECT_EQ(doc.m_targetClusterSize, GetParam().endCode == Res::IDOK ? 2048u : 4096u);
}

INSTANTIATE_TEST_SUITE_P(Key, SheetKeys,
                         ::testing::Values(KeyCase{"Enter", Qt::Key_Return, Res::IDOK},
                                           KeyCase{"Escape", Qt::Key_Escape, Res::IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });
