// SPDX-License-Identifier: GPL-3.0-or-later

// Imported scans in the window: an ncdu JSON export becomes a top-level item of its own, listed
// and charted from the import, kept as a snapshot, never scanned or changed on the disk.

#include <QMessageBox>
#include <QTimer>
#include <fstream>

#include "TreeHarness.h"
#include "history/SnapshotStore.h"
#include "resources/CommandIds.h"

namespace {

// Writes small ncdu exports to a temporary folder, imports them through the document and reads the
// outcome from the tree, the totals table, the snapshot store and the command states. The import's
// callback gathers results, and each test waits for them before it looks at the tree. The export
// below holds three files, top.bin (1000 bytes), a.log (300) and x.log (20), in five folders
// counting /srv/data itself; the expected totals further down come from these numbers.
const char* const kExport = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1700000000},
[{"name":"/srv/data","asize":4096,"dsize":4096,"mtime":100},
 {"name":"top.bin","asize":1000,"dsize":4096},
 [{"name":"logs","asize":4096,"dsize":4096},
  {"name":"a.log","asize":300,"dsize":4096},
  [{"name":"old"},{"name":"x.log","asize":20,"dsize":4096}],
  [{"name":"new"}]],
 [{"name":"empty"}]
]])";

// SetUp writes the variants of the export and hooks the callback, Import runs files through the
// document, and the two look-up helpers find what the tree made of them. A missing.json is
// deliberately never written.
class ImportScanTest : public TreeHarness {
protected:
    void SetUp() override
    {
        TreeHarness::SetUp();
        // Snapshots go to a file in this test's own folder, so a test can open the same path again
        // and see exactly what its imports saved.
        doc.SetSnapshotFilePath(files / "snapshots.sqlite");
        // Failed imports must arrive here too: Import counts one result per file, good or bad.
        doc.m_scanImported = [this](const ImportedScanResult& r) { results.push_back(r); };
        std::ofstream(files / "web1.json") << kExport;
        // 150 characters end inside the entry of top.bin, in the middle of its "asize" key, so the
        // JSON breaks off after a valid start.
        std::ofstream(files / "cut.json") << std::string(kExport).substr(0, 150);
        // The same folder a day later, its logs grown by 700 bytes.
        std::string later = kExport;
        // 86,400 seconds more, which is one day.
        later.replace(later.find("1700000000"), 10, "1700086400");
        // Only a.log has a size beginning with 300, so the search finds that file and nothing
        // else: 300 becomes 1000.
        later.replace(later.find("\"asize\":300"), 11, "\"asize\":1000");
        std::ofstream(files / "web1-later.json") << later;
        std::string named = kExport;
        // A replace of zero characters inserts the host in front of the timestamp, within the
        // export's header object.
        named.replace(named.find("\"timestamp\""), 0, "\"host\":\"web1\",");
        std::ofstream(files / "named.json") << named;
    }

    // Imports the files and waits until each has come back.
    void Import(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(files / name);
        // Taken before the import starts, so that a second Import in the same test waits for its
        // own results and not for those already there.
        const size_t before = results.size();
        doc.ImportScanFiles(paths);
        ASSERT_TRUE(WaitFor([&] { return results.size() == before + names.size(); }));
    }

    QString DisplayText(FolderNode* item)
    {
        return tree().Model().data(tree().Model().IndexOf(item), Qt::DisplayRole).toString();
    }
    // Compares the whole item name, final "/" included, and gives the first match or null.
    FolderNode* TopLevelNamed(const std::string& name)
    {
        for (size_t i = 0; i < tree().TopLevelCount(); ++i)
            if (tree().TopLevelItem(i)->Name() == name) return tree().TopLevelItem(i);
        return nullptr;
    }

    // Separate from the fixture folder that the tree shows, so the exports and the database never
    // turn up among its files.
    TempTree files;
    std::vector<ImportedScanResult> results;
};

TEST_F(ImportScanTest, AnExportBecomesATopLevelItemListedAndChartedFromTheImport)
{
    Import({"web1.json"});
    ASSERT_TRUE(results[0].ok) << results[0].message;
    // The item's name doubles as its path in the table, so the same key finds the tree item, its
    // totals and, with "logs/" added, its subfolder.
    const std::string key = ImportedItemName(results[0].scan->Info(), results[0].file);
    // Named by the file (the export names no host), shown without a final "/".
    EXPECT_TRUE(key.starts_with("/srv/data (web1.json, 2023-11-")) << key;
    FolderNode* item = TopLevelNamed(key);
    ASSERT_TRUE(item);
    EXPECT_FALSE(DisplayText(item).endsWith(")/")) << DisplayText(item).toStdString();
    EXPECT_EQ(DisplayText(item).toStdString() + "/", key);
    // The charts read the table by the item's path: the import's totals are there.
    const FolderTotals total = Totals(key);
    // 1000 + 300 + 20. The 4096 bytes the export gives for the folders themselves are not in it.
    EXPECT_EQ(total.bytes.Signed(), 1320);
    EXPECT_EQ(total.allocated.Signed(), 3 * 4096);
    EXPECT_EQ(total.files, 3u);
    // Only a.log counts as the folder's own; the 20 bytes of x.log belong to old/ below it.
    EXPECT_EQ(doc.FindFolderStats(key + "logs/")->own.Snapshot().bytes.Signed(), 300);

    // Subfolders come from the import, with exact expand buttons and no probe of the disk.
    const int probesBefore = probed;
    tree().SetExpanded(item, true);
    EXPECT_EQ(ChildNames(item), (std::set<std::string>{"logs", "empty"}));
    EXPECT_TRUE(Child(item, "logs")->HasChildrenIndicator());
    EXPECT_FALSE(Child(item, "empty")->HasChildrenIndicator());
    tree().SetExpanded(Child(item, "logs"), true);
    EXPECT_EQ(ChildNames(Child(item, "logs")), (std::set<std::string>{"old", "new"}));
    EXPECT_EQ(probed, probesBefore);

    // Kept as a snapshot of /srv/data/ with the file's time.
    ASSERT_GT(results[0].snapshotId, 0) << results[0].saveMessage;
    std::unique_ptr<SnapshotStore> store;
    ASSERT_TRUE(SnapshotStore::Open(files / "snapshots.sqlite", store).Ok());
    SnapshotTree stored;
    ASSERT_TRUE(store->Load(results[0].snapshotId, stored).Ok());
    EXPECT_EQ(stored.info.folder, "/srv/data/");
    // The export's timestamp is in seconds, the snapshot's time in milliseconds.
    EXPECT_EQ(stored.info.timeMs, 1700000000000);
    EXPECT_EQ(stored.info.host, "imported");
    EXPECT_EQ(stored.info.folders, 5u);
}

TEST_F(ImportScanTest, AnExportThatNamesItsHostIsNamedByTheHostAndTheFile)
{
    Import({"named.json"});
    ASSERT_TRUE(results[0].ok) << results[0].message;
    const std::string key = ImportedItemName(results[0].scan->Info(), results[0].file);
    EXPECT_TRUE(key.starts_with("/srv/data on web1 (named.json, 2023-11-")) << key;
    FolderNode* item = TopLevelNamed(key);
    ASSERT_TRUE(item);
    EXPECT_EQ(DisplayText(item).toStdString() + "/", key);
}

TEST_F(ImportScanTest, TheGrowthOfAnImportIsMeasuredAgainstAnEarlierImportOfItsFolder)
{
    // Two calls rather than one with both files: the first import is back before the second
    // starts, so results[0] is surely the earlier scan.
    Import({"web1.json"});
    Import({"web1-later.json"});
    ASSERT_TRUE(results[0].ok && results[1].ok);
    ASSERT_GT(results[0].snapshotId, 0);
    const std::string earlier = ImportedItemName(results[0].scan->Info(), results[0].file);
    const std::string later = ImportedItemName(results[1].scan->Info(), results[1].file);
    ASSERT_NE(earlier, later);
    // The two items have different names, so they can only be compared through the folder both
    // exports describe; the item's part of the path is swapped for /srv/data/.
    EXPECT_EQ(doc.BaselinePath(later + "logs/"), "/srv/data/logs/");
    CDorvaneDoc::BaselineState state;
    doc.BaselineForRow(later + "logs/", &state);
    // The baseline may still be loading at the first request, so the request is repeated until the
    // state moves on.
    ASSERT_TRUE(WaitFor([&] {
        doc.BaselineForRow(later + "logs/", &state);
        return state != CDorvaneDoc::BaselineState::Loading;
    }));
    BaselineRef baseline = doc.BaselineForRow(later + "logs/", &state);
    ASSERT_EQ(state, CDorvaneDoc::BaselineState::Ready);
    EXPECT_EQ(baseline->Info().id, results[0].snapshotId);
    const FolderTotals* before = baseline->Find(doc.BaselinePath(later + "logs/"), false);
    ASSERT_TRUE(before);
    // 300 + 20 before and 1000 + 20 after: the growth is the 700 bytes added to a.log.
    EXPECT_EQ(before->bytes.Signed(), 320);
    EXPECT_EQ(Totals(later + "logs/").bytes.Signed(), 1020);
    // The earlier import has nothing before it.
    doc.BaselineForRow(earlier, &state);
    ASSERT_TRUE(WaitFor([&] {
        doc.BaselineForRow(earlier, &state);
        return state != CDorvaneDoc::BaselineState::Loading;
    }));
    // The later import's snapshot is in the store by now, but a baseline has to be older than the
    // row it serves.
    EXPECT_EQ(state, CDorvaneDoc::BaselineState::NoSnapshot);
}

TEST_F(ImportScanTest, ItsFoldersCannotBeScannedOpenedOrDeleted)
{
    Import({"web1.json"});
    FolderNode* item = TopLevelNamed(ImportedItemName(results[0].scan->Info(), results[0].file));
    ASSERT_TRUE(item);
    tree().SelectItem(item);
    // These commands act on the folder on the disk; those in the next loop need only the listed
    // data.
    for (int id : {Cmd::ID_START_FOLDER_SCAN, Cmd::ID_REFRESH, Cmd::ID_EXPLORE_FOLDER,
                   Cmd::ID_DELETE_FOLDER})
        EXPECT_FALSE(frame.Router().QueryState(id).IsEnabled()) << id;
    for (int id : {Cmd::ID_EXPORT, Cmd::ID_SORT_FILE_SIZE, Cmd::ID_EXCLUDE_FROM_CHART})
        EXPECT_TRUE(frame.Router().QueryState(id).IsEnabled()) << id;
    // The real folder's item keeps its commands.
    tree().SelectItem(Root());
    EXPECT_TRUE(frame.Router().QueryState(Cmd::ID_START_FOLDER_SCAN).IsEnabled());
}

TEST_F(ImportScanTest, SeveralFilesAreSeveralItemsAndABadOneAddsNothing)
{
    const size_t before = tree().TopLevelCount();
    Import({"web1.json", "web1.json", "cut.json", "missing.json"});
    EXPECT_EQ(tree().TopLevelCount(), before + 2);  // the same file twice: two items
    // New items are appended, so the old count is the index of the first one.
    const std::string first(tree().TopLevelItem(before)->Name());
    // The number goes inside the bracket: the final ")/" is cut off and " #2)/" put in its place.
    EXPECT_EQ(std::string(tree().TopLevelItem(before + 1)->Name()),
              first.substr(0, first.size() - 2) + " #2)/");
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& message : messages) EXPECT_NE(message.find("Could not import"), std::string::npos);
    // The two failures may be reported in either order, so both messages are searched.
    const bool cutReported = messages[0].find("cut.json: byte ") != std::string::npos ||
                             messages[1].find("cut.json: byte ") != std::string::npos;
    EXPECT_TRUE(cutReported) << messages[0] << "\n" << messages[1];
    // A new session forgets them with the tree's items.
    doc.OnNewDocument();
    EXPECT_EQ(doc.Imported().Count(), 0u);
}

TEST_F(ImportScanTest, AFileThatCannotBeReadIsSaidInAWarningBox)
{
    // The real box, read and closed as soon as it shows.
    services->answerMessage = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    // A std::function, because the lambda passes itself to the timer again every 10 ms until the
    // box is up.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        // Icon and text are copied before the box is accepted, as it may not outlive that.
        icon = box->icon();
        text = box->text();
        box->accept();
    };
    // Queued before the import: an open modal box holds up its caller, so only a timer run by the
    // event loop can close it.
    QTimer::singleShot(0, answer);
    Import({"cut.json"});
    EXPECT_TRUE(text.startsWith("Could not import")) << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::Warning);
}

}  // namespace

namespace {

TEST_F(ImportScanTest, AsteriskListsAnImportFromTheImportAndTheDiskBesideIt)
{
    Import({"web1.json"});
    ASSERT_TRUE(results[0].ok) << results[0].message;
    FolderNode* item = TopLevelNamed(ImportedItemName(results[0].scan->Info(), results[0].file));
    ASSERT_TRUE(item);
    const int probesBefore = probed;
    tree().SelectItem(item);
    QTest::keyClick(&tree(), Qt::Key_Asterisk);
    FolderNode* logs = Child(item, "logs");
    ASSERT_TRUE(logs);
    EXPECT_EQ(ChildNames(logs), (std::set<std::string>{"old", "new"}));
    // Expanded although it has no subfolders: the asterisk reaches the leaves as well.
    EXPECT_TRUE(Child(logs, "old")->IsExpanded());
    EXPECT_FALSE(Child(item, "empty")->HasChildrenIndicator());
    EXPECT_EQ(probed, probesBefore);
    // The disk's folders below the other item, as ever.
    tree().SelectItem(Root());
    QTest::keyClick(&tree(), Qt::Key_Asterisk);
    ASSERT_TRUE(Child(Root(), "Alpha"));
    EXPECT_TRUE(Child(Child(Child(Root(), "Alpha"), "Inner"), "Deep"));
    // Expanding the disk's item leaves the import's rows as they were.
    EXPECT_EQ(ChildNames(logs), (std::set<std::string>{"old", "new"}));
    EXPECT_EQ(tree().Model().Inconsistency(), "");
}

}  // namespace
