// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Options command over a document without a window: the sheet runs through a script in
// place of the user, message boxes are recorded and answered from a list, and a counting view
// stands for the charts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FakeDesktopServices.h"
#include "document/CDorvaneDoc.h"
#include "document/StartupOptions.h"
#include "options/OptionsDialogs.h"
#include "options/OptionsSheetCommand.h"
#include "platform/ui/ProgramMessageBox.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/View.h"
#include "resources/ResourceIds.h"

// The desktop of the Options tests, which also notes the cursor while a drive is asked.
class OptionsServices : public FakeDesktopServices {
public:
    // Two drives with different cluster sizes, so that a test can tell which one was asked. The
    // harness holds references to these fields, and a test may change them before it opens the
    // sheet.
    OptionsServices()
    {
        drives = {"/", "/data/"};
        clusterSizes = {{"/", 4096}, {"/data/", 65536}};
        currentFolderClusterSize = 4096;
    }
    std::optional<uint32_t> DriveClusterSize(const std::string& root) override
    {
        // Read inside the query, because a wait cursor set for it may be gone once the call
        // returns. overrideCursor() is null when none is set, which is noted as the plain arrow.
        cursorDuringQuery = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                           : Qt::ArrowCursor;
        return FakeDesktopServices::DriveClusterSize(root);
    }
    Qt::CursorShape cursorDuringQuery = Qt::ArrowCursor;
};

// Counts the updates the document sends its views, so a test can check that OK sends one and
// Cancel none.
class CountingView : public View {
public:
    void OnUpdate(View*, int, QObject*) override { ++updates; }
    int updates = 0;
};

struct Message {
    std::string text;
    QMessageBox::StandardButtons buttons;
};

class OptionsHarness : public ::testing::Test {
public:
    using Script = std::function<void(PropertySheet& sheet)>;

    // Indexes of the sheet's tabs, in the order they are shown; 3 is the History page.
    static constexpr int kPageClusterSizes = 0;
    static constexpr int kPageStartup = 1;
    static constexpr int kPageScanning = 2;
    static constexpr int kPageSkippedFolders = 4;

    void SetUp() override
    {
        // A new session, as at program start.
        doc.OnNewDocument();
        doc.AddView(&charts);
        doc.m_startupOptions = &startup;
        doc.SetDialogs(std::make_shared<OptionsDialogs>());
        // A box without a Yes button is answered Ok. One with Yes takes the next entry of
        // `answers`, or No when the list is empty, so a test that queues nothing declines the
        // rescan.
        services->answerMessage = [this](const QString& text, const QString&,
                                         QMessageBox::StandardButtons buttons) {
            messages.push_back({text.toStdString(), buttons});
            if (!(buttons & QMessageBox::Yes)) return QMessageBox::Ok;
            if (answers.empty()) return QMessageBox::No;
            const QMessageBox::StandardButton answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }

    void TearDown() override
    {
        // Both handlers capture this fixture or its test's locals, and the services object is
        // shared, so they are taken out before the document is stopped.
        services->answerSheet = nullptr;
        services->answerMessage = nullptr;
        doc.StopAndClear();
    }

    // Runs the command; the script plays the user. Returns how the sheet ended.
    int RunSheet(const Script& script)
    {
        // Stays kNotShown when no sheet ran at all, so a caller that expects IDOK or IDCANCEL
        // fails then too.
        int endCode = PropertySheet::kNotShown;
        services->answerSheet = [&](PropertySheet& sheet) {
            // Valid only while the script runs. On() and the helpers built on it go through this
            // pointer, so they must not be called outside a script.
            current = &sheet;
            script(sheet);
            endCode = sheet.EndCode();
            current = nullptr;
        };
        OptionsSheetCommand(doc).Run();
        return endCode;
    }

    // Controls of the running sheet's pages.
    template <class T>
    T* On(int page, int id)
    {
        return current->Page(page)->ControlAs<T>(id);
    }
    QLineEdit* SizeEdit() { return On<QLineEdit>(kPageClusterSizes, Res::IDC_TARGET_CLUSTER_SIZE); }
    QComboBox* DriveList() { return On<QComboBox>(kPageClusterSizes, Res::IDC_DRIVE_LIST); }
    void Click(int page, int id) { On<QAbstractButton>(page, id)->click(); }
    void TypeSize(const QString& text) { SizeEdit()->setText(text); }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Message& m : messages) texts.push_back(m.text);
        return texts;
    }

    // Must stay ahead of `doc`, which is constructed with it, and of the references below, which
    // bind to its fields: members are initialised in the order they are declared.
    std::shared_ptr<OptionsServices> services = std::make_shared<OptionsServices>();
    CDorvaneDoc doc{nullptr, services};
    CountingView charts;
    StartupOptions startup;
    PropertySheet* current = nullptr;
    std::vector<Message> messages;
    std::deque<QMessageBox::StandardButton> answers;
    // Short names for fields of the services, not copies: a value set here is what the fake
    // desktop answers with.
    std::optional<uint32_t>& currentFolderClusterSize = services->currentFolderClusterSize;
    std::vector<std::string>& driveRoots = services->drives;
    std::map<std::string, uint32_t>& driveClusterSizes = services->clusterSizes;
    Qt::CursorShape& cursorDuringQuery = services->cursorDuringQuery;
};

inline const std::string kRecalcQuestion = "Recalculate all sizes based on new cluster size?";
inline const std::string kRecalcCountingQuestion =
    "Recalculate all sizes with the new counting options?";
inline const std::string kPositiveInteger = "Please enter a positive integer.";
inline const std::string kRangeMessage = "Please enter an integer between 0 and 32768.";
