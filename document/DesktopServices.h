// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the window asks of the machine and the desktop it runs on: the drives, their cluster
// sizes and whether they are removable; the file manager, the trash and the viewer of documents;
// what the user chooses in the desktop's file dialogs; who answers the program's modal boxes,
// sheets and dialogs (ModalAnswers: the user, unless a stand-in installed itself). The
// application makes one
// (SystemDesktopServices) and hands it to the document, from which the tree, the panes and the
// dialogs take it; tests hand in one fake instead.
//
// Threading: user-interface thread only; an answer that may take long (a mount that does not
// answer) is bounded by the implementation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/DesktopActions.h"
#include "platform/ui/ModalAnswers.h"

class QDialog;
class QMenu;
class QPoint;
class QString;
class QUrl;
class QWidget;

class DesktopServices : public ModalAnswers {
public:
    virtual ~DesktopServices() = default;

    // ---- Drives ----
    // The drive roots in the mount table's order, "/" first, each ending in "/".
    virtual std::vector<std::string> ListDriveRoots() = 0;
    // Whether `root` is on a removable device; false when the device does not say in time.
    virtual bool IsRemovableDrive(const std::string& root) = 0;
    // The cluster size of the drive `root`; nothing when the drive does not answer in time.
    virtual std::optional<uint32_t> DriveClusterSize(const std::string& root) = 0;
    // The cluster size of the current working folder's file system; nothing when unknown.
    virtual std::optional<uint32_t> CurrentFolderClusterSize() = 0;

    // ---- The desktop ----
    // Starts the file manager on `folder`, never this program. Returns why it could not, a
    // sentence for the user ("No file manager is installed."), or empty when it was asked.
    virtual std::string OpenFolder(const std::string& folder) = 0;
    // Moves the entry that a check reached again below its scanned folder (`path` is where it
    // stands) to the trash.
    virtual TrashOutcome MoveToTrash(const ReachedEntry& entry, const std::string& path) = 0;
    // Opens a document (the manual) in the desktop's viewer; false when none could.
    virtual bool OpenDocument(const QUrl& url) = 0;
    // Where the program's manual is installed, else where this build configured it (it may be
    // missing).
    virtual QString ManualFile() = 0;

    // ---- File dialogs, over `parent` ----
    // File > Export...: the file to write, its bytes; nothing when the user cancels.
    virtual std::optional<std::string> ChooseExportFile(QWidget* parent) = 0;
    // Export of the Largest Files pane's list: the text file to write, its bytes; nothing when
    // the user cancels.
    virtual std::optional<std::string> ChooseListExportFile(QWidget* parent) = 0;
    // File > Export Treemap...: the PNG or SVG file to write, its bytes; nothing when the user
    // cancels.
    virtual std::optional<std::string> ChooseTreemapFile(QWidget* parent) = 0;
    // File > Add Root Folder...: the folder, its bytes; nothing when the user cancels.
    virtual std::optional<std::string> ChooseFolder(QWidget* parent) = 0;
    // File > Import Scan...: the scan files, their bytes; none when the user cancels.
    virtual std::vector<std::string> ChooseScanFiles(QWidget* parent) = 0;
    // A dialog that works on its own (Drive Usage) is made and about to start its work.
    virtual void DialogOpened(QDialog& dialog) = 0;
    // Shows a context menu at a screen position and runs it to its end (a chosen item has
    // triggered its action by then).
    virtual void RunPopupMenu(QMenu& menu, const QPoint& globalPos) = 0;
};
