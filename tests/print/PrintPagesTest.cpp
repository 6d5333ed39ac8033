// SPDX-License-Identifier: GPL-3.0-or-later

// Printed pages of the folder tree read back from the PDF: which rows each page holds, what the
// chart column shows for them, and where names and bars stop.
#include <gtest/gtest.h>

#include <QPrintPreviewWidget>
#include <filesystem>

#include "PrintHarness.h"
#include "resources/CommandIds.h"

namespace {

using PrintPages = PrintHarness;

#define REQUIRE_POPPLER() \
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are needed"

// The names of the root's subfolders, in tree order.
std::vector<std::string> FolderNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(FolderName(i));
    return names;
}

// Pages printed through the preview widget the preview dialog shows.
int PreviewPageCount(PrinterDialogStub& dialogs, Frame& frame)
{
    int pages = -1;
    dialogs.preview = [&pages](QPrinter& printer, const ApplicationPrinter::PaintPages& paint) {
        QPrintPreviewWidget widget(&printer);
        QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, &widget,
                         [&paint](QPrinter* target) { paint(target); });
        widget.updatePreview();
        pages = widget.pageCount();
    };
    frame.Router().Execute(Cmd::ID_FILE_PRINT_PREVIEW);
    return pages;
}

TEST_F(PrintPages, TwoHundredRowsSplitIntoFullPagesWithoutLosingOrRepeatingARow)
{
    REQUIRE_POPPLER();
    MakeTree(199);  // with the root, 200 rows
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    EXPECT_EQ(dialogs.printDialogs, 1);

    const std::vector<std::string> pages = PageTexts();
    const int perPage = RowsPerPage();
    ASSERT_GT(perPage, 1);
    ASSERT_EQ(static_cast<int>(pages.size()), (200 + perPage - 1) / perPage);
    ASSERT_GE(pages.size(), 2u);
    // Page 1 holds the root and as many folders as fit; each next page goes on from there.
    const std::vector<std::string> first = FolderNamesIn(pages[0]);
    EXPECT_EQ(static_cast<int>(first.size()), perPage - 1);
    EXPECT_NE(pages[0].find(fixture.Path()), std::string::npos) << "the root's row";
    const std::vector<std::string> second = FolderNamesIn(pages[1]);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front(), FolderName(perPage - 1)) << "page 1 ended with " << first.back();
    std::vector<std::string> all;
    for (const std::string& page : pages) {
        const std::vector<std::string> names = FolderNamesIn(page);
        EXPECT_LE(static_cast<int>(names.size()), perPage);
        all.insert(all.end(), names.begin(), names.end());
    }
    EXPECT_EQ(all, FolderNames(199));
    const int fullPages = static_cast<int>(pages.size()) - 1;
    EXPECT_EQ(static_cast<int>(FolderNamesIn(pages.back()).size()), 200 - perPage * fullPages)
        << "the last page holds the rest";
}

TEST_F(PrintPages, PreviewShowsAsManyPagesAsPrinting)
{
    REQUIRE_POPPLER();
    MakeTree(199);
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    const int printed = static_cast<int>(PageTexts().size());
    EXPECT_EQ(PreviewPageCount(dialogs, frame), printed);
    EXPECT_EQ(dialogs.printDialogs, 1) << "the preview asks no print dialog";
    // Nothing of the job lingers: a second print gives the same pages.
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    EXPECT_EQ(static_cast<int>(PageTexts().size()), printed);
}

TEST_F(PrintPages, AnEmptyTreePrintsNoPageAndPreviewsNone)
{
    ASSERT_EQ(Root(), nullptr);
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    EXPECT_EQ(dialogs.printDialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(PdfPath())) << "no blank page is sent to the printer";
    EXPECT_EQ(PreviewPageCount(dialogs, frame), 0);
}

TEST_F(PrintPages, ChosenPageRangePrintsThosePagesOnly)
{
    REQUIRE_POPPLER();
    MakeTree(199);
    dialogs.choose = [](QPrinter& printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
    };
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    const std::vector<std::string> pages = PageTexts();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(FolderNamesIn(pages[0]).front(), FolderName(RowsPerPage() - 1));
}

TEST_F(PrintPages, PaperTooLowForALineStillPrintsEveryRowOnePerPage)
{
    REQUIRE_POPPLER();
    MakeTree(5);
    // An inch of margins leaves no room for a line on a label 30 mm high.
    ASSERT_TRUE(Printer().setPageSize(QPageSize(QSizeF(100, 30), QPageSize::Millimeter)));
    ASSERT_LE(RowsPerPage(), 0);
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    const std::vector<std::string> pages = PageTexts();
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_TRUE(FolderNamesIn(pages[0]).empty()) << "the root's page";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(FolderNamesIn(pages[i + 1]), std::vector<std::string>{FolderName(i)});
        // Squeezed onto a narrow label, the text tool may drop the space before the unit.
        std::string page = pages[i + 1];
        std::erase(page, ' ');
        const std::string nameAndLabel = FolderName(i) + std::to_string(i + 1) + "K";
        EXPECT_NE(page.find(nameAndLabel), std::string::npos) << "its label: " << pages[i + 1];
    }
}

TEST_F(PrintPages, CancelledPrintDialogPrintsNothing)
{
    MakeTree(5);
    dialogs.accept = false;
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    EXPECT_FALSE(std::filesystem::exists(PdfPath()));
}

// What the chart column says for rows in each state, on the row's own line.
struct RowCase {
    const char* name;
    int64_t bytes;  // < 0: the folder has no statistics
    uint32_t state;
    bool excluded;
    const char* expected;  // text on the row's line after the name, "" for none
};

class PrintRowCases : public PrintHarness, public ::testing::WithParamInterface<RowCase> {};

TEST_P(PrintRowCases, TheChartColumnLabelsTheRow)
{
    REQUIRE_POPPLER();
    const RowCase& row = GetParam();
    MakeTree(3);
    if (row.bytes < 0)
        doc.SetFolderStats(fixture / (FolderName(1) + "/"), nullptr);
    else
        SetStats(1, row.bytes, row.state);
    if (row.excluded) view->ItemData(Folder(1))->flags |= ITEM_EXCLUDED;
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    const std::vector<std::string> pages = PageTexts();
    ASSERT_EQ(pages.size(), 1u);
    std::string line = LineOf(pages[0], FolderName(1));
    line = line.substr(line.find(FolderName(1)) + FolderName(1).size());
    EXPECT_EQ(QString::fromStdString(line).simplified().toStdString(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    States, PrintRowCases,
    ::testing::Values(RowCase{"done", 1024000, SCAN_DONE, false, "1,000 K"},
                      RowCase{"scanning", 1024000, SCAN_RUNNING, false, "1,000..."},
                      RowCase{"excluded", 1024000, SCAN_DONE, true, "1,000 K Excluded"},
                      RowCase{"unscanned", -1, SCAN_DONE, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The bar of a row in the rendered page: the x of each green pixel along the row's middle.
std::vector<int> GreenAlongRow(const QImage& page, int y)
{
    std::vector<int> xs;
    for (int x = 0; x < page.width(); ++x)
        if (IsGreen(page.pixel(x, y))) xs.push_back(x);
    return xs;
}

TEST_F(PrintPages, BarsOfFoldersBeingScannedAreHatchedAndStayInsideTheChartColumn)
{
    REQUIRE_POPPLER();
    MakeTree(3);
    SetStats(0, 4 << 20);  // the largest bar: it spans the column
    SetStats(1, 4 << 20, SCAN_RUNNING);
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    // At the printer's own resolution, so that the hatch lines are whole pixels.
    const int dpi = Printer().logicalDpiX();
    const QImage page = RenderPage(1, dpi);
    ASSERT_FALSE(page.isNull());
    const int h = LineHeight();
    const int top = Printer().logicalDpiY() / 2;
    const int right = PrintableArea().width() - Printer().logicalDpiX() / 2;
    auto rowMiddle = [&](int row) { return ToRenderY(top + row * h + h / 2, dpi); };

    const std::vector<int> solid = GreenAlongRow(page, rowMiddle(1));  // Folder000
    const std::vector<int> hatched = GreenAlongRow(page, rowMiddle(2));  // Folder001
    ASSERT_GT(solid.size(), 100u);
    const int width = solid.back() - solid.front() + 1;
    EXPECT_GT(static_cast<int>(solid.size()), width * 95 / 100) << "a done folder's bar is solid";
    ASSERT_FALSE(hatched.empty());
    EXPECT_LT(static_cast<int>(hatched.size()), width * 60 / 100)
        << "a running folder's bar is hatched";
    // The full bar ends at the column's right edge, inside the margin, and starts right of the
    // names.
    EXPECT_LT(solid.back(), ToRenderX(right, dpi));
    EXPECT_GE(solid.back(), ToRenderX(right, dpi) - 6) << "behind the bar's outline";
    EXPECT_GT(solid.front(), page.width() / 4);
}

TEST_F(PrintPages, ANameWiderThanHalfThePageIsCutAtTheDividerInTheMiddle)
{
    REQUIRE_POPPLER();
    const std::string longName(240, 'W');
    fixture.Folder(longName);
    std::string path = fixture.Path();
    view->AddRootItem(path);
    tree().SetExpanded(Root(), true);
    ASSERT_TRUE(WaitFor([&] { return settled >= 1; }));
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    constexpr int dpi = 100;
    const QImage page = RenderPage(1, dpi);
    ASSERT_FALSE(page.isNull());
    const int h = LineHeight();
    const int left = Printer().logicalDpiX() / 2;
    const int right = PrintableArea().width() - left;
    const int divider = ToRenderX((left + right) / 2, dpi);
    const int rowTop = ToRenderY(Printer().logicalDpiY() / 2 + h, dpi);
    const int rowBottom = ToRenderY(Printer().logicalDpiY() / 2 + 2 * h, dpi);
    // Only the two vertical lines (divider and axis) may stand right of the name column; thin
    // as they are, they print grey at this resolution.
    auto isVerticalLine = [&](int x) {
        for (int y = rowTop; y < rowBottom; ++y)
            if (IsWhite(page.pixel(x, y))) return false;
        return true;
    };
    EXPECT_TRUE(isVerticalLine(divider - 1) || isVerticalLine(divider) ||
                isVerticalLine(divider + 1))
        << "the divider stands in the middle of the page";
    int stray = 0;
    for (int x = divider + 2; x < page.width(); ++x) {
        if (isVerticalLine(x)) continue;
        for (int y = rowTop; y < rowBottom; ++y)
            if (!IsWhite(page.pixel(x, y))) ++stray;
    }
    EXPECT_EQ(stray, 0) << "the name's letters beyond the divider";
    EXPECT_FALSE(IsWhite(page.pixel(divider - 3, (rowTop + rowBottom) / 2)) &&
                 IsWhite(page.pixel(divider - 6, (rowTop + rowBottom) / 2)) &&
                 IsWhite(page.pixel(divider - 9, (rowTop + rowBottom) / 2)))
        << "the name runs up to the divider";
}

}  // namespace
