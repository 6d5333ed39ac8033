// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/FleetDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <utility>

#include "engine/ValueFormat.h"
#include "history/SnapshotStore.h"
#include "options/SnapshotChoiceDialog.h"

namespace {

// Compares the newest snapshot of each folder on each host with an earlier one and lists the
// results as sortable rows. FleetRows makes the choice on plain data; the dialog keeps the full
// snapshot list and runs it again through Fill whenever the period changes. A row carries the id
// of its snapshot, which ChosenId reads back to restore the selection after a refill and to decide
// whether Open is enabled.
constexpr int64_t kDayMs = 24 * 3600 * 1000LL;
// A role apart from Qt::UserRole, which holds the snapshot's id in the host column.
constexpr int kSortKey = Qt::UserRole + 1;

// A row sorts by each column's own value (sizes as numbers, times as times), not by its text.
class FleetItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, kSortKey);
        const QVariant theirs = other.data(column, kSortKey);
        // Numbers are compared only if both cells hold a LongLong, which is why Fill converts its
        // keys to qint64: another integer type would fall through to the text, where "1000" comes
        // before "900". Host and folder have no key and sort by text.
        if (mine.typeId() == QMetaType::LongLong && theirs.typeId() == QMetaType::LongLong)
            return mine.toLongLong() < theirs.toLongLong();
        return text(column) < other.text(column);
    }
};

// Zero gets a plus sign too, so an unchanged folder reads "+0".
QString Signed(int64_t value)
{
    const QString digits = QString::fromStdString(GroupDigits(value < 0 ? -value : value));
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

}  // namespace

// Goes through the list once, in whatever order it comes. The rows come out by host and then
// folder, the order of the map's keys. Seen points into `all`, so the list must not change before
// the rows are copied out.
std::vector<FleetRow> FleetRows(const std::vector<SnapshotInfo>& all, int64_t fromMs)
{
    // Per host and folder: the newest, the newest at or before fromMs, the oldest.
    struct Seen {
        const SnapshotInfo* newest = nullptr;
        const SnapshotInfo* before = nullptr;
        const SnapshotInfo* oldest = nullptr;
    };
    // Of two snapshots with the same time the one with the higher id counts as newer, so the
    // choice does not depend on the order of the list.
    const auto older = [](const SnapshotInfo& a, const SnapshotInfo& b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.id < b.id;
    };
    std::map<std::pair<std::string, std::string>, Seen> seen;
    for (const SnapshotInfo& info : all) {
        Seen& s = seen[{info.host, info.folder}];
        if (!s.newest || older(*s.newest, info)) s.newest = &info;
        if (!s.oldest || older(info, *s.oldest)) s.oldest = &info;
        if (info.timeMs <= fromMs && (!s.before || older(*s.before, info))) s.before = &info;
    }
    std::vector<FleetRow> rows;
    rows.reserve(seen.size());
    for (const auto& [key, s] : seen) {
        FleetRow row;
        row.latest = *s.newest;
        // With snapshots on days 1, 5 and 9, a period starting on day 6 compares 9 with 5. One
        // starting on day 0 finds nothing early enough and falls back to day 1, so the change
        // covers less than the period. One starting on day 10 picks the newest itself, and no
        // change is known.
        const SnapshotInfo* from = s.before ? s.before : s.oldest;
        row.changeKnown = from != s.newest;
        if (row.changeKnown) {
            row.change = s.newest->total.allocated.Signed() - from->total.allocated.Signed();
            row.sinceMs = from->timeMs;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

FleetDialog::FleetDialog(std::vector<SnapshotInfo> all, int64_t nowMs, QWidget* parent)
    : QDialog(parent),
      m_all(std::move(all)),
      m_nowMs(nowMs),
      m_period(new QComboBox(this)),
      m_list(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Fleet"));
    auto* layout = new QVBoxLayout(this);
    auto* periodLine = new QHBoxLayout;
    auto* periodLabel = new QLabel(QStringLiteral("&Change over the last:"), this);
    periodLabel->setBuddy(m_period);
    periodLine->addWidget(periodLabel);
    const std::pair<const char*, int> periods[] = {
        {"day", 1}, {"week", 7}, {"30 days", 30}, {"year", 365}};
    // Each entry carries its length in milliseconds, which Fill reads back: a week is 7 *
    // 86,400,000 = 604,800,000. A year exceeds 32 bits, so the product relies on kDayMs being 64
    // bits wide.
    for (const auto& [name, days] : periods)
        m_period->addItem(QString::fromLatin1(name), qint64(days * kDayMs));
    // Chosen before the first Fill, which reads the current entry, and before the signal is
    // connected, so the list is not filled twice.
    m_period->setCurrentIndex(1);
    periodLine->addWidget(m_period);
    periodLine->addStretch();
    layout->addLayout(periodLine);
    if (m_all.empty())
        layout->addWidget(new QLabel(QStringLiteral("No snapshot has been saved yet."), this));

    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Host"), QStringLiteral("Folder"),
                             QStringLiteral("Latest Snapshot"), QStringLiteral("Total Size"),
                             QStringLiteral("Change"), QStringLiteral("Folders")});
    m_list->setSortingEnabled(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(kFolder, QHeaderView::Stretch);
    layout->addWidget(m_list);
    Fill();
    // Puts the largest growth on top. The first row is made current only after this, or the
    // selection would land on whichever row led before the sort.
    m_list->sortByColumn(kChange, Qt::DescendingOrder);
    for (int column = 0; column < kColumns; ++column) m_list->resizeColumnToContents(column);
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    connect(m_period, &QComboBox::currentIndexChanged, this, [this] { Fill(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Close, this);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto allowOpen = [this, open] { open->setEnabled(ChosenId() > 0); };
    connect(m_list, &QTreeWidget::currentItemChanged, this, allowOpen);
    // Called once by hand, because the first row became current before the signal was connected.
    // In an empty list ChosenId gives -1 and Open stays disabled.
    allowOpen();
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(760, 360);
}

void FleetDialog::Fill()
{
    // Read before clear(), which deletes the items and the current row with them.
    const int64_t chosen = ChosenId();
    const int64_t periodMs = m_period->currentData().toLongLong();
    // With sorting on, a row could move each time one of its cells is set. Turning it on again at
    // the end sorts by the column and direction the header still holds, so the user's order
    // survives a change of period.
    m_list->setSortingEnabled(false);
    m_list->clear();
    for (const FleetRow& row : FleetRows(m_all, m_nowMs - periodMs)) {
        const SnapshotInfo& info = row.latest;
        auto* item = new FleetItem(m_list);
        item->setText(kHost, LocalText(info.host));
        item->setText(kFolder, LocalText(info.folder));
        item->setText(kLatest, SnapshotLocalTime(info.timeMs));
        item->setData(kLatest, kSortKey, qint64(info.timeMs));
        // "Total Size" is the allocated size, as in the tree's column of that name.
        item->setText(kTotalSize, QString::fromStdString(GroupDigits(info.total.allocated.Bits())));
        item->setData(kTotalSize, kSortKey, qint64(info.total.allocated.Signed()));
        // A folder with one snapshot has no change; it sorts below every shrinking one.
        item->setData(kChange, kSortKey, row.changeKnown ? qint64(row.change) : INT64_MIN);
        if (row.changeKnown) {
            item->setText(kChange, Signed(row.change));
            item->setToolTip(
                kChange,
                QStringLiteral("Since the snapshot of %1").arg(SnapshotLocalTime(row.sinceMs)));
        }
        item->setText(kFolders, QString::fromStdString(GroupDigits(info.folders)));
        item->setData(kFolders, kSortKey, qint64(info.folders));
        for (int column : {kTotalSize, kChange, kFolders})
            item->setTextAlignment(column, Qt::AlignRight);
        item->setData(kHost, Qt::UserRole, qint64(info.id));
        // The period affects only the change and not which snapshot is newest, so the chosen id
        // turns up again in every refill.
        if (info.id == chosen) m_list->setCurrentItem(item);
    }
    m_list->setSortingEnabled(true);
}

int64_t FleetDialog::ChosenId() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? item->data(kHost, Qt::UserRole).toLongLong() : -1;
}
