// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Resource numbers of the program's menus, toolbar, accelerators, dialogs, controls, icons and
// bitmaps. They name the same things as the command numbers and string numbers (the main frame's
// 128 is its menu, toolbar, accelerator table, icon and title string at once), so they stay
// stable.

namespace Res {

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDI_PROGRAM = 128;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_STARTUP_PAGE = 106;
inline constexpr int IDD_CLUSTER_SIZES_PAGE = 132;
inline constexpr int IDD_NEW_USER_TIPS = 155;
inline constexpr int IDD_SCANNING_PAGE = 140;
inline constexpr int IDD_SKIPPED_FOLDERS_PAGE = 141;
inline constexpr int IDD_HISTORY_PAGE = 145;

inline constexpr int IDR_TREE_CONTEXT_MENU = 135;
inline constexpr int IDR_TREEMAP_MENU = 136;

inline constexpr int IDB_SPLASH = 102;
inline constexpr int IDB_TIPS_TOOLBAR = 158;

inline constexpr int ID_INDICATOR_FOLDER = 101;

// Dialog controls.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_USE_DRIVE_CLUSTER_SIZE = 1002;
inline constexpr int IDC_USE_TARGET_CLUSTER_SIZE = 1003;
inline constexpr int IDC_TARGET_CLUSTER_SIZE = 1005;
inline constexpr int IDC_DRIVE_LIST = 1008;
inline constexpr int IDC_CURRENT_DRIVES = 1009;
inline constexpr int IDC_AUTO_ADD_DRIVES = 1014;
inline constexpr int IDC_AUTO_START = 1015;
inline constexpr int IDC_IGNORE_REMOVABLE = 1016;
inline constexpr int IDC_APP_NAME = 1017;
inline constexpr int IDC_VERSION = 1021;
inline constexpr int IDC_SHOW_ON_STARTUP = 1040;
inline constexpr int IDC_USE_ACTUAL_ALLOCATION = 1050;
inline constexpr int IDC_COUNT_LINKS_ONCE = 1051;
inline constexpr int IDC_INCLUDE_DOT_FOLDERS = 1052;
inline constexpr int IDC_AUTOMATIC_SCAN_THREADS = 1053;
inline constexpr int IDC_FIXED_SCAN_THREADS = 1054;
inline constexpr int IDC_SCAN_THREADS = 1055;
inline constexpr int IDC_CROSS_MOUNTS = 1056;
inline constexpr int IDC_SKIP_PATTERNS = 1057;
inline constexpr int IDC_SKIP_PATTERN_ERROR = 1058;
inline constexpr int IDC_SAVE_SNAPSHOTS = 1070;
inline constexpr int IDC_KEEP_SNAPSHOTS = 1071;
inline constexpr int IDC_SNAPSHOT_FILE = 1072;
inline constexpr int IDC_SNAPSHOT_STORE = 1073;
inline constexpr int IDC_STORE_CHECKING = 1074;

// Strings of the Options sheet and of the framework's data exchange.
inline constexpr int IDS_OPTIONS = 32809;
inline constexpr int IDS_RECALC_QUESTION = 33100;
inline constexpr int IDS_PARSE_INT_RANGE = 61714;
inline constexpr int IDS_PARSE_UINT = 61719;

}  // namespace Res
