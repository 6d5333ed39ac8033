// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/ModalAnswers.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/StringTable.h"

namespace {

// Exercises the string table at two levels, then the message box that shows its text. The parser
// gets a small text written in the test, while the later lookups use the program's own strings by
// id. The last test installs an object that answers message boxes in code, so the caption and text
// passed to a box can be compared without anyone clicking it.
TEST(StringTable, ParsesNumberedLinesWithEscapes)
{
    // Only 10, 11 and 13 give entries; the comment, the non-numeric id, the line without a tab and
    // the blank line are skipped. "\\n" reaches the parser as a backslash and an n, whereas the
    // tab after each number is a real one. Entry 11 also shows that a carriage return before the
    // newline is not kept.
    const auto table = StringTable::Parse(
        "# comment\n"
        "10\tPrompt\\nTip\n"
        "11\t&Print...\\tCtrl+P\r\n"
        "not a number\tx\n"
        "12 no tab\n"
        "\n"
        "13\tback\\\\slash\n");
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.value(10), "Prompt\nTip");
    EXPECT_EQ(table.value(11), "&Print...\tCtrl+P");
    EXPECT_EQ(table.value(13), "back\\slash");
}

struct Row {
    int id;
    const char* prompt;
    const char* tooltip;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.id;
}

class CompiledStrings : public ::testing::TestWithParam<Row> {};

TEST_P(CompiledStrings, PromptAndTooltip)
{
    EXPECT_EQ(StringTable::Prompt(GetParam().id), GetParam().prompt);
    EXPECT_EQ(StringTable::Tooltip(GetParam().id), GetParam().tooltip);
}

// The ids must differ, since each one names its test: 1012 becomes "id1012". An empty tooltip
// stands for an entry that has a prompt alone.
INSTANTIATE_TEST_SUITE_P(
    Table, CompiledStrings,
    ::testing::Values(Row{32774, "Start scan of the selected folder", "Start Folder Scan"},
                      Row{32785, "Recalc sizes for selected folder", ""},
                      Row{1012, "Display file sizes in Megabytes", "Use MBytes"},
                      Row{57607, "Print the active document", "Print"},
                      Row{57345, "Ready", ""},
                      Row{101, "Folder", ""}),
    [](const auto& info) { return "id" + std::to_string(info.param.id); });

TEST(StringTable, TitleAndMissingStrings)
{
    EXPECT_EQ(StringTable::AppTitle(), "Kestova");
    EXPECT_EQ(StringTable::Fields(128).value(0), "Kestova");
    EXPECT_EQ(StringTable::Fields(128).value(5), "Kestova.Document");
    EXPECT_EQ(StringTable::Fields(128).value(6), "Folder Document");
    EXPECT_FALSE(StringTable::Find(4242).has_value());
}

// The answers installed while it lives: the message box's only.
struct MessageAnswers final : ModalAnswers {
    MessageAnswers() { ModalAnswers::Install(this); }
    // Installs null rather than restoring an earlier object, so two of these must not overlap in
    // lifetime.
    ~MessageAnswers() { ModalAnswers::Install(nullptr); }
    std::optional<QMessageBox::StandardButton> AnswerMessage(
        const QString& text, const QString& caption, QMessageBox::StandardButtons buttons) override
    {
        // With no function set this returns nullopt, as calling an empty std::function would
        // throw.
        return answerMessage ? std::optional(answerMessage(text, caption, buttons)) : std::nullopt;
    }
    std::function<QMessageBox::StandardButton(const QString&, const QString&,
                                              QMessageBox::StandardButtons)>
        answerMessage;
};

TEST(ProgramMessageBox, CaptionIsTheProgramTitle)
{
    MessageAnswers answers;
    QString caption;
    QString text;
    answers.answerMessage = [&](const QString& t, const QString& c, auto) {
        text = t;
        caption = c;
        return QMessageBox::Ok;
    };
    EXPECT_EQ(ProgramMessageBox::Show(nullptr, "Could not copy thread handle"), QMessageBox::Ok);
    // The lambda refers to caption and text, which are destroyed before answers because they are
    // declared after it.
    answers.answerMessage = nullptr;
    EXPECT_EQ(caption, "Kestova");
    EXPECT_EQ(text, "Could not copy thread handle");
}

}  // namespace
