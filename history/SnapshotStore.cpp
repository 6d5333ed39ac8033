// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/SnapshotStore.h"

#include <cstdlib>
#include <ctime>

#include "history/PostgresSnapshotStore.h"
#include "history/SqliteSnapshotStore.h"

// Picks a history's location and the store that serves it, and supplies what needs no database: a
// buffered save, filters over snapshot lists, and time helpers. Open and NameOf both rely on the
// URI prefix test, so a location is treated alike in each. The buffered save gathers rows in
// memory and reaches the store only in Finish, through Save. The list filters work on what List
// returned and compare folders as plain text.
std::string SnapshotStore::DefaultPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/') {
        base = data;
    } else {
        // With HOME unset or empty too, the path falls under /tmp, so it is absolute in every
        // case.
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Kestova/snapshots.sqlite";
}

bool SnapshotStore::IsServerLocation(const std::string& location)
{
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string SnapshotStore::NameOf(const std::string& location)
{
    if (!IsServerLocation(location)) return "the snapshot file";
    const std::string host = ServerHostOf(location);
    return "the shared history on " + (host.empty() ? std::string("this machine") : host);
}

StoreResult SnapshotStore::Open(const std::string& location, std::unique_ptr<SnapshotStore>& store,
                                const StoreOptions& options)
{
    if (IsServerLocation(location)) return PostgresSnapshotStore::Open(location, store, options);
    return SqliteSnapshotStore::Open(location, store, options);
}

namespace {

// The streamed save of a store without one of its own: the rows are kept in a tree, which
// Finish hands to Save.
class BufferedSave final : public SnapshotSave {
public:
    explicit BufferedSave(SnapshotStore& store) : m_store(store) {}

    StoreResult Add(std::vector<PlacedFolder>& rows) override
    {
        if (m_failed) return NotWhole();
        for (PlacedFolder& row : rows) {
            // Rows may come in any order, so the tree grows to the highest index seen and leaves
            // gaps: index 5 coming first makes six slots with a count of 1.
            if (row.index >= m_tree.folders.size()) {
                m_tree.folders.resize(size_t{row.index} + 1);
                m_placed.resize(m_tree.folders.size());
            }
            // A repeated index must fail: counted twice, it could hide a gap from the count check
            // in Finish.
            if (m_placed[row.index]) {
                m_failed = true;
                return NotWhole();
            }
            m_placed[row.index] = true;
            m_tree.folders[row.index] = std::move(row.folder);
            ++m_count;
        }
        return StoreResult{};
    }

    StoreResult Finish(SnapshotInfo info, std::vector<SnapshotOwner> owners, unsigned keepPerFolder,
                       int64_t& id) override
    {
        id = 0;
        // As no index is counted twice, a count equal to the size means that every slot was
        // filled. The name is compared here because info is moved away below.
        if (m_failed || m_count != m_tree.folders.size() || m_tree.folders.empty() ||
            m_tree.folders[0].name != info.folder)
            return NotWhole();
        // The caller's folder count and totals are overwritten, so the snapshot's own row agrees
        // with its folder rows.
        info.folders = m_count;
        info.total = m_tree.folders[0].total;
        m_tree.info = std::move(info);
        m_tree.owners = std::move(owners);
        return m_store.Save(m_tree, keepPerFolder, id);
    }

private:
    static StoreResult NotWhole()
    {
        return {StoreStatus::Failed, "The snapshot to save is not a whole folder tree."};
    }

    SnapshotStore& m_store;
    SnapshotTree m_tree;
    std::vector<bool> m_placed;
    size_t m_count = 0;
    bool m_failed = false;
};

}  // namespace

StoreResult SnapshotStore::BeginSave(std::unique_ptr<SnapshotSave>& save)
{
    save = std::make_unique<BufferedSave>(*this);
    return StoreResult{};
}

std::vector<SnapshotInfo> SnapshotsWithin(const std::vector<SnapshotInfo>& all,
                                          const std::string& folder)
{
    std::vector<SnapshotInfo> within;
    // Prefix tests match whole folders because keys end with "/": "/a/" covers "/a/b/" but not
    // "/ab/".
    for (const SnapshotInfo& info : all)
        if (info.folder.starts_with(folder)) within.push_back(info);
    return within;
}

std::vector<SnapshotInfo> SnapshotsHolding(const std::vector<SnapshotInfo>& all,
                                           const std::string& path)
{
    std::vector<SnapshotInfo> holding;
    for (const SnapshotInfo& info : all)
        if (path.starts_with(info.folder)) holding.push_back(info);
    return holding;
}

std::vector<SnapshotInfo> SnapshotsOfHost(const std::vector<SnapshotInfo>& all,
                                          const std::string& host)
{
    std::vector<SnapshotInfo> of;
    for (const SnapshotInfo& info : all)
        if (info.host == host) of.push_back(info);
    return of;
}

SnapshotInfo NewestSnapshotBefore(const std::vector<SnapshotInfo>& all, const std::string& folder,
                                  int64_t beforeMs)
{
    SnapshotInfo best;
    for (const SnapshotInfo& info : all) {
        // The limit is exclusive, so passing a snapshot's own time finds the one before it and not
        // itself.
        if (info.folder != folder || info.timeMs >= beforeMs) continue;
        // An id of 0 marks that nothing was found yet. Equal times go to the higher id, so the
        // answer doesn't depend on the list's order.
        if (best.id == 0 || info.timeMs > best.timeMs ||
            (info.timeMs == best.timeMs && info.id > best.id))
            best = info;
    }
    return best;
}

int64_t CurrentTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Widened before multiplying, so that the product is computed in 64 bits even where time_t is
    // narrower.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string FormatSnapshotTime(int64_t timeMs)
{
    // Division truncates toward zero, so times before 1970 are shifted to round down: -1 ms gives
    // second -1, shown as 1969-12-31T23:59:59Z, and -1000 ms gives -1 as well.
    const time_t t = static_cast<time_t>(timeMs >= 0 ? timeMs / 1000 : (timeMs - 999) / 1000);
    tm utc{};
    // gmtime_r fails when the year doesn't fit its field; the text is then empty.
    if (!gmtime_r(&t, &utc)) return {};
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
