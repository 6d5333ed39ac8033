// SPDX-License-Identifier: GPL-3.0-or-later

// Options > History's shared history against a real PostgreSQL server: a location is tried as
// it is entered, one that cannot be used keeps the user on the page with why (and never with a
// password), and one that can takes the window's snapshots from then on.
#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <cstdlib>
#include <fstream>

#include "EventWait.h"
#include "OptionsHarness.h"
#include "history/ScanSnapshot.h"
#include "history/SnapshotHistory.h"
#include "history/SnapshotStore.h"
#include "options/CHistoryPage.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerGate.h"

namespace {

constexpr int kPageHistory = 3;

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class SharedHistoryOptionsTest : public OptionsHarness {
protected:
    static void TearDownTestSuite() { PostgresServer::Stop(); }
    void SetUp() override
    {
        OptionsHarness::SetUp();
        doc.SetSnapshotFilePath(files / "snapshots.sqlite");
        std::string why;
        bool missing = false;
        server = PostgresServer::Get(why, missing);
        if (missing) GTEST_SKIP() << why;
        ASSERT_TRUE(server) << why;
        uri = server->NewDatabase();
    }

    // Enters `location` in the page's field and presses OK, waits for its try, then presses
    // Cancel when the sheet stayed open; true when OK closed the sheet.
    bool EnterAndPressOk(const std::string& location)
    {
        const int end = RunSheet([&](PropertySheet& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(kPageHistory));
            QLineEdit* field = On<QLineEdit>(kPageHistory, Res::IDC_SNAPSHOT_STORE);
            ASSERT_TRUE(field);
            field->setText(QString::fromStdString(location));
            sheet.PressOk();
            ASSERT_TRUE(WaitFor([&] { return !HistoryPage(sheet)->IsChecking(); }));
            if (sheet.EndCode() == PropertySheet::kNotShown) sheet.PressCancel();
        });
        return end == Res::IDOK;
    }
    static CHistoryPage* HistoryPage(PropertySheet& sheet)
    {
        return qobject_cast<CHistoryPage*>(sheet.Page(kPageHistory));
    }
    std::vector<SnapshotInfo> StoredAt(const std::string& location)
    {
        std::unique_ptr<SnapshotStore> store;
        std::vector<SnapshotInfo> all;
        if (SnapshotStore::Open(location, store).Ok()) store->List(all);
        return all;
    }

    PostgresServer* server = nullptr;
    std::string uri;
    TempTree files;
    TempTree data;
};

TEST_F(SharedHistoryOptionsTest, ALocationThatCannotBeUsedKeepsTheUserOnThePageWithWhy)
{
    const std::string foreign = server->NewDatabase();
    server->Psql(foreign, "CREATE TABLE invoices (id integer)");
    struct Case {
        const char* name;
        std::string location;
        const char* why;
    };
    const Case cases[] = {
        {"no server", "postgresql:///kestova?host=" + (files / "no-server"), "cannot be reached"},
        {"no database", server->Uri("no_such_history"),
         "refused the connection: database \"no_such_history\" does not exist"},
        {"a password", uri + "&password=s3cret",
         "names a password in its URI; keep it in ~/.pgpass (or the file PGPASSFILE names)"},
        {"another program's database", foreign, "not a Kestova history"},
        {"no folder", files / "gone/snapshots.sqlite", "there is no folder"},
        {"not a whole path", "snapshots.sqlite", "neither a whole path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        EXPECT_FALSE(EnterAndPressOk(c.location));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find(c.why), std::string::npos) << messages[0].text;
        EXPECT_EQ(messages[0].text.find("s3cret"), std::string::npos) << messages[0].text;
        EXPECT_EQ(doc.SharedHistory(), "");
    }
}

// The password is libpq's to find (here PGPASSFILE); a wrong one is said without showing it.
TEST_F(SharedHistoryOptionsTest, APasswordComesFromThePasswordFileAndAWrongOneIsSaid)
{
    server->Psql(uri,
                 "CREATE ROLE fleet_writer LOGIN PASSWORD 'right-one'; "
                 "GRANT ALL ON SCHEMA public TO fleet_writer");
    std::string hbaFile = server->Psql(uri, "SHOW hba_file").out;
    hbaFile.erase(hbaFile.find_last_not_of("\n") + 1);
    const std::string rules = ReadFile(hbaFile);
    WriteFile(hbaFile, "local all fleet_writer scram-sha-256\n" + rules);
    server->Psql(uri, "SELECT pg_reload_conf()");
    const std::string asWriter = server->Uri(PostgresServer::DatabaseOf(uri), "fleet_writer");
    const std::string passwords = files / "pgpass";
    setenv("PGPASSFILE", passwords.c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("PGPASSFILE"); }
    } unset;
    const auto password = [&](const std::string& word) {
        WriteFile(passwords, "*:*:*:fleet_writer:" + word + "\n");
        chmod(passwords.c_str(), 0600);  // libpq ignores a password file others can read
    };
    password("wrong-one");
    // The server takes the new rule at once, but on its own thread of control.
    std::unique_ptr<SnapshotStore> store;
    ASSERT_TRUE(WaitFor([&] { return !SnapshotStore::Open(asWriter, store).Ok(); }));

    EXPECT_FALSE(EnterAndPressOk(asWriter));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("refused the connection: password authentication failed"),
              std::string::npos)
        << messages[0].text;
    EXPECT_EQ(messages[0].text.find("wrong-one"), std::string::npos) << messages[0].text;
    EXPECT_EQ(doc.SharedHistory(), "");

    password("right-one");
    messages.clear();
    EXPECT_TRUE(EnterAndPressOk(asWriter));
    EXPECT_TRUE(messages.empty()) << messages[0].text;
    EXPECT_EQ(doc.SharedHistory(), asWriter);
}

// Trying a server never stops the window: while the try is held on its worker, the sheet's
// event loop runs (a posted call is made), OK and Apply are disabled and the page says what it
// checks under a busy cursor; the result then applies, or Cancel drops it.
TEST_F(SharedHistoryOptionsTest, TheTryRunsBesideTheWindowAndCancelDropsIt)
{
    WorkerGate gates[2];
    bool onWindowThread = false;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "passed");
        WorkerGate& gate = gates[cancel ? 1 : 0];
        const int end = RunSheet([&](PropertySheet& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(kPageHistory));
            CHistoryPage* page = HistoryPage(sheet);
            page->m_beforeCheck = [&] {
                if (QThread::currentThread() == qApp->thread())
                    onWindowThread = true;
                else
                    gate.Pass();
            };
            On<QLineEdit>(kPageHistory, Res::IDC_SNAPSHOT_STORE)
                ->setText(QString::fromStdString(uri));
            sheet.PressOk();
            ASSERT_FALSE(onWindowThread);
            gate.WaitUntilHeld();
            bool posted = false;
            QMetaObject::invokeMethod(
                qApp, [&] { posted = true; }, Qt::QueuedConnection);
            EXPECT_TRUE(WaitFor([&] { return posted; }));
            EXPECT_EQ(sheet.EndCode(), PropertySheet::kNotShown);
            auto* buttons = sheet.findChild<QDialogButtonBox*>();
            EXPECT_FALSE(buttons->button(QDialogButtonBox::Ok)->isEnabled());
            EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
            EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->isEnabled());
            EXPECT_EQ(On<QLabel>(kPageHistory, Res::IDC_STORE_CHECKING)->text(),
                      QStringLiteral("Checking the shared history on this machine\u2026"));
            EXPECT_EQ(page->cursor().shape(), Qt::BusyCursor);
            if (cancel) sheet.PressCancel();
            gate.Open();
            if (!cancel) {
                EXPECT_TRUE(WaitFor([&] { return sheet.EndCode() != PropertySheet::kNotShown; }));
            }
        });
        EXPECT_EQ(end, cancel ? Res::IDCANCEL : Res::IDOK);
        EXPECT_TRUE(messages.empty());
        if (!cancel) {
            EXPECT_EQ(doc.SharedHistory(), uri);
            doc.SetSharedHistory({});
        }
        EXPECT_EQ(doc.SharedHistory(), "");
    }
}

TEST_F(SharedHistoryOptionsTest, AServerThatAnswersTakesTheScansUntilTheFieldIsEmptied)
{
    data.File("a/one", 100);
    ASSERT_TRUE(EnterAndPressOk("  " + uri + " "));
    EXPECT_TRUE(messages.empty()) << messages[0].text;
    EXPECT_EQ(doc.SharedHistory(), uri);

    std::vector<StoreResult> saved;
    doc.m_snapshotSaved = [&](const StoreResult& result, int64_t) { saved.push_back(result); };
    doc.StartScan(data.Key()).Wait();
    ASSERT_TRUE(WaitFor([&] { return !saved.empty(); }));
    doc.m_snapshotSaved = nullptr;
    EXPECT_TRUE(saved[0].Ok()) << saved[0].message;
    const std::vector<SnapshotInfo> stored = StoredAt(uri);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].folder, data.Key());
    EXPECT_EQ(stored[0].host, HostName());

    // The page shows what it holds; emptied, the snapshot file is back.
    QString shown;
    RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageHistory));
        QLineEdit* field = On<QLineEdit>(kPageHistory, Res::IDC_SNAPSHOT_STORE);
        shown = field->text();
        field->clear();
        sheet.PressOk();
    });
    EXPECT_EQ(shown.toStdString(), uri);
    EXPECT_EQ(doc.SharedHistory(), "");
    EXPECT_EQ(doc.SnapshotLocation(), files / "snapshots.sqlite");
    EXPECT_TRUE(messages.empty());
}

}  // namespace
