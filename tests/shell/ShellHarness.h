// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The whole program in a test: the application object started as from the command line, with
// its settings in a fresh configuration folder (XDG_CONFIG_HOME), one fixture folder as the only
// "drive", and the modal dialogs and message boxes answered by the test.
//
//   fixture/ Alpha/Inner/   Beta/   file.txt

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventWait.h"
#include "FakeDesktopServices.h"
#include "charts/CDorvaneSplitter.h"
#include "document/CDorvaneDoc.h"
#include "engine/FolderStats.h"
#include "platform/ui/ProgramMessageBox.h"
#include "platform/ui/TemplateDialog.h"
#include "resources/ResourceIds.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"
#include "shell/CSplashWindow.h"
#include "tests/support/TempTree.h"
#include "tree/CDorvaneView.h"
#include "tree/FolderTreeModel.h"
#include "tree/TreeControl.h"
#include "tree/TreeItemData.h"

// What a test's stand-in for the user does with a dialog 155 or 100 when it opens.
enum class DialogAnswer {
    StartScan,
    Continue,
    Escape,
    ClearBoxThenContinue,
    ClearBoxThenEscape,
    ClearBoxThenStartScan
};

class ShellHarness : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fixture.Folder("Alpha/Inner");
        fixture.Folder("Beta");
        fixture.DenseFile("file.txt", 1000);
        config.Folder("xdg");
        setenv("XDG_CONFIG_HOME", (config / "xdg").c_str(), 1);
        drives = {fixture.Path()};
        // The splash window goes when a test says so, never on its own in between.
        CSplashWindow::s_displayMilliseconds = 24 * 3600 * 1000;
        services->answerDialog = [this](TemplateDialog& dialog) { Answer(dialog); };
        services->answerMessage = [this](const QString& text, const QString&, auto) {
            messages.push_back(text);
            return QMessageBox::Ok;
        };
    }

    void TearDown() override
    {
        Stop(false);
        services->answerDialog = nullptr;
        services->answerMessage = nullptr;
        CSplashWindow::s_displayMilliseconds = 1500;
        unsetenv("XDG_CONFIG_HOME");
    }

    // Starts the program with the arguments (no program name).
    void Start(const QStringList& arguments = {})
    {
        app = std::make_unique<CKestovaApp>(services);
        ASSERT_TRUE(app->InitInstance(arguments));
        frame()->Router().SetIdleInterval(0);
    }
    // Ends the program; `close` closes the frame first, as "E&xit" does (the settings are saved).
    void Stop(bool close = true)
    {
        if (!app) return;
        if (close && frame()) frame()->close();
        if (doc()) doc()->StopAndClear();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Restart(const QStringList& arguments = {})
    {
        Stop(true);
        Start(arguments);
    }

    // Closes the splash window with a key press, as a user would, and lets the start-up
    // sequence that follows run.
    void CloseSplashWithKey(QWidget* target = nullptr)
    {
        ASSERT_NE(g_splashWindow, nullptr);
        QTest::keyClick(target ? target : frame(), Qt::Key_Space);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The machine and the desktop as the program sees them: `drives` is its drive list.
    std::shared_ptr<FakeDesktopServices> services = std::make_shared<FakeDesktopServices>();

    CMainFrame* frame() const { return app ? app->MainFrame() : nullptr; }
    CDorvaneDoc* doc() const { return app ? app->Document() : nullptr; }
    CDorvaneView* tree() const { return CDorvaneView::Of(doc()); }
    // The first top-level row, and the row of a folder listed below it (invalid if none).
    FolderNode* Root() const { return tree()->Tree().FirstRootItem(); }
    QModelIndex IndexOf(const std::string& path) const
    {
        FolderNode* item = Root();
        if (!tree()->FindItemByPath(item, path)) return {};
        return tree()->Tree().Model().IndexOf(item);
    }
    // Whether the frame's router shows the command checked.
    bool Checked(int id) { return frame()->Router().QueryState(id).IsChecked(); }

    CRegistryProfile Profile() const
    {
        CRegistryProfile profile;
        profile.SetAppName("Kestova");
        profile.SetCompanyKey("");
        return profile;
    }
    int Stored(const char* section, const char* entry, int missing = -12345) const
    {
        return Profile().ReadInt(section, entry, missing);
    }
    void Store(const char* section, const char* entry, int value) const
    {
        ASSERT_TRUE(Profile().WriteInt(section, entry, value));
    }

    // Waits for the scan of `path` to finish; false if none ran.
    bool WaitForScanOf(const std::string& path)
    {
        return WaitFor([&] {
            FolderStatsRef stats = doc()->FindFolderStats(path);
            return stats && stats->state.load() == SCAN_DONE;
        });
    }
    size_t Workers() const { return doc() ? doc()->RegisteredWorkerCount() : 0; }

    void Answer(TemplateDialog& dialog)
    {
        dialogs.push_back(dialog.TemplateId());
        auto* box = dialog.ControlAs<QCheckBox>(Res::IDC_SHOW_ON_STARTUP);
        boxTickedWhenShown.push_back(box && box->isChecked());
        if (dialog.TemplateId() != Res::IDD_NEW_USER_TIPS) {
            dialog.EndDialog(Res::IDOK);
            return;
        }
        const bool clear = answer == DialogAnswer::ClearBoxThenContinue ||
                           answer == DialogAnswer::ClearBoxThenEscape ||
                           answer == DialogAnswer::ClearBoxThenStartScan;
        if (clear && box) box->setChecked(false);
        switch (answer) {
            case DialogAnswer::StartScan:
            case DialogAnswer::ClearBoxThenStartScan:
                static_cast<QAbstractButton*>(dialog.Control(Res::IDOK))->click();
                break;
            case DialogAnswer::Continue:
            case DialogAnswer::ClearBoxThenContinue:
                static_cast<QAbstractButton*>(dialog.Control(Res::IDCANCEL))->click();
                break;
            case DialogAnswer::Escape:
            case DialogAnswer::ClearBoxThenEscape:
                static_cast<QDialog&>(dialog).reject();  // Esc and the close box
                break;
        }
    }

    TempTree fixture;
    TempTree config;
    std::vector<std::string>& drives = services->drives;
    std::unique_ptr<CKestovaApp> app;
    DialogAnswer answer = DialogAnswer::Continue;
    std::vector<int> dialogs;
    std::vector<bool> boxTickedWhenShown;
    std::vector<QString> messages;
};
