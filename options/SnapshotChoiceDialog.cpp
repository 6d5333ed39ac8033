// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/SnapshotChoiceDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <string>

#include "engine/ValueFormat.h"

// Shows snapshots as rows of a tree and reports the one picked. Column 0 of every row carries an
// id under Qt::UserRole: the snapshot's own, 0 for the automatic choice, -1 for a host or folder
// heading. ChosenId reads it from the current row, and both the OK button and the double click go
// by its sign. Headings are made only when the snapshots come from more than one host.
QString SnapshotLocalTime(int64_t timeMs)
{
    return QString::fromStdString(LocalTimeText(timeMs, "%Y-%m-%d %H:%M:%S"));
}

QString LocalText(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// Comparing with the first is enough, since any second host differs from it. An empty list never
// enters the loop, so front() is not called on it.
bool SeveralHosts(const std::vector<SnapshotInfo>& snapshots)
{
    for (const SnapshotInfo& info : snapshots)
        if (info.host != snapshots.front().host) return true;
    return false;
}

// A host's or a folder's row: not a choice itself (id -1).
QTreeWidgetItem* GroupItem(QTreeWidgetItem* parent, const QString& text)
{
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setData(0, Qt::UserRole, qint64(-1));
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    return item;
}

}  // namespace

SnapshotChoiceDialog::SnapshotChoiceDialog(const std::vector<SnapshotInfo>& snapshots,
                                           int64_t current, QWidget* parent, bool automatic)
    : QDialog(parent), m_list(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Compare With"));
    auto* layout = new QVBoxLayout(this);
    const QString lead = automatic ? QStringLiteral("The growth chart compares with:")
                                   : QStringLiteral("The snapshot to open:");
    const QString none =
        automatic ? QStringLiteral("There is no snapshot of this folder or of a folder above it.")
                  : QStringLiteral("No snapshot has been saved yet.");
    layout->addWidget(new QLabel(snapshots.empty() ? none : lead, this));
    const bool grouped = SeveralHosts(snapshots);
    m_list->setRootIsDecorated(grouped);
    m_list->setHeaderLabels(
        {grouped ? QStringLiteral("Host, Folder, Time") : QStringLiteral("Time"),
         QStringLiteral("Folder"), QStringLiteral("Total Size"), QStringLiteral("Folders")});
    // Added before the groups and snapshots, which puts it at the top. Its id 0 means that a
    // snapshot's id has to be above 0 to be told apart from it.
    if (automatic) {
        auto* item = new QTreeWidgetItem(m_list, {QStringLiteral("The newest before each scan")});
        item->setData(0, Qt::UserRole, qint64(0));
        if (current == 0) m_list->setCurrentItem(item);
    }
    // Several hosts: each host, then each of its folders (both by name), then that folder's
    // snapshots in the order listed (newest first).
    std::map<std::string, std::map<std::string, QTreeWidgetItem*>> groups;
    if (grouped) {
        // The first pass only collects the keys; the map sorts them, so the second pass can create
        // the headings in name order. Snapshots of hosts "b", "a", "b" give the heading a, then b.
        for (const SnapshotInfo& info : snapshots) groups[info.host][info.folder] = nullptr;
        for (auto& [host, folders] : groups) {
            QTreeWidgetItem* hostItem = GroupItem(m_list->invisibleRootItem(), LocalText(host));
            // folderItem is a reference into the map: the assignment stores the heading where the
            // loop over the snapshots looks it up.
            for (auto& [folder, folderItem] : folders)
                folderItem = GroupItem(hostItem, LocalText(folder));
        }
    }
    for (const SnapshotInfo& info : snapshots) {
        // Finds a heading made above, as every host and folder was entered there. Null means a
        // flat list, and the row goes directly under the tree.
        QTreeWidgetItem* parentItem = grouped ? groups[info.host][info.folder] : nullptr;
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_list);
        item->setText(0, SnapshotLocalTime(info.timeMs));
        item->setText(1, LocalText(info.folder));
        // "Total Size" is the allocated size, as in the tree's column of that name.
        item->setText(2, QString::fromStdString(GroupDigits(info.total.allocated.Bits())));
        item->setText(3, QString::fromStdString(GroupDigits(info.folders)));
        item->setTextAlignment(2, Qt::AlignRight);
        item->setTextAlignment(3, Qt::AlignRight);
        item->setData(0, Qt::UserRole, qint64(info.id));
        if (info.id == current) {
            m_list->setCurrentItem(item);
            // Opens the folder and then the host, so that the preselected row can be seen; in a
            // flat list the loop ends at once.
            for (QTreeWidgetItem* up = parentItem; up; up = up->parent()) up->setExpanded(true);
        }
    }
    for (int column = 0; column < 4; ++column) m_list->resizeColumnToContents(column);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A host or a folder is not a snapshot: OK waits for one.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    const auto allowOk = [this, ok] { ok->setEnabled(ChosenId() >= 0); };
    connect(m_list, &QTreeWidget::currentItemChanged, this, allowOk);
    // The preselection happened before the signal was connected, so the button's first state has
    // to be set by hand.
    allowOk();
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double click on a heading must not close the dialog, since its id is -1.
        if (ChosenId() >= 0) accept();
    });
    layout->addWidget(buttons);
    resize(560, 320);
}

int64_t SnapshotChoiceDialog::ChosenId() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}
