// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/CHistoryPage.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <memory>

#include "document/HistoryOptions.h"
#include "history/SnapshotStore.h"
#include "platform/ui/OverrideCursor.h"
#include "resources/ResourceIds.h"

namespace {

// Why `location` cannot hold snapshots; Ok when it can (an empty one is the snapshot file).
// A file is made when its folder is there; a missing folder is a mistyped path, not made.
StoreResult TryLocation(const std::string& location)
{
    if (location.empty()) return {};
    if (!SnapshotStore::IsServerLocation(location)) {
        if (location.front() != '/')
            return {StoreStatus::Unavailable,
                    "The shared history " + location +
                        " is neither a whole path (beginning with /) nor a PostgreSQL URI "
                        "(postgresql://...)."};
        const std::string folder = location.substr(0, location.rfind('/') + 1);
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {StoreStatus::Unavailable, "The shared history " + location +
                                                  " cannot be used: there is no folder " + folder +
                                                  "."};
    }
    OverrideCursor wait;
    std::unique_ptr<SnapshotStore> store;
    return SnapshotStore::Open(location, store);
}

}  // namespace

CHistoryPage::CHistoryPage() : PropertyPage(Res::IDD_HISTORY_PAGE)
{
    if (auto* spin = ControlAs<QSpinBox>(Res::IDC_KEEP_SNAPSHOTS))
        spin->setRange(HistoryOptions::MIN_KEEP, HistoryOptions::MAX_KEEP);
    if (auto* save = ControlAs<QCheckBox>(Res::IDC_SAVE_SNAPSHOTS))
        connect(save, &QCheckBox::toggled, this, [this] { UpdateKeepControl(); });
    if (auto* store = ControlAs<QLineEdit>(Res::IDC_SNAPSHOT_STORE))
        store->setPlaceholderText(QStringLiteral("postgresql://user@server/database, or a file"));
    if (auto* file = ControlAs<QLabel>(Res::IDC_SNAPSHOT_FILE)) {
        file->setWordWrap(true);
        file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
}

void CHistoryPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    if (auto* file = ControlAs<QLabel>(Res::IDC_SNAPSHOT_FILE)) file->setText(m_file);
    UpdateKeepControl();
    SetModifiedOnChange({Res::IDC_SNAPSHOT_STORE});
}

void CHistoryPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, Res::IDC_SAVE_SNAPSHOTS, m_bSaveSnapshots);
    ExchangeSpin(save, Res::IDC_KEEP_SNAPSHOTS, m_keepSnapshots);
    std::string location = m_sharedHistory;
    ExchangeText(save, Res::IDC_SNAPSHOT_STORE, location);
    if (!save || ExchangeFailed()) return;
    location = QString::fromStdString(location).trimmed().toStdString();
    if (location == m_sharedHistory) return;
    if (const StoreResult tried = TryLocation(location); !tried.Ok()) {
        FailExchange(Res::IDC_SNAPSHOT_STORE, QString::fromStdString(tried.message));
        return;
    }
    m_sharedHistory = location;
}

void CHistoryPage::UpdateKeepControl()
{
    const auto* save = ControlAs<QCheckBox>(Res::IDC_SAVE_SNAPSHOTS);
    if (QWidget* spin = Control(Res::IDC_KEEP_SNAPSHOTS))
        spin->setEnabled(save && save->isChecked());
}
