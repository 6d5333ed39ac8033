// SPDX-License-Identifier: GPL-3.0-or-later

// The document's snapshots: saving each scan that ends without being stopped, and what the
// user is told when the snapshot file cannot take it.
#include <QCoreApplication>
#include <QObject>

#include "document/CDorvaneDoc.h"
#include "document/DocumentDialogs.h"
#include "document/DocumentTree.h"
#include "document/PostedCalls.h"
#include "document/WindowDocumentHost.h"
#include "history/ScanSnapshot.h"
#include "history/SnapshotHistory.h"
#include "history/SnapshotStore.h"
#include "platform/fs/FolderOpening.h"
#include "platform/ui/ProgramMessageBox.h"

std::string CDorvaneDoc::SnapshotFilePath() const
{
    return m_snapshotFile.empty() ? SnapshotStore::DefaultPath() : m_snapshotFile;
}

void CDorvaneDoc::SetSnapshotFilePath(std::string path)
{
    m_history.reset();
    m_snapshotFile = std::move(path);
}

void CDorvaneDoc::SetSharedHistory(std::string location)
{
    if (location == m_sharedHistory) return;
    m_history.reset();
    m_sharedHistory = std::move(location);
    m_defaultBaselines.clear();
    ChooseBaseline(nullptr);
}

std::string CDorvaneDoc::SnapshotLocation() const
{
    return m_sharedHistory.empty() ? SnapshotFilePath() : m_sharedHistory;
}

SnapshotHistory& CDorvaneDoc::History()
{
    if (!m_history) {
        if (!m_historyContext) m_historyContext = std::make_unique<QObject>();
        QObject* context = m_historyContext.get();
        // Results come back through the event loop; those still queued when the document goes
        // die with the context.
        auto post = [context](std::function<void()> call) {
            QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
        };
        m_history = std::make_unique<SnapshotHistory>(SnapshotLocation(), post);
    }
    return *m_history;
}

std::unique_ptr<ScanRequest> CDorvaneDoc::MakeScanRequest(std::string_view path) const
{
    m_scanStarts[std::string(path)] = CurrentTimeMs();
    ++m_baselineEpoch;
    return StatisticsDocument::MakeScanRequest(path);
}

int64_t CDorvaneDoc::ScanStartedMs(const std::string& path) const
{
    auto it = m_scanStarts.find(path);
    return it == m_scanStarts.end() ? 0 : it->second;
}

void CDorvaneDoc::BeforeTableChanges()
{
    if (m_history) m_history->FinishBuilds();
}

void CDorvaneDoc::OnScanFinished(const ScanOutcome& outcome)
{
    if (outcome.session != Session()) return;
    if (!outcome.followsChange) {
        if (m_scanEnded) m_scanEnded();
    } else if (!m_liveScanEndPosted) {
        // Live updates may start a thousand small scans at once (a folder of new subfolders),
        // and the frame redraws and recounts at each end it hears of: it hears of them once
        // per turn of the event loop.
        m_liveScanEndPosted = true;
        LiveMailbox()->Post([this] {
            m_liveScanEndPosted = false;
            if (m_scanEnded) m_scanEnded();
        });
    }
    if (outcome.descriptorLimit != 0 && Host())
        Host()->ShowMessage(DescriptorsShortText(outcome.path, outcome.descriptorLimit));
    // A stopped scan, or one of a session that a reset has ended, saves nothing; nor does one
    // that live updates started to follow a change (they watch what it found themselves).
    if (outcome.stopped || outcome.followsChange) return;
    WatchFinishedScan(outcome);
    if (!m_historyOptions.m_bSaveSnapshots) return;
    SnapshotHistory& history = History();
    if (!history.IsOn()) return;
    ScanSettings settings;
    settings.diskUsage = outcome.actualAllocation;
    settings.clusterSize = outcome.clusterSize;
    settings.dotFolders = outcome.includeDotFolders;
    settings.linksOnce = outcome.countLinksOnce;
    const unsigned keep = static_cast<unsigned>(m_historyOptions.m_keepSnapshots);
    history.SaveScan(outcome.session, outcome.path, settings, keep,
                     [this](const StoreResult& result, int64_t id) {
                         ReportSnapshotResult(result);
                         if (m_snapshotSaved) m_snapshotSaved(result, id);
                     });
}

void CDorvaneDoc::ReportSnapshotResult(const StoreResult& result)
{
    if (result.Ok() || result.message.empty()) return;
    auto* host = dynamic_cast<WindowDocumentHost*>(Host().get());
    const QString text = QString::fromStdString(result.message);
    // A store in use or a full disk skips only this request: said in the status bar, briefly
    // enough to fit beside its panes, and whole (with the location) in its tooltip.
    if (const QString note = SkippedSaveNote(result.status, SnapshotLocation()); !note.isEmpty()) {
        if (host) host->ShowStatusMessage(note, text);
        return;
    }
    ProgramMessageBox::Show(
        DialogParent(),
        text + QStringLiteral("\n\nSnapshots are not saved for the rest of this run."));
}

QString CDorvaneDoc::SkippedSaveNote(StoreStatus status, const std::string& location)
{
    const bool server = SnapshotStore::IsServerLocation(location);
    const QString name = QString::fromStdString(SnapshotStore::NameOf(location));
    switch (status) {
    case StoreStatus::Busy:
        return server
                   ? QStringLiteral("Not saved: %1 is in use by another save.").arg(name)
                   : QStringLiteral("Not saved: the snapshot file is in use by another program.");
    case StoreStatus::Full:
        return server ? QStringLiteral("Not saved: the disk of %1 is full.").arg(name)
                      : QStringLiteral("Not saved: the disk of the snapshot file is full.");
    default: return {};
    }
}

void CDorvaneDoc::ChooseBaseline(BaselineRef baseline)
{
    m_chosenBaseline = std::move(baseline);
    ++m_baselineEpoch;
    UpdateChartViews();
}

BaselineRef CDorvaneDoc::BaselineForRow(std::string_view path, BaselineState* state)
{
    BaselineState ignored;
    BaselineState& why = state ? *state : ignored;
    if (m_chosenBaseline) {
        why = m_chosenBaseline->Covers(BaselinePath(path)) ? BaselineState::Ready
                                                           : BaselineState::Outside;
        return why == BaselineState::Ready ? m_chosenBaseline : nullptr;
    }
    // The row's scanned folder: the nearest folder at or above it that a scan started at, or
    // the imported scan that holds it.
    const std::string* root = nullptr;
    int64_t started = 0;
    std::string folder;
    const ImportedScans::Scan* imported = m_imported.Holding(path);
    if (imported) {
        root = &imported->key;
        started = imported->scan->Info().timeMs;
        folder = imported->scan->Info().folder;
    }
    for (const auto& [key, startedMs] : m_scanStarts) {
        if (folder.empty() && path.starts_with(key) && (!root || key.size() > root->size())) {
            root = &key;
            started = startedMs;
        }
    }
    if (root && folder.empty()) folder = *root;
    if (!root) {
        why = BaselineState::NotScanned;
        return nullptr;
    }
    auto found = m_defaultBaselines.find(*root);
    if (found == m_defaultBaselines.end() || found->second.scanStartedMs != started) {
        DefaultBaseline& entry = m_defaultBaselines[*root];
        entry = DefaultBaseline{started, true, nullptr};
        // A shared history holds other machines' folders of the same paths: the row's past is
        // its own machine's.
        std::string host;
        if (!m_sharedHistory.empty()) host = imported ? imported->scan->Info().host : HostName();
        History().LoadNewestBefore(
            folder, started,
            [this, key = *root, started](const StoreResult& result, BaselineRef b) {
                auto it = m_defaultBaselines.find(key);
                if (it == m_defaultBaselines.end() || it->second.scanStartedMs != started) return;
                it->second.loading = false;
                it->second.baseline = std::move(b);
                ++m_baselineEpoch;
                ReportSnapshotResult(result);
                UpdateChartViews();
            },
            host);
        found = m_defaultBaselines.find(*root);
    }
    const DefaultBaseline& entry = found->second;
    why = entry.loading    ? BaselineState::Loading
          : entry.baseline ? BaselineState::Ready
                           : BaselineState::NoSnapshot;
    return entry.baseline;
}

void CDorvaneDoc::OnCompareWith()
{
    std::string path;
    GetSelectedFolderPath(path);
    // The selected folder's own machine: an opened snapshot's or an import's host, else this
    // one. A shared history holds other machines' folders of the same names.
    const ImportedScans::Scan* imported = path.empty() ? nullptr : m_imported.Holding(path);
    const std::string host = imported ? imported->scan->Info().host : HostName();
    if (!path.empty()) path = m_imported.RealPath(path);
    History().List([this, path, host](const StoreResult& result, std::vector<SnapshotInfo> all) {
        ReportSnapshotResult(result);
        all = SnapshotsOfHost(all, host);
        const std::vector<SnapshotInfo> listed = path.empty() ? all : SnapshotsHolding(all, path);
        int64_t id = -1;
        if (m_dialogs)
            id = m_dialogs->ChooseSnapshot(
                listed, m_chosenBaseline ? m_chosenBaseline->Info().id : 0, true, DialogParent());
        if (id < 0) return;
        if (id == 0) {
            ChooseBaseline(nullptr);
            return;
        }
        History().Load(id, [this](const StoreResult& loaded, BaselineRef baseline) {
            ReportSnapshotResult(loaded);
            if (baseline) ChooseBaseline(std::move(baseline));
        });
    });
}

void CDorvaneDoc::OnOpenSnapshot()
{
    History().List([this](const StoreResult& result, std::vector<SnapshotInfo> all) {
        ReportSnapshotResult(result);
        int64_t id = -1;
        if (m_dialogs)
            id = m_dialogs->ChooseSnapshot(all, all.empty() ? 0 : all.front().id, false,
                                           DialogParent());
        if (id > 0) OpenSnapshotItem(id);
    });
}

void CDorvaneDoc::OnFleet()
{
    History().List([this](const StoreResult& result, std::vector<SnapshotInfo> all) {
        ReportSnapshotResult(result);
        const int64_t id = m_dialogs ? m_dialogs->ChooseFromFleet(all, DialogParent()) : -1;
        if (id > 0) OpenSnapshotItem(id);
    });
}

void CDorvaneDoc::OpenSnapshotItem(int64_t id)
{
    History().Load(id, [this](const StoreResult& loaded, BaselineRef snapshot) {
        ReportSnapshotResult(loaded);
        DocumentTree* tree = GetTreeView();
        if (!snapshot || !tree) return;
        const SnapshotInfo& info = snapshot->Info();
        const std::string time = FormatSnapshotTime(info.timeMs);
        const std::string name = ImportedItemName(info, "snapshot");
        const std::string key =
            m_imported.Add(snapshot, Session()->m_folderStats, name, ImportedScans::Kind::Snapshot);
        tree->AddImportedItem(key, m_imported.HasSubfolder(key));
        MarkChartLayoutsStale();
        UpdateChartViews();
        if (auto* host = dynamic_cast<WindowDocumentHost*>(Host().get()))
            host->ShowStatusMessage(
                QStringLiteral("Showing the snapshot of %1 taken %2")
                    .arg(QString::fromLocal8Bit(info.folder.data(),
                                                static_cast<qsizetype>(info.folder.size())),
                         QString::fromStdString(time)));
    });
}
