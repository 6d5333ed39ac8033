// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's numbered commands. The numbers are resource identifiers shared by menus,
// toolbar, accelerators and the string table (a command's prompt and tooltip are the string of
// the same number), so they must stay stable.

namespace Cmd {

// Names the command numbers so that keys, menus and handlers agree on one integer: Ctrl+N in the
// accelerator table, for example, sends ID_FILE_NEW, 57600. The values here are all distinct; a
// duplicate would still compile, but code that receives only the number could not tell the two
// commands apart. Being inline constexpr, they can be used in constant tables and case labels
// without a separate definition.
inline constexpr int ID_USE_BYTES = 1010;
inline constexpr int ID_USE_KBYTES = 1011;
inline constexpr int ID_USE_MBYTES = 1012;

// These numbers lie above 32767, so keep them in an int: 32771 stored in a signed 16-bit variable
// would read as -32765 and match no command.
inline constexpr int ID_INCLUDE_IN_CHART = 32771;
inline constexpr int ID_EXCLUDE_FROM_CHART = 32772;
inline constexpr int ID_START_FOLDER_SCAN = 32774;
inline constexpr int ID_SHOW_CLUSTER_OVERHEAD = 32775;
inline constexpr int ID_EXPLORE_FOLDER = 32781;
inline constexpr int ID_SHOW_FILE_SIZES = 32783;
inline constexpr int ID_REFRESH = 32785;
inline constexpr int ID_OPTIONS = 32786;
inline constexpr int ID_DELETE_FOLDER = 32787;
inline constexpr int ID_RECALC_ALL = 32788;
inline constexpr int ID_SHOW_FILE_COUNT = 32789;
inline constexpr int ID_EXPORT = 32796;
inline constexpr int ID_SHOW_LATEST_FILE_DATE = 32798;
inline constexpr int ID_SORT_FILE_SIZE = 32801;
inline constexpr int ID_SORT_FILE_COUNT = 32802;
inline constexpr int ID_SORT_DAYS_OLD = 32803;
inline constexpr int ID_SORT_NAME = 32806;
inline constexpr int ID_ADD_ROOT_FOLDER = 32807;
inline constexpr int ID_SORT_TOTAL_SIZE = 32812;
// Esc sends this from the menu item keys, not from the main table, which leaves Esc free while the
// command is disabled.
inline constexpr int ID_STOP_SCAN = 32830;
inline constexpr int ID_UNREADABLE_FOLDERS = 32831;
inline constexpr int ID_DRIVE_USAGE = 32832;
inline constexpr int ID_SHOW_GROWTH = 32840;
inline constexpr int ID_COMPARE_WITH = 32841;
inline constexpr int ID_OPEN_SNAPSHOT = 32842;
inline constexpr int ID_FLEET = 32843;
inline constexpr int ID_VIEW_LARGEST_FILES = 32850;
inline constexpr int ID_SHOW_FILES = 32851;
inline constexpr int ID_IMPORT_SCAN = 32861;
inline constexpr int ID_VIEW_TREEMAP = 32870;
inline constexpr int ID_EXPORT_TREEMAP = 32871;
// The treemap pane's own menu.
inline constexpr int ID_TREEMAP_ZOOM_OUT = 32872;
inline constexpr int ID_TREEMAP_BY_TYPE = 32873;
inline constexpr int ID_TREEMAP_BY_AGE = 32874;
inline constexpr int ID_TREEMAP_BY_GROWTH = 32875;
inline constexpr int ID_TREEMAP_CUSHION = 32876;
inline constexpr int ID_TREEMAP_ORDERED = 32877;
inline constexpr int ID_VIEW_LIVE_UPDATES = 32880;
inline constexpr int ID_VIEW_SHOW_LIVE_CHANGES = 32881;

// The two ends span 11 numbers, 5000 to 5010 inclusive. No other command here falls between them,
// and a new one must not either.
inline constexpr int ID_RECENT_FOLDER_FIRST = 5000;
inline constexpr int ID_RECENT_FOLDER_LAST = 5010;

inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
// Ctrl+C and Ctrl+Insert both send this number.
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP_FINDER = 57667;
inline constexpr int ID_HELP = 57670;
// Stands after 57670 although it is lower, so search the whole list before taking a number that
// looks free.
inline constexpr int ID_CONTEXT_HELP = 57669;
inline constexpr int ID_DEFAULT_HELP = 57671;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

}  // namespace Cmd
