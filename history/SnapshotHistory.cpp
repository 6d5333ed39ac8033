// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/SnapshotHistory.h"

namespace {

// Turns the owner's requests into jobs for one store thread, helped by a second thread that makes
// snapshot trees. SaveScan splits its work in two: a Build goes to RunBuilds, which reads the
// session's table, and a job goes to Run, which waits on that Build's future before it saves the
// tree. Lists and loads are jobs alone. Run hands each job the store, or null with the reason, and
// the job posts its result through m_post. m_lock guards both queues and the flags m_off, m_busy
// and m_ending, while m_store and m_told belong to the worker.
bool MakesFileUnusable(StoreStatus status)
{
    // Busy and Failed stay out of this list: they end one request, and the next one may still
    // succeed.
    return status == StoreStatus::Foreign || status == StoreStatus::Damaged ||
           status == StoreStatus::Unavailable;
}

}  // namespace

// Both threads start inside the initializer list and use the lock, queues and flags at once, so
// m_worker and m_builder must stay the last members declared.
SnapshotHistory::SnapshotHistory(std::string path, Post post, StoreOptions options)
    : m_path(std::move(path)),
      m_post(std::move(post)),
      m_options(options),
      m_worker([this] { Run(); }),
      m_builder([this] { RunBuilds(); })
{
}

SnapshotHistory::~SnapshotHistory()
{
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
        // A list or load dropped here never posts its done.
        std::erase_if(m_jobs, [](const Queued& queued) { return !queued.save; });
    }
    m_wake.notify_all();
    m_buildWake.notify_all();
    // Both threads finish what is left: every snapshot asked for is made, then stored.
    m_builder.join();
    m_worker.join();
}

bool SnapshotHistory::IsOn() const
{
    std::lock_guard guard(m_lock);
    return !m_off;
}

void SnapshotHistory::Enqueue(Job job, bool save)
{
    {
        std::lock_guard guard(m_lock);
        m_jobs.push_back({std::move(job), save});
    }
    m_wake.notify_one();
}

void SnapshotHistory::FinishBuilds()
{
    std::unique_lock guard(m_lock);
    // Counts builds rather than testing m_builds, because a build already popped still reads the
    // table. With two saves asked for and the first being made, m_builds holds 1 but m_unbuilt is
    // 2.
    m_builtAll.wait(guard, [this] { return m_unbuilt == 0; });
}

void SnapshotHistory::WaitIdle()
{
    std::unique_lock guard(m_lock);
    m_idle.wait(guard, [this] { return m_jobs.empty() && !m_busy; });
}

void SnapshotHistory::RunBuilds()
{
    for (;;) {
        Build build;
        {
            std::unique_lock guard(m_lock);
            m_buildWake.wait(guard, [this] { return m_ending || !m_builds.empty(); });
            // Reached only when ending with nothing queued, so builds left at shutdown are still
            // made and no save job waits on its future forever.
            if (m_builds.empty()) break;  // ending
            build = std::move(m_builds.front());
            m_builds.pop_front();
        }
        Built built;
        try {
            built.tree = SnapshotFromTable(build.session->m_folderStats, build.folder,
                                           build.settings);
            AddScanOwners(built.tree, build.session->m_fileSummaries);
        } catch (const std::bad_alloc&) {
            // A partly filled tree is thrown away, and the flag lets the save job report the lack
            // of memory instead of an empty scan. The promise is fulfilled either way.
            built.tree = SnapshotTree{};
            built.outOfMemory = true;
        }
        build.made.set_value(std::move(built));
        {
            std::lock_guard guard(m_lock);
            --m_unbuilt;
        }
        m_builtAll.notify_all();
    }
}

void SnapshotHistory::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_ending || !m_jobs.empty(); });
            if (m_jobs.empty()) break;  // ending
            job = std::move(m_jobs.front().job);
            m_jobs.pop_front();
            // Set under the same lock as the pop, so that WaitIdle cannot see an empty queue while
            // the popped job has yet to run.
            m_busy = true;
        }
        if (m_beforeRequest) m_beforeRequest();
        StoreResult opened;
        SnapshotStore* store = Store(opened);
        // Runs without m_lock: the job may take it in Unusable, and the owner can queue more
        // requests during a long store call.
        job(store, opened);
        {
            std::lock_guard guard(m_lock);
            m_busy = false;
        }
        m_idle.notify_all();
    }
    m_store.reset();
}

SnapshotStore* SnapshotHistory::Store(StoreResult& opened)
{
    bool off;
    {
        std::lock_guard guard(m_lock);
        off = m_off;
    }
    // If request 1 finds the file Damaged, it gets that status and its message; request 2 ends up
    // here and gets Unavailable with no message.
    if (off) {
        // Told once, with the first request that found out; the others finish quietly.
        opened = m_told ? StoreResult{StoreStatus::Unavailable, {}} : m_openResult;
        m_told = true;
        return nullptr;
    }
    if (!m_store) {
        opened = SnapshotStore::Open(m_path, m_store, m_options);
        if (!opened.Ok()) {
            m_openResult = opened;
            // After any other failure m_off stays false, so a later request gets past the check
            // above.
            if (Unusable(opened)) m_told = true;
            return nullptr;
        }
    }
    return m_store.get();
}

bool SnapshotHistory::Unusable(const StoreResult& result)
{
    if (!MakesFileUnusable(result.status)) return false;
    std::lock_guard guard(m_lock);
    m_off = true;
    m_openResult = result;
    // This destroys the store a job was given, so a job calls Unusable only after its last use of
    // that pointer.
    m_store.reset();
    return true;
}

void SnapshotHistory::SaveScan(ScanSessionRef session, std::string folder, ScanSettings settings,
                               unsigned keep,
                               std::function<void(const StoreResult&, int64_t id)> done)
{
    // The snapshot is made now, while the table holds what the scan left; storing it waits its
    // turn among the requests.
    Build build{std::move(session), folder, settings, {}};
    // Shared because a std::function must be copyable and a future is not. The future is taken
    // before the Build, with its promise, moves into the queue.
    auto made = std::make_shared<std::future<Built>>(build.made.get_future());
    {
        std::lock_guard guard(m_lock);
        m_builds.push_back(std::move(build));
        ++m_unbuilt;
    }
    m_buildWake.notify_one();
    Enqueue([this, made, folder = std::move(folder), keep, done = std::move(done)](
                SnapshotStore* store, const StoreResult& opened) {
        StoreResult result = opened;
        int64_t id = 0;
        Built built;
        try {
            // Blocks the worker until the builder is done, so requests queued behind this save
            // wait too.
            built = made->get();
        } catch (const std::future_error&) {
            return;  // never made
        }
        if (store) {
            if (built.outOfMemory)
                result = {StoreStatus::Failed,
                          "There was not enough memory to save the snapshot of " + folder + "."};
            else if (built.tree.folders.empty())
                result = {StoreStatus::Failed, "The scan of " + folder + " left nothing to save."};
            else
                result = store->Save(built.tree, keep, id);
            if (Unusable(result)) m_told = true;
        }
        m_post([done, result, id] { done(result, id); });
    }, true);
}

void SnapshotHistory::List(std::function<void(const StoreResult&, std::vector<SnapshotInfo>)> done)
{
    Enqueue([this, done = std::move(done)](SnapshotStore* store, const StoreResult& opened) {
        StoreResult result = opened;
        std::vector<SnapshotInfo> all;
        if (store) {
            result = store->List(all);
            if (Unusable(result)) m_told = true;
        }
        m_post([done, result, all = std::move(all)]() mutable { done(result, std::move(all)); });
    });
}

void SnapshotHistory::Load(int64_t id, std::function<void(const StoreResult&, BaselineRef)> done)
{
    Enqueue([this, id, done = std::move(done)](SnapshotStore* store, const StoreResult& opened) {
        StoreResult result = opened;
        BaselineRef baseline;
        if (store) {
            SnapshotTree tree;
            result = store->Load(id, tree);
            if (result.Ok()) baseline = std::make_shared<const Baseline>(std::move(tree));
            if (Unusable(result)) m_told = true;
        }
        m_post([done, result, baseline] { done(result, baseline); });
    });
}

void SnapshotHistory::LoadNewestBefore(std::string folder, int64_t beforeMs,
                                       std::function<void(const StoreResult&, BaselineRef)> done,
                                       std::string host)
{
    Enqueue([this, folder = std::move(folder), beforeMs, done = std::move(done),
             host = std::move(host)](SnapshotStore* store, const StoreResult& opened) {
        StoreResult result = opened;
        BaselineRef baseline;
        if (store) {
            std::vector<SnapshotInfo> all;
            result = store->List(all);
            if (!host.empty()) all = SnapshotsOfHost(all, host);
            // An id of 0 stands for no match. A failed List also gives 0, which skips the Load and
            // keeps List's error in the result; with no match the result stays Ok and the baseline
            // null.
            const SnapshotInfo newest =
                result.Ok() ? NewestSnapshotBefore(all, folder, beforeMs) : SnapshotInfo{};
            SnapshotTree tree;
            if (newest.id != 0) result = store->Load(newest.id, tree);
            if (newest.id != 0 && result.Ok())
                baseline = std::make_shared<const Baseline>(std::move(tree));
            if (Unusable(result)) m_told = true;
        }
        m_post([done, result, baseline] { done(result, baseline); });
    });
}
