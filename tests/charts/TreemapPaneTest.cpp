// SPDX-License-Identifier: GPL-3.0-or-later

// The treemap pane beside a real folder tree: it maps the selected folder's scan, laid out on
// its worker; a click selects the folder in the tree, a selected row highlights its tile,
// double-click and Backspace zoom, the tooltip says what a tile holds, and the export writes
// what is shown.

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <fstream>
#include <set>

#include "ChartHarness.h"
#include "charts/TreemapPane.h"
#include "tests/support/Shell.h"
#include "tests/support/WorkerGate.h"

namespace {

class TreemapPaneTest : public ChartHarness {
protected:
    void SetUp() override
    {
        ChartHarness::SetUp();
        fixture.DenseFile("Big/movie.mp4", 600000);
        fixture.DenseFile("Half/photo.jpg", 300000);
        fixture.DenseFile("Third/notes.txt", 200000);
        fixture.DenseFile("Nest/Inner/deep.bin", 150000);
        fixture.DenseFile("Nest/own.txt", 50000);
        fixture.DenseFile("Tiny/t.txt", 4000);
        ASSERT_TRUE(doc.StartScan(fixture.Path()).IsValid());
        WaitForScans();
        ShowWindow();
        pane = std::make_unique<TreemapPane>(&doc);
        pane->resize(640, 420);
    }

    void TearDown() override
    {
        gate.Open();  // a layout asked for late may still pass the gate: it must not wait
        pane.reset();
        ChartHarness::TearDown();
    }

    void WaitForScans()
    {
        ASSERT_TRUE(WaitFor([&] { return !doc.AnyScanRunning(); }));
    }

    // Shows the pane and waits for the picture of a layout asked for from now on, and for every
    // layout asked for before it to have ended (so that the picture is of the latest choices).
    const TreemapPicture& ShowPicture()
    {
        const uint64_t shown = pane->Picture() ? pane->Picture()->generation : 0;
        pane->show();
        pane->Relayout();
        EXPECT_TRUE(WaitFor([&] {
            return pane->Picture() && pane->Picture()->generation > shown && !pane->LayoutRunning();
        }));
        return *pane->Picture();
    }

    // The tile of a folder of the fixture (a relative path ending with "/"), or kNoTile.
    uint32_t TileOf(const TreemapPicture& picture, const std::string& relative)
    {
        const uint32_t node = picture.folders->NodeOfPath(fixture / relative);
        return node == TreemapInput::kNoParent ? TreemapTiles::kNoTile
                                               : picture.tiles.TileOfNode(node);
    }

    QPoint Centre(const TreemapPicture& picture, uint32_t tile)
    {
        const TreemapRect r = picture.tiles.Rect(tile);
        return QPoint(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
    }

    WorkerGate gate;  // outlives the pane, whose worker may call it until the pane is gone
    std::unique_ptr<TreemapPane> pane;
};

}  // namespace

TEST_F(TreemapPaneTest, MapsTheScanAndAClickSelectsTheFolderInTheTree)
{
    const TreemapPicture& picture = ShowPicture();
    EXPECT_EQ(picture.rootKey, fixture.Path());
    pane->grab().save(QString::fromStdString(fixture / "pane.png"));
    if (const char* keep = std::getenv("KESTOVA_TREEMAP_SHOT"))
        pane->grab().save(QString::fromUtf8(keep));
    const uint32_t big = TileOf(picture, "Big/"), inner = TileOf(picture, "Nest/Inner/");
    ASSERT_NE(big, TreemapTiles::kNoTile);
    ASSERT_NE(inner, TreemapTiles::kNoTile) << "a folder inside a folder is nested in its tile";
    EXPECT_EQ(picture.tiles.parent[inner], TileOf(picture, "Nest/"));
    // The Inner folder is not listed until Nest is expanded: the click expands it.
    QTest::mouseClick(pane.get(), Qt::LeftButton, {}, Centre(picture, inner));
    EXPECT_EQ(view->SelectedPath(), fixture / "Nest/Inner/");
    EXPECT_EQ(pane->HighlightedTile(), inner);
    // A row selected in the tree highlights its tile.
    tree().SelectItem(Folder("Half"));
    ASSERT_TRUE(
        WaitFor([&] { return pane->HighlightedTile() == TileOf(*pane->Picture(), "Half/"); }));
    // Arrows move to a sibling tile, which the tree selects too.
    QTest::keyClick(pane.get(), Qt::Key_Left);
    QTest::keyClick(pane.get(), Qt::Key_Up);
    const uint32_t moved = pane->HighlightedTile();
    ASSERT_NE(moved, TreemapTiles::kNoTile);
    EXPECT_EQ(view->SelectedPath(),
              pane->Picture()->folders->Path(pane->Picture()->tiles.node[moved]));
}

TEST_F(TreemapPaneTest, TheLayoutRunsOnTheWorkerAndReplacesTheMapWhenReady)
{
    ShowPicture();
    const uint64_t first = pane->Picture()->generation;
    pane->m_beforeLayout = [this] { gate.Pass(); };
    pane->SetCushion(false);
    ASSERT_TRUE(pane->LayoutRunning());
    gate.WaitUntilHeld();
    // The worker is held inside its layout: the event loop goes on, the old map stays shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->Picture()->generation, first);
    pane->Relayout();  // asked for meanwhile: it runs after the held one
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return pane->Picture()->generation >= first + 2; }));
}

TEST_F(TreemapPaneTest, DoubleClickZoomsInAndBackspaceZoomsOut)
{
    const TreemapPicture& picture = ShowPicture();
    const uint32_t nest = TileOf(picture, "Nest/");
    ASSERT_NE(nest, TreemapTiles::kNoTile);
    // On its name strip: the tiles inside it lie below.
    const QPoint strip(static_cast<int>(picture.tiles.x[nest]) + 4,
                       static_cast<int>(picture.tiles.y[nest]) + 4);
    ASSERT_EQ(pane->TileAt(strip), nest);
    QTest::mouseDClick(pane.get(), Qt::LeftButton, {}, strip);
    EXPECT_EQ(pane->MapKey(), fixture / "Nest/");
    ASSERT_TRUE(WaitFor([&] { return pane->Picture()->rootKey == fixture / "Nest/"; }));
    QTest::keyClick(pane.get(), Qt::Key_Backspace);
    EXPECT_EQ(pane->MapKey(), fixture.Path());
    EXPECT_FALSE(pane->ZoomOut()) << "not above the scan";
}

// The context menu runs through the desktop services: it offers the pane's own choices, the
// current ones checked, and a chosen one takes effect.
TEST_F(TreemapPaneTest, TheContextMenuOffersThePanesChoicesAndRunsTheChosenOne)
{
    ShowPicture();
    QStringList offered;
    QStringList checked;
    services->popupMenu = [&](QMenu& menu, const QPoint&) {
        for (QAction* action : menu.actions()) {
            if (action->isSeparator()) continue;
            offered << action->text();
            if (action->isChecked()) checked << action->text();
        }
        for (QAction* action : menu.actions())
            if (action->text() == "Color by &Age") action->trigger();
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1),
                            pane->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(pane.get(), &event);
    EXPECT_EQ(offered,
              (QStringList{"Zoom &Out\tBackspace", "Color by File &Type", "Color by &Age",
                           "Color by &Growth", "&Cushion Shading", "Keep the Tree's &Order"}));
    EXPECT_TRUE(checked.contains("Color by File &Type")) << checked.join(", ").toStdString();
    EXPECT_EQ(pane->ColourBy(), TreemapColourBy::Age);
}

TEST_F(TreemapPaneTest, TheTooltipSaysPathSizeShareFilesAndAge)
{
    const TreemapPicture& picture = ShowPicture();
    const uint32_t big = TileOf(picture, "Big/");
    ASSERT_NE(big, TreemapTiles::kNoTile);
    const QString tip = pane->TileToolTip(big);
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(fixture / "Big/") + '\n'))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Size: "))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("of its folder,"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("of the map"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Files: 1"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Newest file: 0 days old"))) << tip.toStdString();
}

TEST_F(TreemapPaneTest, ExportWritesThePngAndTheSvgOfWhatIsShown)
{
    ShowPicture();
    const std::string png = fixture / "map.png", svg = fixture / "map.svg";
    EXPECT_EQ(pane->Export(QString::fromStdString(png)), "");
    QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.size(), pane->Picture()->image.size());
    EXPECT_EQ(pane->Export(QString::fromStdString(svg)), "");
    const ShellRun check =
        Shell("{ python3 " + Quote(KESTOVA_TREEMAP_CHECK) + " " + Quote(svg) + " 2>&1; }");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("path: " + fixture / "Big/" + "\n"), std::string::npos) << check.out;
    EXPECT_FALSE(pane->Export(QString::fromStdString(fixture / "no such folder/map.svg")).empty());
}

TEST_F(TreemapPaneTest, ColoursFollowTheChosenKeyWithALegend)
{
    pane->SetColourBy(TreemapColourBy::Age);
    const TreemapPicture& byAge = ShowPicture();
    EXPECT_EQ(byAge.legend.size(), AgeLegend().size());
    const uint32_t big = TileOf(byAge, "Big/");
    EXPECT_EQ(byAge.colours[big], AgeColour(0)) << "written today";
    pane->SetColourBy(TreemapColourBy::Type);
    const TreemapPicture& byType = ShowPicture();
    // The map's types take the hues in their order, largest first: no two share one.
    ASSERT_GE(byType.legend.size(), 3u);
    EXPECT_EQ(byType.legend[0].label, "mp4") << "the largest type first";
    EXPECT_EQ(byType.legend[1].label, "jpg");
    EXPECT_EQ(byType.colours[TileOf(byType, "Big/")], byType.legend[0].colour);
    EXPECT_EQ(byType.colours[TileOf(byType, "Half/")], byType.legend[1].colour);
    std::set<uint32_t> hues;
    for (const TreemapLegendEntry& entry : byType.legend) hues.insert(entry.colour);
    EXPECT_EQ(hues.size(), byType.legend.size());
}

TEST_F(TreemapPaneTest, TheLegendTakesThePalettesColoursSoThatItReadsWhenDark)
{
    QPalette dark = pane->palette();
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    pane->setPalette(dark);
    const TreemapPicture& picture = ShowPicture();
    const QImage shown = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* keep = std::getenv("KESTOVA_TREEMAP_DARK_SHOT"))
        shown.save(QString::fromUtf8(keep));
    const int top = static_cast<int>(picture.options.height);
    int text = 0, background = 0;
    for (int y = top; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y) & 0xFFFFFF;
            text += p == 0xEEEEEE;
            background += p == 0x202024;
        }
    EXPECT_GT(text, 20) << "labels in the palette's text colour";
    EXPECT_GT(background, shown.width() * 5) << "on the palette's window colour";
}

// While the zoomed map is laid out, the folder's part of the shown map grows to the whole pane.
TEST_F(TreemapPaneTest, ZoomingInGrowsTheFoldersTileUntilItsMapIsReady)
{
    const TreemapPicture& picture = ShowPicture();
    const uint32_t big = TileOf(picture, "Big/");
    ASSERT_NE(big, TreemapTiles::kNoTile);
    const QRgb bigCentre = picture.image.pixel(Centre(picture, big));
    pane->m_beforeLayout = [this] { gate.Pass(); };
    ASSERT_TRUE(pane->ZoomInto(fixture / "Big/"));
    gate.WaitUntilHeld();
    QTest::qWait(400);  // the animation's end: the old picture is still shown, zoomed
    const QImage shown = pane->grab().toImage();
    const QPoint middle(static_cast<int>(picture.options.width / 2),
                        static_cast<int>(picture.options.height / 2));
    EXPECT_EQ(shown.pixel(middle) & 0xFFFFFF, bigCentre & 0xFFFFFF)
        << "Big's centre fills the pane's";
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return pane->Picture()->rootKey == fixture / "Big/"; }));
}

// Zoomed into a folder, its own files come from the disk into its files' tile, one tile each.
TEST_F(TreemapPaneTest, AFolderZoomedIntoShowsItsOwnFiles)
{
    fixture.DenseFile("Nest/second.txt", 40000);
    ASSERT_TRUE(doc.StartScan(fixture.Path()).IsValid());
    WaitForScans();
    ShowPicture();
    EXPECT_TRUE(ShowPicture().files.empty()) << "the scan's root: its files stay one tile";
    ASSERT_TRUE(pane->ZoomInto(fixture / "Nest/"));
    ASSERT_TRUE(WaitFor(
        [&] { return pane->Picture()->rootKey == fixture / "Nest/" && !pane->LayoutRunning(); }));
    const TreemapPicture& zoomed = *pane->Picture();
    ASSERT_EQ(zoomed.files.size(), 2u);
    EXPECT_EQ(zoomed.files[0].name, "own.txt");
    ASSERT_EQ(zoomed.fileTiles.Count(), 3u) << "the files' tile and one for each file";
    const TreemapRect own = zoomed.fileTiles.Rect(1);
    const QPoint at(static_cast<int>(own.x + own.w / 2), static_cast<int>(own.y + own.h / 2));
    const uint32_t tile = pane->FileTileAt(at);
    ASSERT_NE(tile, TreemapTiles::kNoTile);
    const QString tip = pane->FileToolTip(tile);
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(fixture / "Nest/"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Modified: 0 days ago"))) << tip.toStdString();
    if (const char* keep = std::getenv("KESTOVA_TREEMAP_ZOOM_SHOT"))
        pane->grab().save(QString::fromUtf8(keep));
}
