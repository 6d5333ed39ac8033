// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the whole program over a scanned fixture folder and saves pictures of it as a user sees
// it: the main window (tree open two levels, all three charts), the splash picture, the About
// box, New User Tips and every menu of the menu bar opened. Run under a real X server (Xvfb):
// open menus are popup windows, taken from the screen.
//
//   kestova-shell-screenshot OUTPUT-FOLDER
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "FixtureDrives.h"
#include "FixtureFolder.h"
#include "charts/CDorvaneSplitter.h"
#include "document/CDorvaneDoc.h"
#include "engine/FolderStats.h"
#include "platform/ui/TemplateDialog.h"
#include "resources/CommandIds.h"
#include "resources/ResourceIds.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"
#include "shell/CSplashWindow.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

// The first row gives letter0 to letter11, each 3000 bytes and 40 days and an hour old; no name
// has a suffix, so the number goes at the end. The table makes 137 files of 9,399,500 bytes
// together.
const FixtureFile kFiles[] = {
    {"Documents/Letters/letter", 3000, 12, 40},
    {"Documents/Taxes 2023/return", 90000, 3, 300},
    {"Documents/notes", 700, 25, 2},
    {"Music/Jazz/track", 400000, 8, 800},
    {"Music/Rock/track", 350000, 5, 120},
    {"Pictures/Holidays/photo", 250000, 6, 15},
    {"Projects/kestova/src/file", 1500, 60, 0},
    {"Projects/kestova/notes", 5000, 2, 5},
    {"Projects/website/page", 9000, 14, 60},
    {"Videos/clip", 1200000, 2, 1500},
};

std::string MakeFixture()
{
    const std::string root = MakeTempRoot("kestova-home-");
    if (root.empty()) return {};
    WriteFixture(root, kFiles);
    // Must follow the writing, which renews the folders' times. 2000 days is older than the oldest
    // file (1500), so each folder's newest time comes from its files.
    AgeSubfolders(root, 2000);
    return root;
}

// Each round handles events for up to about 20 ms and then sleeps 10 ms, leaving time for the X
// server and worker threads. The default 20 rounds take at least 200 ms, and around 600 ms when
// events keep coming.
void Settle(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
}

// Window 0 stands for the whole screen, so popup windows and the splash are in the picture, along
// with whatever else is visible.
bool SaveScreen(const QString& file)
{
    Settle();
    return QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

// Renders only the widget and its children, whatever covers it on the screen; separate popup
// windows are left out.
bool SaveWidget(QWidget* widget, const QString& file)
{
    Settle();
    return widget->grab().save(file);
}

// Opens the root, then only Documents and Projects below it, so that the tree shows nested rows
// and still stays short.
void ExpandTwoLevels(CDorvaneView& tree)
{
    FolderNode* top = tree.Tree().FirstRootItem();
    if (!top) return;
    tree.Tree().SetExpanded(top, true);
    // Lets work queued by the expansion finish before the children are read.
    Settle();
    for (size_t i = 0; i < top->ChildCount(); ++i) {
        const std::string_view name = tree.ItemData(top->Child(i))->Name();
        if (name == "Documents" || name == "Projects") tree.Tree().SetExpanded(top->Child(i), true);
    }
    Settle();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    const std::string root = MakeFixture();
    const std::string config = root + ".config";
    // Set before the application object exists, so that settings are looked up inside the fixture,
    // not in the user's own folder, and go away with it.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Ten minutes, far longer than the run needs: the splash stays up until HideSplash is called,
    // not until a timer happens to fire.
    CSplashWindow::s_displayMilliseconds = 600000;

    // Declared before the application, so it is in place when start-up shows a dialog and is
    // destroyed after the application.
    PictureAnswers desktop;
    int failures = 0;
    // Counts a failure and carries on, so one run reports on every picture; the count decides the
    // exit status.
    auto check = [&](bool saved, const QString& name) {
        std::printf("%s %s/%s\n", saved ? "saved" : "could not save", qPrintable(out),
                    qPrintable(name));
        if (!saved) ++failures;
    };
    // Dialogs are shown, pictured and closed as the user would close them.
    desktop.answerDialog = [&](TemplateDialog& dialog) {
        dialog.show();
        // Every template other than the About box gets the tips' name, so a further dialog would
        // need a case here or overwrite that picture.
        const QString name =
            dialog.TemplateId() == Res::IDD_ABOUTBOX ? "about.png" : "new-user-tips.png";
        check(SaveWidget(&dialog, out + "/" + name), name);
        dialog.EndDialog(Res::IDCANCEL);
        // Hidden explicitly because it was shown here, and must not stay on the screen for the
        // later SaveScreen pictures.
        dialog.hide();
    };

    CKestovaApp app(std::make_shared<FixtureDrives>(std::vector<std::string>{root}));
    if (!app.InitInstance(QStringList())) return 1;
    CMainFrame& frame = *app.MainFrame();
    frame.setGeometry(0, 0, 1280, 800);
    check(SaveScreen(out + "/splash.png"), "splash.png");
    HideSplash();  // New User Tips follows
    Settle();

    CDorvaneView& tree = *CDorvaneView::Of(app.Document());
    tree.ScanFirstRoot();
    // The statistics can be null until the scan has created them, so both conditions are needed.
    // Settle keeps the window handling events while the scan works.
    while (!app.Document()->FindFolderStats(root) ||
           app.Document()->FindFolderStats(root)->state.load() != SCAN_DONE)
        Settle(1);
    ExpandTwoLevels(tree);
    frame.Router().Execute(Cmd::ID_SHOW_FILE_COUNT);
    frame.Router().Execute(Cmd::ID_SHOW_LATEST_FILE_DATE);
    tree.Tree().SelectItem(tree.Tree().FirstRootItem());
    // Calls the frame's periodic update directly, so the picture does not depend on when the next
    // tick comes.
    frame.OnTimer();
    app.Document()->UpdateChartViews();
    check(SaveWidget(&frame, out + "/main-window.png"), "main-window.png");

    const QList<QAction*> popups = frame.menuBar()->actions();
    for (int i = 0; i < popups.size(); ++i) {
        frame.menuBar()->setActiveAction(popups[i]);
        // Numbered from 1 in menu bar order: the first menu is menu-1.png, and reordering the bar
        // changes which file shows which menu.
        const QString name = QStringLiteral("menu-%1.png").arg(i + 1);
        check(SaveScreen(out + "/" + name), name);
        // Closed before the next one opens, or it could remain in the following screen picture. An
        // action without a menu is still pictured, with nothing to hide.
        if (popups[i]->menu()) popups[i]->menu()->hide();
    }
    // The Sort popup inside View.
    if (QMenu* view = popups.size() > 1 ? popups[1]->menu() : nullptr) {
        // The loop above hid this menu again, so it is reopened before its rows are measured.
        frame.menuBar()->setActiveAction(popups[1]);
        Settle();
        for (QAction* action : view->actions()) {
            if (!action->menu()) continue;
            view->setActiveAction(action);
            // Opened at the top right corner of its row, where a cascading menu appears.
            // actionGeometry is relative to the menu, hence the mapping to screen coordinates.
            action->menu()->popup(view->mapToGlobal(view->actionGeometry(action).topRight()));
        }
        check(SaveScreen(out + "/menu-view-sort.png"), "menu-view-sort.png");
        view->hide();
    }
    // Takes the menu bar out of its open state before the next command runs.
    frame.menuBar()->setActiveAction(nullptr);
    // The handler set above is still in place and saves about.png, so it may be emptied only after
    // this command.
    frame.Router().Execute(Cmd::ID_APP_ABOUT);

    desktop.answerDialog = nullptr;
    frame.close();
    std::filesystem::remove_all(root);
    return failures == 0 ? 0 : 1;
}
