// The folder actions on folders whose names are not text: the file manager gets the folder's
// own bytes.
#include <QDesktopServices>
#include <QUrl>

#include "TreeHarness.h"
#include "platform/shell/DesktopActions.h"
#include "platform/ui/CommandIds.h"

namespace {

// Stands for the desktop's file manager: records the URLs it is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }

    std::vector<QByteArray> urls;

public slots:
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

class FolderActions : public TreeHarness {};

TEST_F(FolderActions, ExploreHandsTheFileManagerTheBytesOfANameThatIsNotText)
{
    const std::string name = "caf\xe9 \xff";
    fixture.Folder(name);
    std::string path = fixture / name;
    view->AddRootItem(path);
    tree().SelectItem(tree().topLevelItem(tree().topLevelItemCount() - 1));
    ASSERT_EQ(view->GetSelectedItemData()->path, path);

    UrlCatcher fileManager;
    Run(Cmd::ID_EXPLORE_FOLDER);
    ASSERT_EQ(fileManager.urls.size(), 1u);
    EXPECT_EQ(fileManager.urls[0], FolderUrl(path).toEncoded());
    EXPECT_TRUE(fileManager.urls[0].endsWith("/caf%E9%20%FF/")) << fileManager.urls[0].toStdString();
}

#include "FolderActionsTest.moc"
