// SPDX-License-Identifier: GPL-3.0-or-later

// The program's dialog templates: About (100), the Startup, Cluster Sizes and Scanning pages of
// the Options sheet (106, 132, 140) and New User Tips (155).
#include "platform/ProgramVersion.h"
#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"

namespace {

using C = DialogControl;
using namespace Res;

constexpr const char* kFace = "MS Sans Serif";

constexpr C kAboutControls[] = {
    {C::Icon, IDC_STATIC, nullptr, IDI_PROGRAM, 7, 7, 20, 20},
    {C::CenteredStatic, IDC_APP_NAME, "Kestova", 0, 49, 7, 133, 8},
    {C::CenteredStatic, IDC_VERSION, "Version " KESTOVA_VERSION, 0, 75, 18, 82, 8},
    {C::DefPushButton, IDOK, "OK", 0, 100, 80, 32, 14},
};

constexpr C kStartupControls[] = {
    // Wider than the texts need in the templates' 8-point dialog font: the desktop's fonts run
    // wider.
    {C::AutoCheckBox, IDC_AUTO_ADD_DRIVES, "Add root tree item for all drives", 0, 7, 8, 170, 10},
    {C::AutoCheckBox, IDC_AUTO_START, "Automatically scan first drive at startup", 0, 7, 35, 190, 10},
    {C::AutoCheckBox, IDC_IGNORE_REMOVABLE, "Don't add removeable drives", 0, 7, 22, 170, 10},
};

constexpr C kClusterSizesControls[] = {
    // The size box, the drive list and its label sit further right than the templates' 8-point
    // dialog font would need, so that the radio buttons' texts fit the desktop's wider fonts;
    // the drive list is wider for mount points longer than a drive letter.
    {C::AutoRadioButton, IDC_USE_DRIVE_CLUSTER_SIZE, "&Use drive's own cluster size", 0, 6, 9, 124,
     10},
    {C::AutoRadioButton, IDC_USE_TARGET_CLUSTER_SIZE, "&Specify target cluster size:", 0, 6, 21,
     124, 10},
    {C::Edit, IDC_TARGET_CLUSTER_SIZE, "", 0, 132, 19, 52, 14},
    {C::DropDownCombo, IDC_DRIVE_LIST, "", 0, 132, 37, 74, 55},
    {C::Static, IDC_STATIC, "Note: Changes in cluster sizes will only be effective on new scans.",
     0, 6, 58, 180, 19},
    {C::Static, IDC_CURRENT_DRIVES, "&Current Drives:", 0, 66, 39, 64, 8},
    // Below the note, so that the controls above keep their places.
    {C::AutoRadioButton, IDC_USE_ACTUAL_ALLOCATION,
     "Use &actual allocation reported by the file system", 0, 6, 82, 200, 10},
    {C::AutoCheckBox, IDC_COUNT_LINKS_ONCE, "Count &hard-linked files once", 0, 6, 100, 150, 10},
    // How sizes are counted until the user chooses otherwise (a Linux file system's own figure).
    {C::Static, IDC_STATIC, "Default: as du counts (allocation, links once).", 0, 6, 112, 200, 10},
};

constexpr C kScanningControls[] = {
    {C::AutoCheckBox, IDC_INCLUDE_DOT_FOLDERS, "Count &folders whose names begin with \".\"", 0, 7,
     8, 190, 10},
    {C::Static, IDC_STATIC,
     "Such folders hold caches, repositories and settings. Changing this changes the totals of "
     "new scans.",
     0, 19, 20, 180, 18},
    {C::Static, IDC_STATIC, "Scan threads:", 0, 7, 46, 100, 8},
    {C::AutoRadioButton, IDC_AUTOMATIC_SCAN_THREADS,
     "&Automatic: one per processor, one on a spinning disk", 0, 7, 58, 200, 10},
    {C::AutoRadioButton, IDC_FIXED_SCAN_THREADS, "&Number of threads:", 0, 7, 72, 90, 10},
    {C::SpinEdit, IDC_SCAN_THREADS, "", 0, 100, 70, 40, 14},
    {C::AutoCheckBox, IDC_CROSS_MOUNTS, "Cross into other file &systems", 0, 7, 92, 190, 10},
    // Two lines high: in most desktop fonts the note wraps.
    {C::Static, IDC_STATIC, "Kernel file systems (proc, sysfs, ...) are never entered.", 0, 19, 104,
     180, 18},
};

constexpr C kSkippedFoldersControls[] = {
    // Room for four lines, which the desktop's wider fonts need. A word joiner (U+2060) follows
    // each "/" of the path: lines may break after a "/", and the path must read whole.
    {C::Static, IDC_STATIC,
     "Folders not to enter, one pattern per line: a name (node_modules, *.cache) or, with a "
     "\"/\", a whole path (/\u2060var/\u2060cache/\u2060*). Shell glob rules: *, ?, [...].",
     0, 7, 6, 198, 34},
    {C::MultiLineEdit, IDC_SKIP_PATTERNS, "", 0, 7, 42, 198, 62},
    {C::Static, IDC_SKIP_PATTERN_ERROR, "", 0, 7, 108, 198, 10},
};

constexpr C kHistoryControls[] = {
    {C::AutoCheckBox, IDC_SAVE_SNAPSHOTS, "&Save a snapshot when a scan finishes", 0, 7, 8, 190,
     10},
    {C::Static, IDC_STATIC, "&Keep at most", 0, 7, 26, 50, 8},
    {C::SpinEdit, IDC_KEEP_SNAPSHOTS, "", 0, 60, 24, 40, 14},
    {C::Static, IDC_STATIC, "snapshots of each folder (the oldest go first)", 0, 104, 26, 104, 18},
    {C::Static, IDC_STATIC, "Snapshot file:", 0, 7, 46, 100, 8},
    {C::Static, IDC_SNAPSHOT_FILE, "", 0, 7, 56, 198, 16},
    {C::Static, IDC_STATIC, "Shared &history (empty: the file above):", 0, 7, 76, 198, 10},
    {C::TextEdit, IDC_SNAPSHOT_STORE, "", 0, 7, 88, 198, 13},
    {C::Static, IDC_STATIC, "Passwords go in ~/.pgpass, never here.", 0, 7, 106, 198, 10},
    {C::Static, IDC_STORE_CHECKING, "", 0, 7, 120, 198, 10},
};

constexpr C kNewUserTipsControls[] = {
    {C::DefPushButton, IDOK, "&Start Scan", 0, 205, 7, 50, 14},
    {C::PushButton, IDCANCEL, "&Continue", 0, 205, 37, 50, 14},
    {C::Bitmap, IDC_STATIC, nullptr, IDB_TIPS_TOOLBAR, 46, 81, 169, 25},
    {C::Static, IDC_STATIC,
     "Welcome to Kestova!  To immediately begin scanning your entire drive, just click on the "
     "\"Start Scan\" button.",
     0, 7, 7, 185, 26},
    {C::Static, IDC_STATIC,
     "Or to focus in on a specfic folder, click on \"Continue\".  You can then manually begin a "
     "scan on any folder in the tree.  Just select the \"Start Folder Scan\" item in the Tools "
     "menu or select the toolbar button (shown below).",
     0, 7, 35, 192, 44},  // five lines: four in most fonts, five in wider ones
    {C::AutoCheckBox, IDC_SHOW_ON_STARTUP, "S&how on this dialog on startup", 0, 7, 110, 125, 12},
};

constexpr DialogTemplate kTemplates[] = {
    {IDD_ABOUTBOX, "About Kestova", 232, 102, 8, kFace, kAboutControls},
    {IDD_STARTUP_PAGE, "Startup", 204, 90, 8, kFace, kStartupControls},
    {IDD_CLUSTER_SIZES_PAGE, "Cluster Sizes", 212, 124, 8, kFace, kClusterSizesControls},
    {IDD_SCANNING_PAGE, "Scanning", 212, 124, 8, kFace, kScanningControls},
    {IDD_SKIPPED_FOLDERS_PAGE, "Skipped Folders", 212, 124, 8, kFace, kSkippedFoldersControls},
    {IDD_HISTORY_PAGE, "History", 212, 134, 8, kFace, kHistoryControls},
    {IDD_NEW_USER_TIPS, "New User Tips", 262, 129, 8, kFace, kNewUserTipsControls},
};

}  // namespace

const DialogTemplate* DialogTemplates::Find(int id)
{
    for (const DialogTemplate& t : kTemplates)
        if (t.id == id) return &t;
    return nullptr;
}
