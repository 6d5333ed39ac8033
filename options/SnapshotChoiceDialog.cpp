// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/SnapshotChoiceDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <ctime>

#include "engine/ValueFormat.h"

namespace {

QString LocalTime(int64_t timeMs)
{
    const time_t t = static_cast<time_t>(timeMs / 1000);
    tm local{};
    if (!localtime_r(&t, &local)) return {};
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return QString::fromLatin1(text);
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
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Folder"),
                             QStringLiteral("Total Size"), QStringLiteral("Folders")});
    if (automatic) {
        auto* item = new QTreeWidgetItem(m_list, {QStringLiteral("The newest before each scan")});
        item->setData(0, Qt::UserRole, qint64(0));
        if (current == 0) m_list->setCurrentItem(item);
    }
    for (const SnapshotInfo& info : snapshots) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, LocalTime(info.timeMs));
        item->setText(1, QString::fromLocal8Bit(info.folder.data(),
                                                static_cast<qsizetype>(info.folder.size())));
        // "Total Size" is the allocated size, as in the tree's column of that name.
        item->setText(2, QString::fromStdString(GroupDigits(info.total.allocated.Bits())));
        item->setText(3, QString::fromStdString(GroupDigits(info.folders)));
        item->setTextAlignment(2, Qt::AlignRight);
        item->setTextAlignment(3, Qt::AlignRight);
        item->setData(0, Qt::UserRole, qint64(info.id));
        if (info.id == current) m_list->setCurrentItem(item);
    }
    for (int column = 0; column < 4; ++column) m_list->resizeColumnToContents(column);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(560, 320);
}

int64_t SnapshotChoiceDialog::ChosenId() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}
