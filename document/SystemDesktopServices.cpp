#include "document/SystemDesktopServices.h"

#include <chrono>

#include "engine/ClusterSize.h"
#include "platform/fs/Volumes.h"
#include "platform/threads/WorkerHandle.h"

std::vector<std::string> SystemDesktopServices::ListDriveRoots()
{
    return ::ListDriveRoots();
}

bool SystemDesktopServices::IsRemovableDrive(const std::string& root)
{
    // A mount that does not answer (a dead network share) is listed, not waited for.
    return AskWithTimeout<bool>([root] { return ::IsRemovableDrive(root); },
                                std::chrono::milliseconds(500))
        .value_or(false);
}

std::optional<uint32_t> SystemDesktopServices::DriveClusterSize(const std::string& root)
{
    // A drive that does not answer in time is shown without its cluster size.
    return AskWithTimeout<uint32_t>([root] { return GetClusterSize(root); },
                                    std::chrono::milliseconds(1000));
}

std::optional<uint32_t> SystemDesktopServices::CurrentFolderClusterSize()
{
    return QueryClusterSize(".");
}

std::string SystemDesktopServices::OpenFolder(const std::string& folder)
{
    return OpenFolderInFileManager(folder);
}

TrashOutcome SystemDesktopServices::MoveToTrash(const ReachedEntry& entry, const std::string& path)
{
    return MoveReachedToTrash(entry, path);
}
