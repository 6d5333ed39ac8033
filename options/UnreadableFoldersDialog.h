// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Tools > Unreadable Folders...: the folders the session's scans could not read or search,
// each with the reason the system gave. Copy puts the selected rows (all when none is
// selected) on the clipboard as "path<TAB>reason" lines; Explore opens the selected folder in
// the file manager; Refresh scans again each selected folder (all when none is selected)
// through the tree's Refresh, so that the totals above it are corrected, and lists anew.
//
// Threading: user-interface thread only.

#include <QDialog>

class CDorvaneDoc;
class QTreeWidget;

class UnreadableFoldersDialog : public QDialog {
    Q_OBJECT
public:
    UnreadableFoldersDialog(CDorvaneDoc& doc, QWidget* parent = nullptr);

    void Reload();
    void OnCopy();
    void OnExplore();
    void OnRefresh();
    QTreeWidget* List() const { return m_list; }

private:
    std::vector<std::string> ChosenPaths(bool allWhenNone) const;

    CDorvaneDoc& m_doc;
    QTreeWidget* m_list;
};
