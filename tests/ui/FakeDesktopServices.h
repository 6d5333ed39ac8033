// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one stand-in for the machine and the desktop in the window's tests: the drives and their
// cluster sizes are what the test puts here, never the machine's own; folders "opened in the
// file manager" or "in the viewer" are only noted, and a folder is answered by `openFolder` when
// a test sets it. The trash and the file dialogs are the real ones (a test points XDG_DATA_HOME
// at a temporary folder, FileDialogAnswer answers a dialog) unless the function of the same name
// answers in their place. While it lives it answers the program's boxes, sheets and dialogs
// (ModalAnswers) through the function of the same name; the real one shows when it is empty.

#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PrinterDialogStub.h"
#include "document/SystemDesktopServices.h"

class FakeDesktopServices : public DesktopServices {
public:
    FakeDesktopServices() { ModalAnswers::Install(this); }
    ~FakeDesktopServices() override
    {
        if (ModalAnswers::Installed() == this) ModalAnswers::Install(nullptr);
    }
    FakeDesktopServices(const FakeDesktopServices&) = delete;
    FakeDesktopServices& operator=(const FakeDesktopServices&) = delete;

    std::vector<std::string> ListDriveRoots() override { return drives; }
    bool IsRemovableDrive(const std::string& root) override { return removable.count(root) != 0; }
    std::optional<uint32_t> DriveClusterSize(const std::string& root) override
    {
        ++clusterSizeQueries;
        auto it = clusterSizes.find(root);
        if (it == clusterSizes.end()) return std::nullopt;
        return it->second;
    }
    std::optional<uint32_t> CurrentFolderClusterSize() override { return currentFolderClusterSize; }
    std::string OpenFolder(const std::string& folder) override
    {
        opened.push_back(folder);
        return openFolder ? openFolder(folder) : std::string();
    }
    TrashOutcome MoveToTrash(const ReachedEntry& entry, const std::string& path) override
    {
        return moveToTrash ? moveToTrash(path) : MoveReachedToTrash(entry, path);
    }
    bool OpenDocument(const QUrl& url) override
    {
        openedDocuments.push_back(url);
        return documentsOpen;
    }
    QString ManualFile() override { return manualFile; }
    std::optional<std::string> ChooseExportFile(QWidget* parent) override
    {
        return chooseExportFile ? chooseExportFile() : m_system.ChooseExportFile(parent);
    }
    std::optional<std::string> ChooseListExportFile(QWidget* parent) override
    {
        return chooseListExportFile ? chooseListExportFile()
                                    : m_system.ChooseListExportFile(parent);
    }
    std::optional<std::string> ChooseTreemapFile(QWidget* parent) override
    {
        return chooseTreemapFile ? chooseTreemapFile() : m_system.ChooseTreemapFile(parent);
    }
    std::optional<std::string> ChooseFolder(QWidget* parent) override
    {
        return chooseFolder ? chooseFolder() : m_system.ChooseFolder(parent);
    }
    std::vector<std::string> ChooseScanFiles(QWidget* parent) override
    {
        return chooseScanFiles ? chooseScanFiles() : m_system.ChooseScanFiles(parent);
    }
    // A context menu closes at once unless `popupMenu` plays the user.
    void RunPopupMenu(QMenu& menu, const QPoint& globalPos) override
    {
        if (popupMenu) popupMenu(menu, globalPos);
    }
    void DialogOpened(QDialog& dialog) override
    {
        if (dialogOpened) dialogOpened(dialog);
    }
    std::optional<QMessageBox::StandardButton> AnswerMessage(
        const QString& text, const QString& caption, QMessageBox::StandardButtons buttons) override
    {
        if (!answerMessage) return std::nullopt;
        return answerMessage(text, caption, buttons);
    }
    bool AnswerSheet(PropertySheet& sheet) override
    {
        if (answerSheet) answerSheet(sheet);
        return static_cast<bool>(answerSheet);
    }
    bool AnswerDialog(TemplateDialog& dialog) override
    {
        if (answerDialog) answerDialog(dialog);
        return static_cast<bool>(answerDialog);
    }

    std::optional<bool> AnswerPrinterDialog(QPrinter& target, bool pageSetup) override
    {
        ++(pageSetup ? printer.pageSetupDialogs : printer.printDialogs);
        printer.lastAsked = &target;
        if (!pageSetup && printer.choose) printer.choose(target);
        return printer.accept;
    }
    bool AnswerPreview(QPrinter& target,
                       const std::function<void(QPrinter* target)>& paint) override
    {
        ++printer.previews;
        if (printer.preview) printer.preview(target, paint);
        return true;
    }

    std::vector<std::string> drives;
    std::set<std::string> removable;
    std::map<std::string, uint32_t> clusterSizes;
    std::optional<uint32_t> currentFolderClusterSize;
    int clusterSizeQueries = 0;
    std::vector<std::string> opened;
    std::function<std::string(const std::string& folder)> openFolder;  // the file manager's answer
    std::function<TrashOutcome(const std::string& path)> moveToTrash;
    std::vector<QUrl> openedDocuments;
    bool documentsOpen = true;  // whether the viewer opens what it is given
    QString manualFile;         // no manual unless a test installs one
    std::function<std::optional<std::string>()> chooseExportFile;
    std::function<std::optional<std::string>()> chooseListExportFile;
    std::function<std::optional<std::string>()> chooseTreemapFile;
    std::function<std::optional<std::string>()> chooseFolder;
    std::function<std::vector<std::string>()> chooseScanFiles;
    std::function<void(QMenu& menu, const QPoint& globalPos)> popupMenu;
    std::function<QMessageBox::StandardButton(const QString& text, const QString& caption,
                                              QMessageBox::StandardButtons buttons)>
        answerMessage;
    std::function<void(QDialog& dialog)> dialogOpened;
    std::function<void(PropertySheet& sheet)> answerSheet;
    std::function<void(TemplateDialog& dialog)> answerDialog;
    PrinterDialogStub printer;  // print commands ask it, and it cancels unless told otherwise

private:
    SystemDesktopServices m_system;
};
