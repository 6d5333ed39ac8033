#pragma once
// The one stand-in for the machine and the desktop in the window's tests: the drives and their
// cluster sizes are what the test puts here, never the machine's own.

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

    std::vector<std::string> drives;
    std::set<std::string> removable;
    std::map<std::string, uint32_t> clusterSizes;
    std::optional<uint32_t> currentFolderClusterSize;
    int clusterSizeQueries = 0;
};
