// SPDX-License-Identifier: GPL-3.0-or-later

// The stand-in user of the real file dialogs: it answers whatever the dialog's focus, and a
// dialog that does not take the answer (or asks something back) fails the test instead of
// leaving it waiting for a user who never comes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "FileDialogAnswer.h"

namespace {

// Gives the dialog's name field the keyboard focus as the dialog shows, as the window system
// does whenever it activates the dialog before the answer comes.
class FocusTheNameField : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog && event->type() == QEvent::Show)
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                QApplication::setActiveWindow(dialog);
                edit->setFocus(Qt::ActiveWindowFocusReason);
            }
        return false;
    }
};

struct DialogCase {
    const char* name;
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode accept;
    const char* choice;    // below the fixture folder
    const char* selected;  // what the dialog gives its caller, or nullptr: nothing
    const char* failure;   // what Answered() says then
};

TEST(FileDialogAnswer, AnswersWithTheNameFieldFocusedOrFailsSayingWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder/inner"));
    QFile existing(dir.path() + "/folder/there.txt");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const DialogCase cases[] = {
        {"new file", QFileDialog::AnyFile, QFileDialog::AcceptSave, "folder/new.txt",
         "folder/new.txt", nullptr},
        {"folder", QFileDialog::Directory, QFileDialog::AcceptOpen, "folder/inner", "folder/inner",
         nullptr},
        {"existing file", QFileDialog::ExistingFile, QFileDialog::AcceptOpen, "folder/there.txt",
         "folder/there.txt", nullptr},
        {"missing file", QFileDialog::ExistingFile, QFileDialog::AcceptOpen, "folder/missing.txt",
         nullptr, "File not found"},
        {"replacing a file", QFileDialog::AnyFile, QFileDialog::AcceptSave, "folder/there.txt",
         nullptr, "already exists"},
    };
    FocusTheNameField focus;
    for (const DialogCase& c : cases) {
        QFileDialog dialog(nullptr, QString(), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(c.mode);
        dialog.setAcceptMode(c.accept);
        dialog.installEventFilter(&focus);
        FileDialogAnswer user(dir.path() + "/" + c.choice);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        const testing::AssertionResult answered(user.Answered());
        EXPECT_EQ(user.OpenedIn(), QDir(dir.path()).absolutePath()) << c.name;
        if (c.selected) {
            EXPECT_TRUE(answered) << c.name;
            ASSERT_TRUE(accepted) << c.name;
            EXPECT_EQ(dialog.selectedFiles(), QStringList{dir.path() + "/" + c.selected}) << c.name;
        } else {
            EXPECT_FALSE(accepted) << c.name;
            EXPECT_FALSE(answered) << c.name;
            EXPECT_NE(std::string(answered.message()).find(c.failure), std::string::npos)
                << c.name << ": " << answered.message();
        }
    }
}

TEST(FileDialogAnswer, NoDialogAtAllIsSaid)
{
    FileDialogAnswer user(QStringLiteral("/nowhere"));
    const testing::AssertionResult answered(user.Answered());
    EXPECT_FALSE(answered);
    EXPECT_NE(std::string(answered.message()).find("no file dialog opened"), std::string::npos);
}

}  // namespace
