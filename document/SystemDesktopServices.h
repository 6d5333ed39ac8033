// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The desktop services of the machine itself: the mount table, sysfs and statvfs; the desktop's
// file manager, the freedesktop.org trash and Qt's file dialogs.
//
// Threading: user-interface thread only.

#include "document/DesktopServices.h"

class SystemDesktopServices : public DesktopServices {
public:
    std::vector<std::string> ListDriveRoots() override;
    bool IsRemovableDrive(const std::string& root) override;
    std::optional<uint32_t> DriveClusterSize(const std::string& root) override;
    std::optional<uint32_t> CurrentFolderClusterSize() override;
    std::string OpenFolder(const std::string& folder) override;
    TrashOutcome MoveToTrash(const ReachedEntry& entry, const std::string& path) override;
    bool OpenDocument(const QUrl& url) override;
    QString ManualFile() override;
    std::optional<std::string> ChooseExportFile(QWidget* parent) override;
    std::optional<std::string> ChooseListExportFile(QWidget* parent) override;
    std::optional<std::string> ChooseTreemapFile(QWidget* parent) override;
    std::optional<std::string> ChooseFolder(QWidget* parent) override;
    std::vector<std::string> ChooseScanFiles(QWidget* parent) override;
    void RunPopupMenu(QMenu& menu, const QPoint& globalPos) override;
    void DialogOpened(QDialog&) override {}
    // (The user answers every box, sheet and dialog: ModalAnswers answers none.)
};
