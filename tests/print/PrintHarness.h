// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folder tree with the size chart and the file-count chart in a shown frame, printing to a
// PDF file through the program's printer with the dialogs stubbed. Pages are read back with
// poppler's tools: pdftotext for the words of each page, pdftoppm for its pixels.
//
//   root/ Folder000/ Folder001/ ... (as many as the test asks for, statistics set directly)

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "EventWait.h"
#include "FakeDesktopServices.h"
#include "PrinterDialogStub.h"
#include "charts/CChartFileCount.h"
#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ProgramMessageBox.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

inline std::string FolderName(int index)
{
    char name[24];
    std::snprintf(name, sizeof name, "Folder%03d", index);
    return name;
}

class PrintHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* splitter = new QSplitter(&frame);
        view = new CDorvaneView(splitter);
        sizeChart = new CChartView(splitter);
        fileChart = new CChartFileCount(splitter);
        frame.setCentralWidget(splitter);
        frame.SetDocument(&doc);
        frame.Router().SetIdleInterval(0);
        doc.AddView(view);
        doc.AddView(sizeChart);
        doc.AddView(fileChart);
        view->m_bAutoAddDrives = false;
        QObject::connect(view, &CDorvaneView::ChildIndicatorsSettled, view,
                         [this](int count) { settled += count; });
        doc.OnNewDocument();
        doc.SendInitialUpdate();
        desktop.answerMessage = [this](const QString& text, const QString&, auto) {
            messages.push_back(text.toStdString());
            return QMessageBox::Ok;
        };
        frame.SetActiveView(view);
        frame.resize(900, 600);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

        QPrinter& printer = Printer();
        savedLayout = printer.pageLayout();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(PdfPath()));
        printer.setPrintRange(QPrinter::AllPages);
        printer.setFromTo(0, 0);
        dialogs.accept = true;
    }

    void TearDown() override
    {
        Printer().setPageLayout(savedLayout);
        desktop.answerMessage = nullptr;
        doc.StopAndClear();
    }

    static QPrinter& Printer() { return ApplicationPrinter::Instance().Printer(); }
    std::string PdfPath() const { return output / "pages.pdf"; }
    TreeControl& tree() { return view->Tree(); }
    FolderNode* Root() { return tree().FirstRootItem(); }
    FolderNode* Folder(int index)
    {
        FolderNode* root = Root();
        for (size_t i = 0; root && i < root->ChildCount(); ++i)
            if (view->ItemData(root->Child(i))->Name() == FolderName(index)) return root->Child(i);
        return nullptr;
    }

    // The root with `count` subfolders, expanded, each with statistics of (index + 1) K.
    void MakeTree(int count)
    {
        for (int i = 0; i < count; ++i) fixture.Folder(FolderName(i));
        std::string path = fixture.Path();
        view->AddRootItem(path);
        tree().SetExpanded(Root(), true);
        ASSERT_TRUE(WaitFor([&] { return settled >= static_cast<int>(Root()->ChildCount()); }));
        for (int i = 0; i < count; ++i) SetStats(i, 1024 * (i + 1));
        doc.UpdateChartViews();
    }
    FolderStatsRef SetStats(int index, int64_t bytes, uint32_t state = SCAN_DONE)
    {
        const FolderTotals totals = Totals(bytes, bytes);
        FolderStatsRef stats = MakeRecord(totals, totals, state);
        doc.SetFolderStats(fixture / (FolderName(index) + "/"), stats);
        return stats;
    }

    // What a page of the job holds, from the printer's own metrics.
    int LineHeight() const
    {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(12);
        return QFontMetrics(font, &Printer()).height();
    }
    // Where the printable area lies on the sheet, in printer pixels.
    static QRect PrintableArea() { return Printer().pageRect(QPrinter::DevicePixel).toRect(); }
    int RowsPerPage() const
    {
        return (PrintableArea().height() - 2 * (Printer().logicalDpiY() / 2)) / LineHeight();
    }

    static bool HavePoppler()
    {
        return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
               !QStandardPaths::findExecutable("pdftoppm").isEmpty();
    }
    static QByteArray Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(-1);
        return process.readAllStandardOutput();
    }
    // The text of each printed page, laid out as on paper.
    std::vector<std::string> PageTexts() const
    {
        const QByteArray text =
            Run("pdftotext", {"-layout", QString::fromStdString(PdfPath()), "-"});
        std::vector<std::string> pages;
        for (const QByteArray& page : text.split('\f')) pages.push_back(page.toStdString());
        if (!pages.empty()) pages.pop_back();  // every page ends with a form feed
        return pages;
    }
    static std::vector<std::string> FolderNamesIn(const std::string& page)
    {
        std::vector<std::string> names;
        static const QRegularExpression folder("Folder\\d{3}");
        for (auto match = folder.globalMatch(QString::fromStdString(page)); match.hasNext();)
            names.push_back(match.next().captured().toStdString());
        return names;
    }
    // The line of the page's text that holds the folder's name.
    static std::string LineOf(const std::string& page, const std::string& name)
    {
        for (const QString& line : QString::fromStdString(page).split('\n'))
            if (line.contains(QString::fromStdString(name))) return line.toStdString();
        return {};
    }
    // Page `page` rendered at `dpi` dots per inch, the whole sheet.
    QImage RenderPage(int page, int dpi) const
    {
        const QString base = QString::fromStdString(output / ("page" + std::to_string(page)));
        const QString number = QString::number(page);
        Run("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", number, "-l", number,
                         "-singlefile", QString::fromStdString(PdfPath()), base});
        return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    }
    // From the printer's pixels to the rendered page's: the printable area is offset on the sheet.
    static int ToRenderX(int printerX, int dpi)
    {
        return (PrintableArea().x() + printerX) * dpi / Printer().logicalDpiX();
    }
    static int ToRenderY(int printerY, int dpi)
    {
        return (PrintableArea().y() + printerY) * dpi / Printer().logicalDpiY();
    }

    QPageLayout savedLayout;
    TempTree fixture;
    TempTree output;
    FakeDesktopServices desktop;  // answers the message boxes and the printer's dialogs
    PrinterDialogStub& dialogs = desktop.printer;
    CDorvaneDoc doc;
    Frame frame;
    CDorvaneView* view = nullptr;
    CChartView* sizeChart = nullptr;
    CChartView* fileChart = nullptr;
    int settled = 0;
    std::vector<std::string> messages;
};

inline bool IsDark(QRgb p)
{
    return qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128;
}
inline bool IsGreen(QRgb p)
{
    return qGreen(p) > 200 && qRed(p) < 100 && qBlue(p) < 100;
}
inline bool IsWhite(QRgb p)
{
    return qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230;
}
