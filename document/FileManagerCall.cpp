#include "document/FileManagerCall.h"

#include "platform/shell/DesktopActions.h"
#include "platform/ui/ProgramMessageBox.h"

void ShowInFileManager(QWidget* parent, const std::string& folder, const QString& what,
                       const std::function<bool(const std::string&)>& opener)
{
    std::string reason = FileManagerRefusal(folder);
    if (reason.empty()) {
        if (opener) {
            opener(folder);
            return;
        }
        reason = OpenFolderInFileManager(folder);
        if (reason.empty()) return;
    }
    ProgramMessageBox::Show(parent, "Cannot show " + what + " in a file manager. " +
                                        QString::fromStdString(reason));
}
