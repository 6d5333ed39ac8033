// SPDX-License-Identifier: GPL-3.0-or-later

// Live updates in the window: scans that end are watched; at each tick the folders that changed
// are listed on a worker and the listings applied on this thread a few at a time.
#include <chrono>

#include "document/CDorvaneDoc.h"
#include "document/PostedCalls.h"
#include "engine/DocumentHost.h"
#include "platform/threads/WorkerHandle.h"
#include "platform/ui/CommandUpdate.h"
#include "platform/ui/View.h"

namespace {

// Folders listed by one worker at most; the rest wait for the next tick.
constexpr size_t kListingsPerTick = 4096;
// Listings applied per turn of the event loop: each costs a few look-ups, so a turn stays far
// below what a user notices.
constexpr size_t kListingsPerTurn = 64;
// Folders given a watch per turn of the event loop: one system call each, a step at a time.
constexpr size_t kWatchesPerTurn = 2048;
// Folders marked changed at one tick at most: beyond them a busy tree would only cost look-ups
// in every drawing for outlines nobody can follow.
constexpr size_t kMaxChangedLive = 1000;
constexpr size_t kWatchesPerStep = 128;
// A turn stops applying or watching once it has taken this long, whatever is left: on a loaded
// machine or a slow disk the counts above alone would let a turn grow past what a user notices.
constexpr std::chrono::milliseconds kTurnBudget{15};

bool TurnBudgetLeft(std::chrono::steady_clock::time_point start)
{
    return std::chrono::steady_clock::now() - start < kTurnBudget;
}

}  // namespace

void CDorvaneDoc::SetLiveUpdates(bool on)
{
    m_liveUpdatesOn = on;
    if (!on) StopLiveUpdates();
}

void CDorvaneDoc::OnLiveUpdates()
{
    SetLiveUpdates(!m_liveUpdatesOn);
}

void CDorvaneDoc::OnUpdateLiveUpdates(CommandUpdate& update)
{
    update.SetCheck(m_liveUpdatesOn);
}

void CDorvaneDoc::SetShowLiveChanges(bool on)
{
    m_showLiveChanges = on;
    if (!on) ClearChangedLive();
}

void CDorvaneDoc::OnShowLiveChanges()
{
    SetShowLiveChanges(!m_showLiveChanges);
}

void CDorvaneDoc::OnUpdateShowLiveChanges(CommandUpdate& update)
{
    update.SetCheck(m_showLiveChanges);
}

void CDorvaneDoc::ClearChangedLive()
{
    if (m_changedLive.empty()) return;
    m_changedLive.clear();
    if (View* chart = GetChartView()) chart->update();
}

void CDorvaneDoc::StopLiveUpdates()
{
    // Not through ClearChangedLive: the destructor calls this, when the views may be gone.
    m_changedLive.clear();
    m_liveContext.reset();  // listings still queued are dropped
    m_liveListing = false;
    m_liveSetups = 0;
    if (m_live) m_live->StopWatching();
    m_live.reset();
}

void CDorvaneDoc::WatchFinishedScan(const ScanOutcome& outcome)
{
    if (!m_liveUpdatesOn) return;
    if (!m_live) {
        m_live = m_makeWatcher ? std::make_unique<LiveUpdates>(*this, m_makeWatcher)
                               : std::make_unique<LiveUpdates>(*this);
        if (m_reachOf) m_live->m_reachOf = m_reachOf;
        m_live->m_watchEnded = [this](std::vector<std::string> tops) {
            WatchInBackground(std::move(tops));
        };
    }
    LiveRules rules;
    rules.clusterSize = outcome.clusterSize;
    rules.actualAllocation = outcome.actualAllocation;
    rules.countLinksOnce = outcome.countLinksOnce;
    rules.includeDotFolders = outcome.includeDotFolders;
    rules.crossMounts = m_crossMounts != 0;
    rules.skip = m_skipPatterns;
    rules.largestFiles = m_largestFiles;
    rules.largestWindow = m_largestWindow;
    if (m_live->BeginWatching(outcome.path, rules)) WatchInBackground({outcome.path});
}

void CDorvaneDoc::WatchInBackground(std::vector<std::string> tops)
{
    // Finding the folders visits the whole table and makes a path per folder: a worker does
    // it, and they are watched here a slice per turn.
    const std::shared_ptr<PostedCallsMailbox> mailbox = LiveMailbox();
    ++m_liveSetups;
    WorkerHandle handle = StartWorker(
        [this, mailbox, session = Session(), tops = std::move(tops), before = m_beforeWatchSetup] {
            if (before) before();
            auto folders = std::make_shared<const std::vector<std::string>>(
                LiveUpdates::FoldersToWatch(session->m_folderStats, tops));
            // `this` is used only on the user-interface thread, while the context lives.
            mailbox->Post([this, folders] { WatchFound(folders, 0); });
        });
    if (!handle.IsValid()) --m_liveSetups;
}

void CDorvaneDoc::WatchFound(std::shared_ptr<const std::vector<std::string>> folders, size_t from)
{
    if (!m_live) return;
    const auto start = std::chrono::steady_clock::now();
    size_t next = from;
    do {
        m_live->WatchSome(*folders, next, kWatchesPerStep);
        next += kWatchesPerStep;
    } while (next < folders->size() && next - from < kWatchesPerTurn && TurnBudgetLeft(start));
    if (next < folders->size()) {
        LiveMailbox()->Post([this, folders, next] { WatchFound(folders, next); });
        return;
    }
    --m_liveSetups;
}

std::shared_ptr<PostedCallsMailbox> CDorvaneDoc::LiveMailbox()
{
    if (!m_liveContext) m_liveContext = std::make_unique<PostedCallsContext>();
    return static_cast<PostedCallsContext*>(m_liveContext.get())->mailbox;
}

void CDorvaneDoc::LiveTick()
{
    // What the previous tick's listings changed had its moment on screen.
    ClearChangedLive();
    if (!m_live) return;
    m_live->Collect();
    m_live->FinishScans();
    if (m_liveListing) return;  // one worker at a time: the next tick takes what came since
    std::vector<RelistJob> jobs = m_live->TakeDue(kListingsPerTick);
    if (jobs.empty()) return;
    const std::shared_ptr<PostedCallsMailbox> mailbox = LiveMailbox();
    m_liveListing = true;
    WorkerHandle handle = StartWorker([this, mailbox, jobs = std::move(jobs)]() mutable {
        auto listings = std::make_shared<std::vector<OwnListing>>();
        listings->reserve(jobs.size());
        for (RelistJob& job : jobs) listings->push_back(ListOwnFiles(std::move(job)));
        // `this` is used only on the user-interface thread, while the context lives.
        mailbox->Post([this, listings] { ApplyListings(listings, 0); });
    });
    // Not registered with the scans: it reads only the disk and its own jobs, so a reset need
    // not wait for it (what it posts then goes nowhere).
    if (!handle.IsValid()) m_liveListing = false;
}

void CDorvaneDoc::ApplyListings(std::shared_ptr<std::vector<OwnListing>> listings, size_t from)
{
    if (!m_live) return;
    const size_t last = std::min(listings->size(), from + kListingsPerTurn);
    const auto start = std::chrono::steady_clock::now();
    const size_t changedBefore = m_changedLive.size();
    size_t end = from;
    while (end < last && (end == from || TurnBudgetLeft(start))) {
        const OwnListing& listing = (*listings)[end++];
        const FolderTotals before = listing.job.record->total.Snapshot();
        m_live->Apply(listing);
        if (m_showLiveChanges && m_changedLive.size() < kMaxChangedLive &&
            !(listing.job.record->total.Snapshot() == before))
            m_changedLive.insert(listing.job.path);
    }
    // Drawn now: the frame's next tick clears them before it redraws the statistics.
    if (m_changedLive.size() != changedBefore)
        if (View* chart = GetChartView()) chart->update();
    if (end < listings->size()) {
        LiveMailbox()->Post([this, listings, end] { ApplyListings(listings, end); });
        return;
    }
    m_liveListing = false;
}
