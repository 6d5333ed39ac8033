// SPDX-License-Identifier: GPL-3.0-or-later

// Menu 128, the main frame's menu, and menu 135, the folder tree's context menu.
#include "resources/CommandIds.h"
#include "resources/MenuResource.h"
#include "resources/ResourceIds.h"

namespace {

using E = MenuEntry;

// Builds the entry that opens a submenu. Each Popup needs its own End() further down the list,
// because nesting is expressed by order alone. The helpers fill MenuEntry by position (kind, id,
// text, checked), so a change to the order of its fields must be repeated here.
constexpr E Popup(const char* text) { return {E::Popup, 0, text, false}; }
constexpr E End() { return {E::EndPopup, 0, nullptr, false}; }
constexpr E Sep() { return {E::Separator, 0, nullptr, false}; }
// The text defaults to an unchecked item. Passing true sets the mark the menu shows at first; the
// entry is constant, so later changes to the mark have to be kept elsewhere.
constexpr E Item(int id, const char* text, bool checked = false) { return {E::Item, id, text, checked}; }

// The main menu, in display order. Submenus nest: the Sort popup opens inside View, so the End()
// after "Days old" closes Sort, and the one after "Drive Usage..." closes View. Dropping either
// would pull the Tools entries into the wrong level.
constexpr E kMainMenu[] = {
    Popup("&File"),
    Item(Cmd::ID_FILE_NEW, "&New\tCtrl+N"),
    Item(Cmd::ID_ADD_ROOT_FOLDER, "&Add Root Folder..."),
    Item(Cmd::ID_IMPORT_SCAN, "&Import Scan..."),
    Item(Cmd::ID_OPEN_SNAPSHOT, "Open &Snapshot..."),
    Item(Cmd::ID_FLEET, "F&leet..."),
    Sep(),
    Item(Cmd::ID_EXPORT, "&Export..."),
    Item(Cmd::ID_EXPORT_TREEMAP, "Export &Treemap..."),
    Sep(),
    Item(Cmd::ID_FILE_PRINT, "&Print...\tCtrl+P"),
    Item(Cmd::ID_FILE_PRINT_PREVIEW, "Print Pre&view"),
    Item(Cmd::ID_FILE_PRINT_SETUP, "P&rint Setup..."),
    Sep(),
    Item(Cmd::ID_APP_EXIT, "E&xit"),
    End(),
    Popup("&View"),
    Item(Cmd::ID_VIEW_TOOLBAR, "&Toolbar"),
    Item(Cmd::ID_VIEW_STATUS_BAR, "&Status Bar"),
    Sep(),
    Item(Cmd::ID_INCLUDE_IN_CHART, "&Include in Chart"),
    Item(Cmd::ID_EXCLUDE_FROM_CHART, "&Exclude from Chart"),
    Sep(),
    Item(Cmd::ID_SHOW_FILE_SIZES, "Show &File Sizes", true),
    Item(Cmd::ID_SHOW_CLUSTER_OVERHEAD, "Show &Cluster Overhead", true),
    Item(Cmd::ID_SHOW_FILE_COUNT, "Sho&w File Count"),
    Item(Cmd::ID_SHOW_LATEST_FILE_DATE, "Show &Latest File Date"),
    Item(Cmd::ID_SHOW_GROWTH, "Show &Growth"),
    Item(Cmd::ID_COMPARE_WITH, "Com&pare With..."),
    Item(Cmd::ID_VIEW_TREEMAP, "Show Tree&map"),
    Item(Cmd::ID_VIEW_LIVE_UPDATES, "Li&ve Updates", true),
    Item(Cmd::ID_VIEW_SHOW_LIVE_CHANGES, "Show Live Ch&anges", true),
    Sep(),
    Popup("&Sort"),
    Item(Cmd::ID_SORT_NAME, "&Name"),
    Item(Cmd::ID_SORT_FILE_SIZE, "File &Size"),
    Item(Cmd::ID_SORT_TOTAL_SIZE, "&Total Size"),
    Item(Cmd::ID_SORT_FILE_COUNT, "Number of &Files"),
    Item(Cmd::ID_SORT_DAYS_OLD, "&Days old"),
    End(),
    Sep(),
    Item(Cmd::ID_SHOW_FILES, "S&how Files"),
    Item(Cmd::ID_REFRESH, "Re&fresh"),
    Item(Cmd::ID_OPTIONS, "&Options..."),
    Item(Cmd::ID_DRIVE_USAGE, "Drive &Usage..."),
    End(),
    Popup("&Tools"),
    Item(Cmd::ID_START_FOLDER_SCAN, "&Start Folder Scan"),
    Item(Cmd::ID_STOP_SCAN, "S&top Scan"),
    Sep(),
    Item(Cmd::ID_EXPLORE_FOLDER, "&Explore Folder"),
    Item(Cmd::ID_DELETE_FOLDER, "Delete Folder..."),
    Sep(),
    Item(Cmd::ID_UNREADABLE_FOLDERS, "&Unreadable Folders..."),
    Item(Cmd::ID_VIEW_LARGEST_FILES, "&Largest Files"),
    End(),
    Popup("&Help"),
    Item(Cmd::ID_HELP_FINDER, "&Help Topics"),
    Sep(),
    Item(Cmd::ID_APP_ABOUT, "&About Kestova..."),
    End(),
};

// The "Tree" popup wraps the whole context menu, so the commands sit one level down, just as in a
// menu of the main frame. Include and Exclude keep the command numbers of the View menu and differ
// only in their wording here.
constexpr E kTreeContextMenu[] = {
    Popup("Tree"),
        Item(Cmd::ID_START_FOLDER_SCAN, "&Start Folder Scan"),
        Sep(),
        Item(Cmd::ID_EXPLORE_FOLDER, "&Explore"),
        Item(Cmd::ID_DELETE_FOLDER, "Delete Folder..."),
        Sep(),
        Item(Cmd::ID_INCLUDE_IN_CHART, "&Add to Chart"),
        Item(Cmd::ID_EXCLUDE_FROM_CHART, "&Remove from Chart"),
    End(),
};

// The treemap pane's own commands, after the tree's on the tile's folder.
constexpr E kTreemapMenu[] = {
    Popup("Treemap"),
    Item(Cmd::ID_TREEMAP_ZOOM_OUT, "Zoom &Out\tBackspace"),
    Sep(),
    Item(Cmd::ID_TREEMAP_BY_TYPE, "Color by File &Type"),
    Item(Cmd::ID_TREEMAP_BY_AGE, "Color by &Age"),
    Item(Cmd::ID_TREEMAP_BY_GROWTH, "Color by &Growth"),
    Sep(),
    Item(Cmd::ID_TREEMAP_CUSHION, "&Cushion Shading"),
    Item(Cmd::ID_TREEMAP_ORDERED, "Keep the Tree's &Order"),
    End(),
};

}  // namespace

// Returns a view of a constant array, not a copy. The arrays and their texts live as long as the
// program, so a caller may keep the span and has nothing to free.
std::span<const MenuEntry> MenuResource::Load(int id)
{
    // The span takes its length from the array, so entries can be added to a table without
    // updating a count.
    if (id == Res::IDR_MAINFRAME) return kMainMenu;
    if (id == Res::IDR_TREE_CONTEXT_MENU) return kTreeContextMenu;
    if (id == Res::IDR_TREEMAP_MENU) return kTreemapMenu;
    return {};
}
