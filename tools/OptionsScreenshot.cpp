// SPDX-License-Identifier: GPL-3.0-or-later

// Renders the Options sheet's pages, New User Tips and the folder tree's context menu to PNG
// files: a look at the layout of the pages (nothing overlapping, no text cut off) and of the
// menu without a display.
//
//   kestova-options-screenshot OUTPUT_FOLDER [large-text]
//     writes options-cluster-sizes.png, options-startup.png, options-scanning.png,
//     options-history.png, options-skipped-folders.png, new-user-tips.png and context-menu.png;
//     with large-text, the sheet and New User Tips again in a font twice the size, as
//     large-text-*.png
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FixtureDrives.h"
#include "FixtureFolder.h"
#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "document/StartupOptions.h"
#include "options/OptionsSheetCommand.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/TemplateDialog.h"
#include "resources/ResourceIds.h"
#include "tree/CDorvaneView.h"

namespace {

// Raised by Save and read once at the end of main, so a picture that cannot be written does not
// keep the later ones from being tried.
int g_failures = 0;
// Installed before main runs and kept for the whole program. Its two functions are empty except
// while a Shoot function below waits for its own sheet or dialog.
PictureAnswers desktop;

// No format is passed, so Qt picks it from the file name's suffix; names without ".png" would
// change or lose the format.
void Save(const QPixmap& picture, const QString& file)
{
    const bool saved = picture.save(file);
    if (!saved) ++g_failures;
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
}

void ShootSheet(const QString& folder, const QString& prefix)
{
    const char* const names[] = {"options-cluster-sizes.png", "options-startup.png",
                                 "options-scanning.png", "options-history.png",
                                 "options-skipped-folders.png"};
    // Has to be set before Run below: AnswerSheet then plays this function in place of the real
    // modal sheet and reports it as answered.
    desktop.answerSheet = [&](PropertySheet& sheet) {
        sheet.show();
        (void)QTest::qWaitForWindowExposed(&sheet);
        // Stops at the shorter of the sheet's pages and the five names, so a new page needs a name
        // and a higher limit to be pictured.
        for (int i = 0; i < sheet.PageCount() && i < 5; ++i) {
            sheet.SetActivePage(i);
            // Lets the page just activated handle its pending layout and paint events before it is
            // grabbed.
            QCoreApplication::processEvents();
            Save(sheet.grab(), folder + "/" + prefix + names[i]);
        }
        sheet.PressCancel();
    };
    CDorvaneDoc doc(nullptr, std::make_shared<FixtureDrives>(
                                 std::vector<std::string>{"/", "/home/", "/boot/"}));
    // The document gets only the address, so these options must stay alive until Run has returned.
    StartupOptions options;
    doc.m_startupOptions = &options;
    doc.m_useDriveClusterSize = 0;
    OptionsSheetCommand(doc).Run();
    // The function refers to this call's locals while desktop outlives them, so it is emptied
    // before returning.
    desktop.answerSheet = nullptr;
}

void ShootNewUserTips(const QString& folder, const QString& prefix)
{
    // Same pattern as ShootSheet: the function is set, DoModal hands it the dialog, and it is
    // emptied again because it refers to the parameters.
    desktop.answerDialog = [&](TemplateDialog& dialog) {
        dialog.show();
        (void)QTest::qWaitForWindowExposed(&dialog);
        Save(dialog.grab(), folder + "/" + prefix + "new-user-tips.png");
        dialog.EndDialog(Res::IDCANCEL);
    };
    TemplateDialog(Res::IDD_NEW_USER_TIPS).DoModal();
    desktop.answerDialog = nullptr;
}

// The subfolders are empty, as the menu picture only needs rows to click on. Returns the root
// ending with "/", or an empty string when it cannot be made.
std::string MakeFixture()
{
    const std::string root = MakeTempRoot("kestova-shot-");
    if (root.empty()) return {};
    for (const char* name : {"Documents", "Music", "Pictures", "Projects"})
        std::filesystem::create_directories(root + name);
    return root;
}

void ShootContextMenu(const QString& folder)
{
    const std::string root = MakeFixture();
    // Hides the file's PictureAnswers of the same name: this one is the document's desktop
    // services, with no drives and with the popupMenu hook used below.
    auto desktop = std::make_shared<FixtureDrives>(std::vector<std::string>{});
    CDorvaneDoc doc(nullptr, desktop);
    Frame frame;
    auto* splitter = new QSplitter(&frame);
    auto* view = new CDorvaneView(splitter);
    auto* chart = new CChartView(splitter);
    frame.setCentralWidget(splitter);
    frame.SetDocument(&doc);
    doc.AddView(view);
    doc.AddView(chart);
    view->m_bAutoAddDrives = false;
    doc.OnNewDocument();
    doc.SendInitialUpdate();
    std::string path = root;
    view->AddRootItem(path);
    frame.resize(460, 260);
    splitter->setSizes({280, 180});
    frame.show();
    (void)QTest::qWaitForWindowExposed(&frame);
    FolderNode* top = view->Tree().FirstRootItem();
    view->Tree().SetExpanded(top, true);
    // Runs the event loop for 200 ms, so that work queued by the expansion can finish before a
    // row's rectangle is read.
    QTest::qWait(200);

    // Called from RunPopupMenu during the right click below. popup() returns at once, where exec()
    // would block, so the menu can be grabbed while open. It is a window of its own and missing
    // from the frame's grab, hence it is painted on at its position within the frame.
    desktop->popupMenu = [&](QMenu& menu, const QPoint& globalPos) {
        menu.popup(globalPos);
        (void)QTest::qWaitForWindowExposed(&menu);
        QPixmap picture = frame.grab();
        QPainter painter(&picture);
        painter.drawPixmap(frame.mapFromGlobal(menu.pos()), menu.grab());
        // The painter has to let go of the pixmap before it is saved.
        painter.end();
        Save(picture, folder + "/context-menu.png");
        menu.close();
    };
    // A right click on the second row, which is not selected.
    FolderNode* row = static_cast<int>(top->ChildCount()) > 1 ? top->Child(1) : top;
    // visualRect gives viewport coordinates; the handler takes that point and the same point on
    // the screen.
    const QPoint at = view->Tree().visualRect(view->Tree().Model().IndexOf(row)).center();
    view->OnTreeRightClick(at, view->Tree().viewport()->mapToGlobal(at));
    doc.StopAndClear();
    std::filesystem::remove_all(root);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin when QApplication is constructed, so this comes first. A
    // value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : ".";
    ShootSheet(folder, QString());
    ShootNewUserTips(folder, QString());
    ShootContextMenu(folder);
    // Comes last because the doubled font, 9 points becoming 18 for example, applies to the whole
    // application and is not set back.
    if (argc > 2 && QByteArray(argv[2]) == "large-text") {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * 2);
        QApplication::setFont(font);
        ShootSheet(folder, QStringLiteral("large-text-"));
        ShootNewUserTips(folder, QStringLiteral("large-text-"));
    }
    return g_failures == 0 ? 0 : 1;
}
