// SPDX-License-Identifier: GPL-3.0-or-later

// The Skipped Folders page and the Scanning page's "Cross into other file systems".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "OptionsHarness.h"

namespace {

// Plays the user in the options sheet: each test hands RunSheet a callback that changes pages,
// edits controls and presses OK or Cancel, then checks the outcome. The fixture carries the shared
// state: answers is filled before a run with the replies to expected questions, messages holds the
// boxes that appeared, and doc keeps its settings from one run to the next.
TEST_F(OptionsHarness, AnInvalidPatternKeepsTheUserOnThePageUntilItIsPutRight)
{
    std::string shownError;
    bool stayedOnPage = false;
    const int end = RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageSkippedFolders));
        auto* edit = On<QPlainTextEdit>(kPageSkippedFolders, Res::IDC_SKIP_PATTERNS);
        edit->setPlainText(QStringLiteral("node_modules\ncache[\n"));
        // Read before OK is pressed, so the label has to report the bad line as soon as the text
        // changes.
        shownError = On<QLabel>(kPageSkippedFolders, Res::IDC_SKIP_PATTERN_ERROR)->text().toStdString();
        sheet.PressOk();
        // The end code is still kNotShown only if this first OK did not end the sheet.
        stayedOnPage = sheet.EndCode() == PropertySheet::kNotShown;
        edit->setPlainText(QStringLiteral("node_modules\n/var/cache/*\n"));
        sheet.PressOk();
    });
    EXPECT_EQ(end, Res::IDOK);
    EXPECT_NE(shownError.find("line 2: cache["), std::string::npos) << shownError;
    EXPECT_TRUE(stayedOnPage);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].text.find("without a closing"), std::string::npos) << messages[0].text;
    EXPECT_EQ(doc.SkipPatternText(), "node_modules\n/var/cache/*\n");
    ASSERT_TRUE(doc.m_skipPatterns);
    // Two patterns although the text ends in a newline: the empty rest after it is not a third.
    EXPECT_EQ(doc.m_skipPatterns->Patterns().size(), 2u);
}

TEST_F(OptionsHarness, OpeningTheSkippedFoldersPageChangesNothingTypingInItDoes)
{
    doc.SetSkipPatternText("node_modules\n/var/cache/*\n");
    // A failed ASSERT inside the callback leaves only the callback, so both flags start at the
    // value that fails the checks below.
    bool modifiedOnOpen = true;
    bool modifiedByTyping = false;
    RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageSkippedFolders));
        modifiedOnOpen = current->Page(kPageSkippedFolders)->IsModified();
        On<QPlainTextEdit>(kPageSkippedFolders, Res::IDC_SKIP_PATTERNS)
            ->setPlainText(QStringLiteral("node_modules\n"));
        modifiedByTyping = current->Page(kPageSkippedFolders)->IsModified();
        sheet.PressCancel();
    });
    EXPECT_FALSE(modifiedOnOpen);
    EXPECT_TRUE(modifiedByTyping);
}

TEST_F(OptionsHarness, TheQuestionNamesEveryKindOfChangeTogether)
{
    answers = {QMessageBox::No};
    RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageClusterSizes));
        Click(kPageClusterSizes, Res::IDC_USE_ACTUAL_ALLOCATION);
        ASSERT_TRUE(sheet.SetActivePage(kPageScanning));
        Click(kPageScanning, Res::IDC_INCLUDE_DOT_FOLDERS);
        ASSERT_TRUE(sheet.SetActivePage(kPageSkippedFolders));
        On<QPlainTextEdit>(kPageSkippedFolders, Res::IDC_SKIP_PATTERNS)->setPlainText("*.o");
        sheet.PressOk();
    });
    // Comparing the whole list also fails if the three changes raise a question each.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Recalculate all sizes with the new cluster size, "
                                                "counting options and skipped folders?"});
}

TEST_F(OptionsHarness, CrossingFileSystemsAndPatternsAreCountingOptions)
{
    answers = {QMessageBox::No, QMessageBox::No};
    RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageScanning));
        Click(kPageScanning, Res::IDC_CROSS_MOUNTS);
        sheet.PressOk();
    });
    // No declines the recalculation, not the setting: the option is stored all the same.
    EXPECT_EQ(doc.m_crossMounts, 1u);
    RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageScanning));
        EXPECT_TRUE(On<QCheckBox>(kPageScanning, Res::IDC_CROSS_MOUNTS)->isChecked());
        ASSERT_TRUE(sheet.SetActivePage(kPageSkippedFolders));
        // Only the patterns change in this run, so the second question must not name the counting
        // options again.
        On<QPlainTextEdit>(kPageSkippedFolders, Res::IDC_SKIP_PATTERNS)->setPlainText("*.o");
        sheet.PressOk();
    });
    // Each change of what scans count offers the recalculation.
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{kRecalcCountingQuestion,
                                        "Recalculate all sizes with the new skipped folders?"}));
    EXPECT_EQ(doc.SkipPatternText(), "*.o");
}

}  // namespace
