// SPDX-License-Identifier: GPL-3.0-or-later

// The program's modal dialogs as the window system gets them: each opens as a window of its own
// over the main window (its transient parent, so that a Wayland compositor places it there),
// is shown, and closes the way Esc closes it, back to the main window. It runs on any platform;
// wayland-test.sh runs it under a Wayland compositor as well.
#include <QDialog>
#include <QPointer>
#include <QWindow>

#include "ShellHarness.h"
#include "platform/ui/PropertySheet.h"
#include "resources/CommandIds.h"

namespace {

// What a dialog showed of itself while it ran.
struct SeenDialog {
    bool exposed = false;
    bool modal = false;
    QWindow* transientParent = nullptr;
};

// Closes each dialog that opens (rejects it, as Esc does) once its window is exposed.
class DialogCloser : public QObject {
public:
    std::vector<SeenDialog> seen;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                dialog, [this, dialog] { Close(dialog); }, Qt::QueuedConnection);
        return false;
    }

private:
    void Close(QDialog* dialog)
    {
        SeenDialog shown;
        shown.exposed = QTest::qWaitForWindowExposed(dialog);
        shown.modal = QApplication::activeModalWidget() == dialog;
        if (dialog->windowHandle())
            shown.transientParent = dialog->windowHandle()->transientParent();
        seen.push_back(shown);
        dialog->reject();
    }
};

struct DialogCase {
    const char* name;
    int command;
};

void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModalDialogs : public ShellHarness, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ModalDialogs, OpenOverTheMainWindowAndClose)
{
    Start();
    // The real modal loops, not the tests' stand-ins.
    services->answerDialog = nullptr;
    services->answerSheet = nullptr;
    DialogCloser closer;
    qApp->installEventFilter(&closer);
    const bool ran = frame()->Router().Execute(GetParam().command);
    qApp->removeEventFilter(&closer);
    ASSERT_TRUE(ran);
    ASSERT_EQ(closer.seen.size(), 1u);
    EXPECT_TRUE(closer.seen[0].exposed);
    EXPECT_TRUE(closer.seen[0].modal);
    ASSERT_NE(frame()->windowHandle(), nullptr);
    EXPECT_EQ(closer.seen[0].transientParent, frame()->windowHandle());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Commands, ModalDialogs,
                         ::testing::Values(DialogCase{"About", Cmd::ID_APP_ABOUT},
                                           DialogCase{"Options", Cmd::ID_OPTIONS}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
