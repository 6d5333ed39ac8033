// The folder actions on folders whose names are not text: the file manager gets the folder's
// own bytes.
#include <QDesktopServices>
#include <QUrl>

#include "FileDialogAnswer.h"
#include "TreeHarness.h"
#include "platform/shell/DesktopActions.h"
#include "resources/CommandIds.h"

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

}  // namespace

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
    // AddRootItem appends the closing slash to this variable, so the comparisons below use the
    // path with its slash.
    std::string path = fixture / name;
    view->AddRootItem(path);
    tree().SelectItem(tree().TopLevelItem(tree().TopLevelCount() - 1));
    ASSERT_EQ(view->GetSelectedItemData()->Path(), path);

    UrlCatcher fileManager;
    Run(Cmd::ID_EXPLORE_FOLDER);
    ASSERT_EQ(fileManager.urls.size(), 1u);
    EXPECT_EQ(fileManager.urls[0], FolderUrl(path).toEncoded());
    // A literal expectation, independent of FolderUrl, which stands on both sides of the check
    // above.
    EXPECT_TRUE(fileManager.urls[0].endsWith("/caf%E9%20%FF/")) << fileManager.urls[0].toStdString();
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
