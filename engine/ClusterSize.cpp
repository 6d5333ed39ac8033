// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ClusterSize.h"

#include "platform/fs/Volumes.h"

// Substitutes 512 only for a missing answer; 0 passes through.
uint32_t GetClusterSize(const std::string& root)
{
    return QueryClusterSize(root).value_or(512);
}
