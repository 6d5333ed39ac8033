// SPDX-License-Identifier: GPL-3.0-or-later

// Export of the listed rows: the format byte for byte, and failures that lose nothing.
#include <QFile>
#include <fstream>

#include "TreeHarness.h"
#include "engine/ValueFormat.h"
#include "resources/CommandIds.h"
#include "tests/support/ReadFile.h"

namespace {

// The fixture's root row is named with one dot per component above it.
std::string RootField(const std::string& path)
{
    std::string field;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i] == '/') field += '.';
    std::string name = path.substr(0, path.size() - 1);
    return field + name.substr(name.rfind('/') + 1);
}

class Export : public TreeHarness {
protected:
    void SetUp() override
    {
        TreeHarness::SetUp();
        fixture.DenseFile("Alpha/a", 1000);
        fixture.DenseFile("Alpha/Inner/b", 4294967);
        fixture.DenseFile("Gamma/c", 52428800);
        ScanAndWait(fixture.Path());
        ExpandAndSettle(Root());
        ExpandAndSettle(Child(Root(), "Alpha"));
        services->chooseExportFile = [this] { return std::optional<std::string>(output); };
    }
    std::string output = fixture / "export.txt";
};

TEST_F(Export, ListedRowsWithStatisticsAreWrittenWithTheirFilesWhenAsked)
{
    const std::string root = RootField(fixture.Path());
    const std::string level(std::count(root.begin(), root.end(), '.') + 1, '.');
    // The root's own files: file.txt and the two links (each its own size, the target's path).
    const uint64_t rootOwn = 100 + (fixture / "file.txt").size() + (fixture / "Alpha").size();
    for (bool filesShown : {false, true}) {
        view->m_isFileCountShown = [filesShown] { return filesShown; };
        ASSERT_TRUE(frame.Router().Execute(Cmd::ID_EXPORT));
        std::string want = filesShown ? "Path\tSize\tFiles\r\n----\t----\t----\r\n"
                                      : "Path\tSize\r\n----\t----\r\n";
        auto row = [&](const std::string& name, const std::string& bytes, const char* files) {
            want += name + "\t" + bytes + (filesShown ? std::string("\t") + files : "") + "\r\n";
        };
        // Root and Alpha are expanded (their own files), the others collapsed (their subtree).
        row(root, GroupDigits(rootOwn), "3");
        row(level + "Alpha", "1,000", "1");
        row(level + ".Inner", "4,294,967", "1");
        row(level + "Beta", "0", "0");
        row(level + "Gamma", "52,428,800", "1");
        EXPECT_EQ(ReadFile(output), want) << "files column " << filesShown;
    }
}

TEST_F(Export, AFolderNeverScannedHasNoLine)
{
    fixture.Folder("Fresh");
    tree().SelectItem(Root());
    // Listed again without scanning it: the refresh of the root rescans, so list by hand.
    view->DeleteChildItems(Root());
    view->InsertSubfolderItems(Root(), *Data(Root()), true, nullptr);
    doc.RemoveFolderStats(fixture / "Fresh/");
    view->ExportToFile(output);
    const std::string text = ReadFile(output);
    EXPECT_EQ(text.find("Fresh"), std::string::npos);
    EXPECT_NE(text.find("Gamma\t52,428,800\r\n"), std::string::npos);
}

TEST_F(Export, AFileThatCannotBeWrittenIsReportedAndNothingIsLost)
{
    std::ofstream(output, std::ios::binary) << "precious";
    const std::string unwritable = fixture / "no-such-folder/out.txt";
    services->chooseExportFile = [&] { return std::optional<std::string>(unwritable); };
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_EXPORT));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error Exporting to " + unwritable);
    EXPECT_EQ(ReadFile(output), "precious");
    // Cancelling the prompt writes nothing.
    services->chooseExportFile = [] { return std::optional<std::string>(); };
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_EXPORT));
    EXPECT_EQ(ReadFile(output), "precious");
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
