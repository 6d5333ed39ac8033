#pragma once
// The one stand-in for the machine and the desktop in the window's tests: the drives and their
// cluster sizes are what the test puts here, never the machine's own; folders "opened in the
// file manager" are only noted, and answered by `openFolder` when a test sets it. The trash is
// the real one (a test points XDG_DATA_HOME at a temporary folder) unless `moveToTrash` answers
// in its place.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/DesktopServices.h"

class FakeDesktopServices : public DesktopServices {
public:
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

    std::vector<std::string> drives;
    std::set<std::string> removable;
    std::map<std::string, uint32_t> clusterSizes;
    std::optional<uint32_t> currentFolderClusterSize;
    int clusterSizeQueries = 0;
    std::vector<std::string> opened;
    std::function<std::string(const std::string& folder)> openFolder;  // the file manager's answer
    std::function<TrashOutcome(const std::string& path)> moveToTrash;
};
