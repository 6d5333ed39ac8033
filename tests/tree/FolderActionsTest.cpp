// SPDX-License-Identifier: GPL-3.0-or-later

// The folder actions on folders whose names are not text: the file manager gets the folder's
// own bytes.
#include <sys/stat.h>

#include <QDesktopServices>
#include <QUrl>
#include <cstdlib>
#include <fstream>

#include "FileDialogAnswer.h"
#include "TreeHarness.h"
#include "document/SystemDesktopServices.h"
#include "platform/shell/DesktopActions.h"
#include "platform/shell/FolderHandler.h"
#include "resources/CommandIds.h"
#include "tests/support/ReadFile.h"

namespace {

// Stands for the desktop's file manager: records the URLs it is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name as text, so `Open` must stay a slot and the class needs its
    // moc output.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    // Qt must not keep a handler whose object is destroyed, so the registration ends with it.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }

    std::vector<QByteArray> urls;

public slots:
    // The encoded form keeps a byte such as E9 as "%E9"; decoding to text could lose what is not
    // valid UTF-8.
    void Open(const QUrl& url) { urls.push_back(url.toEncoded()); }
};

// A stand-in for GLib's gio on PATH: `gio mime` prints `mimeText`, `gio launch` records its
// arguments in launch.log. The desktop files live in the fixture's own XDG_DATA_DIRS.
class FakeGio {
public:
    FakeGio(const TempTree& fixture, const std::string& mimeText) : m_folder(fixture / "bin")
    {
        m_oldPath = std::getenv("PATH");
        m_oldDirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
        mkdir(m_folder.c_str(), 0755);
        mkdir((fixture / "share").c_str(), 0755);
        mkdir((fixture / "share/applications").c_str(), 0755);
        m_log = fixture / "launch.log";
        std::ofstream(fixture / "mime.txt") << mimeText;
        std::ofstream(m_folder + "/gio")
            << "#!/bin/sh\ncase \"$1\" in\n  mime) cat '" << (fixture / "mime.txt") << "' ;;\n"
            << "  launch) shift; echo \"$@\" > '" << m_log << "' ;;\n  *) exit 1 ;;\nesac\n";
        chmod((m_folder + "/gio").c_str(), 0755);
        setenv("PATH", (m_folder + ":" + m_oldPath).c_str(), 1);
        setenv("XDG_DATA_HOME", (fixture / "share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (fixture / "share").c_str(), 1);
    }
    ~FakeGio()
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        setenv("XDG_DATA_DIRS", m_oldDirs.c_str(), 1);
    }
    std::string Launched() const { return ReadFile(m_log); }

private:
    std::string m_folder, m_log, m_oldPath, m_oldDirs;
};

}  // namespace

TEST(FolderHandlers, ReadsGioMime)
{
    const FolderHandlers none = ParseGioMime("No default applications for “inode/directory”\n");
    EXPECT_TRUE(none.known && none.defaultId.empty() && none.other.empty());
    EXPECT_TRUE(DefaultHandlerIsOurs(none));
    const FolderHandlers both = ParseGioMime(
        "Default application for “inode/directory”: io.github.kestova.Kestova.desktop\n"
        "Registered applications:\n\tio.github.kestova.Kestova.desktop\n\tpcmanfm.desktop\n"
        "Recommended applications:\n\tio.github.kestova.Kestova.desktop\n\tpcmanfm.desktop\n");
    EXPECT_EQ(both.defaultId, kOwnDesktopFileId);
    EXPECT_EQ(both.other,
              (std::vector<std::string>{std::string(kOwnDesktopFileId), "pcmanfm.desktop"}));
    EXPECT_TRUE(DefaultHandlerIsOurs(both));
    EXPECT_EQ(OtherFolderHandler(both), "pcmanfm.desktop");
    // gio missing: the default is unknown and the desktop's opener decides.
    EXPECT_FALSE(DefaultHandlerIsOurs(FolderHandlers{}));
}

TEST(FolderUrl, KeepsEveryByteOfThePath)
{
    struct Case {
        const char* name;
        std::string folder;
        QByteArray url;
    };
    const Case cases[] = {
        {"plain", "/tmp/x/Data/", "file:///tmp/x/Data/"},
        {"not valid UTF-8", "/tmp/x/caf\xe9/\xff\xfe/", "file:///tmp/x/caf%E9/%FF%FE/"},
        {"UTF-8", "/tmp/x/caf\xc3\xa9/", "file:///tmp/x/caf%C3%A9/"},
        {"characters a URL reserves", "/tmp/a b%#?;/", "file:///tmp/a%20b%25%23%3F%3B/"},
        {"the root", "/", "file:///"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderUrl(c.folder).toEncoded(), c.url);
    }
}

// Adds nothing to the harness; it only gives these tests their own suite name.
class FolderActions : public TreeHarness {};

TEST_F(FolderActions, ExploreHandsTheFileManagerTheBytesOfANameThatIsNotText)
{
    const std::string name = "caf\xe9 \xff";
    fixture.Folder(name);
    std::string path = fixture / name;
    view->AddRootItem(path);
    tree().SelectItem(tree().TopLevelItem(tree().TopLevelCount() - 1));
    ASSERT_EQ(view->GetSelectedItemData()->Path(), path);

    // The tree asks the desktop for the folder's own bytes, and the machine's desktop hands the
    // file manager a URL that keeps them.
    Run(Cmd::ID_EXPLORE_FOLDER);
    EXPECT_EQ(services->opened, std::vector<std::string>{path});
    // The desktop's default for folders is another program: the desktop opens the URL.
    FakeGio gio(fixture, "Default application for “inode/directory”: pcmanfm.desktop\n");
    UrlCatcher fileManager;
    EXPECT_EQ(SystemDesktopServices().OpenFolder(path), "");
    ASSERT_EQ(fileManager.urls.size(), 1u);
    EXPECT_EQ(fileManager.urls[0], FolderUrl(path).toEncoded());
    EXPECT_TRUE(fileManager.urls[0].endsWith("/caf%E9%20%FF/")) << fileManager.urls[0].toStdString();
}

TEST_F(FolderActions, ExploreNeverHandsTheFolderToKestovaItself)
{
    const std::string ours =
        "Default application for “inode/directory”: " + std::string(kOwnDesktopFileId) +
        "\nRegistered applications:\n\t" + std::string(kOwnDesktopFileId) + "\n";
    tree().SelectItem(tree().TopLevelItem(tree().TopLevelCount() - 1));
    const std::string path = view->GetSelectedItemData()->Path();
    // The machine's own file manager call answers the tree, not the fake's note.
    services->openFolder = [](const std::string& folder) {
        return SystemDesktopServices().OpenFolder(folder);
    };
    {
        // Kestova is the only program for folders: it says so and opens nothing.
        FakeGio gio(fixture, ours);
        UrlCatcher desktop;
        Run(Cmd::ID_EXPLORE_FOLDER);
        EXPECT_TRUE(desktop.urls.empty());
        EXPECT_TRUE(gio.Launched().empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].ends_with(" in a file manager. No file manager is installed."))
            << messages[0];
    }
    messages.clear();
    // Another registered file manager is started on the folder instead.
    FakeGio gio(fixture, ours + "\tpcmanfm.desktop\n");
    std::ofstream(fixture / "share/applications/pcmanfm.desktop") << "[Desktop Entry]\n";
    UrlCatcher desktop;
    Run(Cmd::ID_EXPLORE_FOLDER);
    EXPECT_TRUE(desktop.urls.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(gio.Launched(), fixture / "share/applications/pcmanfm.desktop" + " " +
                                  FolderUrl(path).toEncoded().toStdString() + "\n");
}

TEST_F(FolderActions, ExportAsksInTheFolderOfTheLastExport)
{
    fixture.Folder("reports");
    fixture.Folder("elsewhere");
    const QString reports = QString::fromStdString(fixture / "reports");
    {
        // The block ends this answer's life before the next dialog gets its own.
        FileDialogAnswer user(reports + "/one.txt");
        Run(Cmd::ID_EXPORT);
        ASSERT_TRUE(user.Answered());
    }
    {
        // A dialog of another kind (a folder chosen elsewhere) does not move where it opens.
        FileDialogAnswer user(QString::fromStdString(fixture / "elsewhere"));
        QFileDialog::getExistingDirectory(nullptr, {}, QString::fromStdString(fixture.Path()));
        ASSERT_TRUE(user.Answered());
    }
    FileDialogAnswer user(reports + "/two.txt");
    Run(Cmd::ID_EXPORT);
    ASSERT_TRUE(user.Answered());
    // The dialog in between was answered with "elsewhere", so opening in "reports" shows that the
    // export keeps its own last folder.
    EXPECT_EQ(user.OpenedIn().toStdString(), reports.toStdString());
    EXPECT_TRUE(QFile::exists(reports + "/one.txt") && QFile::exists(reports + "/two.txt"));
}

#include "FolderActionsTest.moc"
