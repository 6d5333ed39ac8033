// SPDX-License-Identifier: GPL-3.0-or-later

// Live updates in the window: scans that end are watched; at each tick the folders that changed
// are listed on a worker and the listings applied on this thread a few at a time.
#include <QTimer>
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
// Folders given a watch at a time (one system call each) between two looks at the deadline.
constexpr size_t kWatchesPerStep = 128;
// Folders marked changed at one tick at most: beyond them a busy tree would only cost look-ups
// in every drawing for outlines nobody can follow.
constexpr size_t kMaxChangedLive = 1000;

bool Before(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() < deadline;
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
    m_liveContext.reset();  // listings and turns still queued are dropped
    m_liveSlices.clear();
    m_liveTurnPosted = false;
    m_liveScanEndPosted = false;
    m_liveCollecting = false;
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
            mailbox->Post([this, folders] { QueueLiveSlice(WatchFound(folders)); });
        });
    if (!handle.IsValid()) --m_liveSetups;
}

CDorvaneDoc::LiveSlice CDorvaneDoc::WatchFound(
    std::shared_ptr<const std::vector<std::string>> folders)
{
    return
        [this, folders, next = size_t{0}](std::chrono::steady_clock::time_point deadline) mutable {
            do {
                m_live->WatchSome(*folders, next, kWatchesPerStep);
                next += kWatchesPerStep;
            } while (next < folders->size() && Before(deadline));
            if (next < folders->size()) return true;
            --m_liveSetups;
            return false;
        };
}

std::shared_ptr<PostedCallsMailbox> CDorvaneDoc::LiveMailbox()
{
    if (!m_liveContext) m_liveContext = std::make_unique<PostedCallsContext>();
    return static_cast<PostedCallsContext*>(m_liveContext.get())->mailbox;
}

void CDorvaneDoc::QueueLiveSlice(LiveSlice slice)
{
    m_liveSlices.push_back(std::move(slice));
    PostLiveTurn();
}

void CDorvaneDoc::PostLiveTurn()
{
    // One turn queued at a time: pieces queued meanwhile share it.
    if (m_liveTurnPosted) return;
    m_liveTurnPosted = true;
    // A timer of 1 ms rather than a posted call (Qt posts a timer of 0): Qt's event loop runs
    // timers only when no posted call waits, so turns chained by posted calls would hold back
    // every timer, the frame's tick among them, until the chain ends.
    LiveMailbox();
    QTimer::singleShot(1, Qt::PreciseTimer, m_liveContext.get(), [this] { LiveTurn(); });
}

void CDorvaneDoc::LiveTurn()
{
    m_liveTurnPosted = false;
    if (!m_live) return;
    // One budget for every kind of work: each bounding itself alone would let a turn that holds
    // several of them add up to what a user notices.
    const auto deadline = std::chrono::steady_clock::now() + m_liveTurnBudget;
    size_t pieces = 0;
    bool more = false;
    for (;;) {
        if (pieces > 0 && !Before(deadline)) {
            more = true;
            break;
        }
        ++pieces;
        if (m_live->StepPending()) continue;
        if (m_liveSlices.empty()) {
            --pieces;
            break;
        }
        if (!m_liveSlices.front()(deadline)) m_liveSlices.pop_front();
    }
    if (more) PostLiveTurn();
    if (m_liveTurnEnded) m_liveTurnEnded(pieces);
}

void CDorvaneDoc::LiveTick()
{
    // What the previous tick's listings changed had its moment on screen.
    ClearChangedLive();
    if (!m_live) return;
    // A writer can queue events as fast as they are read: what one turn's budget does not
    // read is read in the turns that follow.
    if (m_live->Collect(std::chrono::steady_clock::now() + m_liveTurnBudget) && !m_liveCollecting) {
        m_liveCollecting = true;
        QueueLiveSlice([this](std::chrono::steady_clock::time_point deadline) {
            m_liveCollecting = m_live->Collect(deadline);
            return m_liveCollecting;
        });
    }
    m_live->FinishScans();
    // Scans that waited for those that ended may start now.
    if (m_live->PendingSteps() > 0) PostLiveTurn();
    if (m_liveListing) return;  // one worker at a time: the next tick takes what came since
    std::vector<RelistJob> jobs =
        m_live->TakeDue(kListingsPerTick, std::chrono::steady_clock::now() + m_liveTurnBudget);
    if (jobs.empty()) return;
    const std::shared_ptr<PostedCallsMailbox> mailbox = LiveMailbox();
    m_liveListing = true;
    WorkerHandle handle = StartWorker([this, mailbox, jobs = std::move(jobs)]() mutable {
        auto listings = std::make_shared<std::vector<OwnListing>>();
        listings->reserve(jobs.size());
        for (RelistJob& job : jobs) listings->push_back(ListOwnFiles(std::move(job)));
        // `this` is used only on the user-interface thread, while the context lives.
        mailbox->Post([this, listings] { QueueLiveSlice(ApplyListings(listings)); });
    });
    // Not registered with the scans: it reads only the disk and its own jobs, so a reset need
    // not wait for it (what it posts then goes nowhere).
    if (!handle.IsValid()) m_liveListing = false;
}

CDorvaneDoc::LiveSlice CDorvaneDoc::ApplyListings(std::shared_ptr<std::vector<OwnListing>> listings)
{
    return
        [this, listings, next = size_t{0}](std::chrono::steady_clock::time_point deadline) mutable {
            const size_t changedBefore = m_changedLive.size();
            // What a listing found below its folder is left to LiveUpdates' steps, which the turn
            // does before the next listing.
            do {
                const OwnListing& listing = (*listings)[next++];
                const FolderTotals before = listing.job.record->total.Snapshot();
                m_live->Apply(listing);
                if (m_showLiveChanges && m_changedLive.size() < kMaxChangedLive &&
                    !(listing.job.record->total.Snapshot() == before))
                    m_changedLive.insert(listing.job.path);
            } while (next < listings->size() && m_live->PendingSteps() == 0 && Before(deadline));
            // Drawn now: the frame's next tick clears them before it redraws the statistics.
            if (m_changedLive.size() != changedBefore)
                if (View* chart = GetChartView()) chart->update();
            if (next < listings->size()) return true;
            m_liveListing = false;
            return false;
        };
}
