// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/CHistoryPage.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <memory>
#include <utility>

#include "document/HistoryOptions.h"
#include "history/SnapshotStore.h"
#include "platform/threads/WorkerHandle.h"
#include "platform/ui/PropertySheet.h"
#include "resources/ResourceIds.h"

namespace {

// Why `location` cannot hold snapshots, as far as it shows without opening it (an empty one
// is the snapshot file). A missing folder is a mistyped path, not made.
StoreResult CheckSpelling(const std::string& location)
{
    // An empty location is valid and needs no folder.
    if (location.empty()) return {};
    // A server location is not looked at further here; whether it works shows only when
    // TryLocation opens it.
    if (!SnapshotStore::IsServerLocation(location)) {
        if (location.front() != '/')
            return {StoreStatus::Unavailable,
                    "The shared history " + location +
                        " is neither a whole path (beginning with /) nor a PostgreSQL URI "
                        "(postgresql://...)."};
        // Keeps everything up to and including the last slash: /srv/share/history.db gives
        // /srv/share/, and /history.db gives /. The location starts with a slash at this point, so
        // rfind finds one.
        const std::string folder = location.substr(0, location.rfind('/') + 1);
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {StoreStatus::Unavailable, "The shared history " + location +
                                                  " cannot be used: there is no folder " + folder +
                                                  "."};
    }
    return {};
}

// Opens `location` as a save would (a file is made when its folder is there). On a worker.
StoreResult TryLocation(const std::string& location)
{
    StoreOptions options;
    // Sets the wait for a connection to the page's own limit, as the user is waiting for the
    // answer.
    options.connectWait = CHistoryPage::kConnectWait;
    std::unique_ptr<SnapshotStore> store;
    // Only the result matters; the opened store is released again when the function returns.
    return SnapshotStore::Open(location, store, options);
}

}  // namespace

CHistoryPage::CHistoryPage() : PropertyPage(Res::IDD_HISTORY_PAGE)
{
    // A spin box clamps values to its range, which is 0 to 99 until set, so the range has to be
    // there before a number is loaded.
    if (auto* spin = ControlAs<QSpinBox>(Res::IDC_KEEP_SNAPSHOTS))
        spin->setRange(HistoryOptions::MIN_KEEP, HistoryOptions::MAX_KEEP);
    // toggled also fires when code changes the box, so the spin box follows a loaded value as well
    // as a click.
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
    // toggled stays silent when the box already had the loaded state, so the spin box is brought
    // into line once here.
    UpdateKeepControl();
    SetModifiedOnChange({Res::IDC_SNAPSHOT_STORE});
}

// When saving, a new shared location is not taken over at once. It goes to m_toCheck, OnKillActive
// starts the check, and a later exchange with the same text finds it in m_passed and stores it in
// m_sharedHistory.
void CHistoryPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, Res::IDC_SAVE_SNAPSHOTS, m_bSaveSnapshots);
    ExchangeSpin(save, Res::IDC_KEEP_SNAPSHOTS, m_keepSnapshots);
    std::string location = m_sharedHistory;
    ExchangeText(save, Res::IDC_SNAPSHOT_STORE, location);
    if (!save || ExchangeFailed()) return;
    location = QString::fromStdString(location).trimmed().toStdString();
    // Drops a location left by an earlier exchange, which the user may since have changed back or
    // mistyped.
    m_toCheck.clear();
    // The location already in use is not opened again, so an unreachable server does not block
    // changes to the other settings.
    if (location == m_sharedHistory) return;
    if (const StoreResult spelt = CheckSpelling(location); !spelt.Ok()) {
        FailExchange(Res::IDC_SNAPSHOT_STORE, QString::fromStdString(spelt.message));
        return;
    }
    // An empty location needs no opening, and one that passed is not checked twice. Until one of
    // these holds, m_sharedHistory keeps its old value.
    if (location.empty() || location == m_passed)
        m_sharedHistory = location;
    else
        m_toCheck = location;
}

// Returning false keeps the page active. That happens while a check runs, when the base class
// refuses, and when a check has just been started; only with nothing left to check may the page be
// left.
bool CHistoryPage::OnKillActive()
{
    if (IsChecking() || !PropertyPage::OnKillActive()) return false;
    if (m_toCheck.empty()) return true;
    StartCheck();
    return false;
}

// The worker is not stopped, only disowned: if check 5 is running, m_ticket becomes 6 and
// OnChecked ignores the result that carries 5.
void CHistoryPage::OnReset()
{
    // Cancel: the worker's result, when it comes, is dropped.
    ++m_ticket;
    ShowChecking(false);
    m_checking.clear();
    PropertyPage::OnReset();
}

void CHistoryPage::StartCheck()
{
    // Moves the location over and leaves m_toCheck empty, so that the same request cannot start a
    // second check.
    m_checking = std::exchange(m_toCheck, {});
    const uint64_t ticket = ++m_ticket;
    // Becomes null if the page is destroyed while the worker runs. It is tested only in the queued
    // call, on the thread that owns the page.
    QPointer<CHistoryPage> page(this);
    // Everything is captured by value, since the worker can outlive both this call and the page;
    // it must not touch members through this.
    const WorkerHandle worker =
        StartWorker([location = m_checking, before = m_beforeCheck, page, ticket] {
            if (before) before();
            StoreResult result = TryLocation(location);
            // The call is queued to the application object because the page may be gone by then.
            // It runs from the event loop, so even a worker that finishes at once cannot report
            // before Hold below.
            QMetaObject::invokeMethod(
                qApp,
                [page, ticket, result = std::move(result)] {
                    if (page) page->OnChecked(ticket, result);
                },
                Qt::QueuedConnection);
        });
    Sheet()->Hold();
    ShowChecking(true);
    // Without a worker no result would ever come, so the failure is reported directly. This
    // follows Hold and ShowChecking because OnChecked undoes both.
    if (!worker.IsValid())
        OnChecked(ticket, {StoreStatus::Failed, "No thread could be started to open " +
                                                    SnapshotStore::NameOf(m_checking) + "."});
}

void CHistoryPage::OnChecked(uint64_t ticket, const StoreResult& result)
{
    if (ticket != m_ticket || !IsChecking()) return;
    // m_checking is emptied and the field made editable before the sheet is released, so that the
    // page is no longer in its checking state when the sheet goes on.
    const std::string location = std::exchange(m_checking, {});
    ShowChecking(false);
    if (!result.Ok()) {
        Sheet()->Release(false);
        FailExchange(Res::IDC_SNAPSHOT_STORE, QString::fromStdString(result.message));
        return;
    }
    // Stored before Release, so that an exchange started from there already accepts this location.
    m_passed = location;
    Sheet()->Release(true);
}

// For true, m_checking must already be set, as the text shown is made from it.
void CHistoryPage::ShowChecking(bool checking)
{
    if (auto* line = ControlAs<QLabel>(Res::IDC_STORE_CHECKING))
        line->setText(checking ? QStringLiteral("Checking %1\u2026")
                                     .arg(QString::fromStdString(SnapshotStore::NameOf(m_checking)))
                               : QString());
    // The field is locked during the check, so that the text cannot drift from the location being
    // opened.
    if (auto* field = ControlAs<QLineEdit>(Res::IDC_SNAPSHOT_STORE)) field->setReadOnly(checking);
    if (checking)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Without the check box the spin box is disabled, as if saving were off.
void CHistoryPage::UpdateKeepControl()
{
    const auto* save = ControlAs<QCheckBox>(Res::IDC_SAVE_SNAPSHOTS);
    if (QWidget* spin = Control(Res::IDC_KEEP_SNAPSHOTS))
        spin->setEnabled(save && save->isChecked());
}
