// SPDX-License-Identifier: GPL-3.0-or-later

// Toolbar 128, the main frame's toolbar.
#include "resources/CommandIds.h"
#include "resources/ResourceIds.h"
#include "resources/ToolbarResource.h"

namespace {

using ToolbarResource::ID_SEPARATOR;

// The buttons from left to right, with separators between groups. The picture for New User Tips
// draws the first 13 entries, so a change among them alters that picture too, and the list must
// not become shorter than that.
constexpr int kMainToolbar[] = {
    Cmd::ID_FILE_NEW,
    ID_SEPARATOR,
    Cmd::ID_FILE_PRINT,
    ID_SEPARATOR,
    Cmd::ID_START_FOLDER_SCAN,
    Cmd::ID_STOP_SCAN,
    Cmd::ID_VIEW_LARGEST_FILES,
    ID_SEPARATOR,
    Cmd::ID_SHOW_FILE_SIZES,
    Cmd::ID_SHOW_CLUSTER_OVERHEAD,
    Cmd::ID_SHOW_FILE_COUNT,
    Cmd::ID_SHOW_LATEST_FILE_DATE,
    Cmd::ID_SHOW_GROWTH,
    ID_SEPARATOR,
    Cmd::ID_INCLUDE_IN_CHART,
    Cmd::ID_EXCLUDE_FROM_CHART,
    ID_SEPARATOR,
    Cmd::ID_USE_BYTES,
    Cmd::ID_USE_KBYTES,
    Cmd::ID_USE_MBYTES,
    ID_SEPARATOR,
    Cmd::ID_SORT_NAME,
    Cmd::ID_SORT_FILE_SIZE,
    Cmd::ID_SORT_TOTAL_SIZE,
    Cmd::ID_SORT_FILE_COUNT,
    Cmd::ID_SORT_DAYS_OLD,
    ID_SEPARATOR,
    Cmd::ID_APP_ABOUT,
};

}  // namespace

// Returns a view of constant data that lasts as long as the program; other numbers give an empty
// span.
std::span<const int> ToolbarResource::Load(int id)
{
    if (id == Res::IDR_MAINFRAME) return kMainToolbar;
    return {};
}
