#pragma once
// The desktop services of the machine itself: the mount table, sysfs and statvfs.
//
// Threading: user-interface thread only.

#include "document/DesktopServices.h"

class SystemDesktopServices : public DesktopServices {
public:
    std::vector<std::string> ListDriveRoots() override;
    bool IsRemovableDrive(const std::string& root) override;
    std::optional<uint32_t> DriveClusterSize(const std::string& root) override;
    std::optional<uint32_t> CurrentFolderClusterSize() override;
};
