// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/history/HistoryFixtures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

SnapshotTree MakeTree(const std::string& root, uint32_t count, int64_t timeMs)
{
    SnapshotTree tree;
    tree.info.folder = root;
    tree.info.timeMs = timeMs;
    tree.info.host = "testhost";
    tree.info.clusterSize = 4096;
    tree.folders.resize(count);
    // The root is written without a check, so count must be at least 1. Its name is the whole
    // path, while the folders below hold only their own part.
    tree.folders[0].name = root;
    for (uint32_t i = 1; i < count; ++i) {
        SnapshotFolder& f = tree.folders[i];
        // Folders 1 to 7 hang from the root, 8 to 15 from folder 1, and 35 from folder 4. A parent
        // has a lower index than its children, which the roll-up below needs.
        f.parent = i < 8 ? 0 : i / 8;
        f.name = "d" + std::to_string(i);
        if (i % 5 == 0) f.name += "\xff\xfe";
        if (i % 7 == 0) f.name += "\ttab\nline";
    }
    // Totals that add up: each folder's own share, rolled up from the last folder to the root.
    for (uint32_t i = count; i-- > 0;) {
        SnapshotFolder& f = tree.folders[i];
        f.total.bytes += CInt64::FromBits(uint64_t{i} * 1000 + 7);
        // Folder 5 has 5007 bytes of its own and 5000 / 4096 + 1 = 2 clusters, so 8192 bytes
        // allocated.
        f.total.allocated += CInt64::FromBits((uint64_t{i} * 1000 / 4096 + 1) * 4096);
        f.total.files += i % 3;
        f.ownNewest = FileTime::FromTicks(133000000000000000ULL + uint64_t{i} * 10000000ULL);
        FoldNewest(f.total.newest, f.ownNewest);
        if (i == 0) break;
        SnapshotFolder& p = tree.folders[f.parent];
        // Subfolders have higher indexes, so folder i already holds its whole subtree here and one
        // addition passes it up.
        p.total.bytes += f.total.bytes;
        p.total.allocated += f.total.allocated;
        p.total.files += f.total.files;
        FoldNewest(p.total.newest, f.total.newest);
    }
    tree.info.folders = count;
    tree.info.total = tree.folders[0].total;
    return tree;
}

bool HaveSqliteClient()
{
    return system("command -v sqlite3 >/dev/null 2>&1") == 0;
}

std::string RunSqlite(const std::string& file, const std::string& sql, int* status)
{
    char script[] = "/tmp/kestova-sql-XXXXXX";
    const int fd = mkstemp(script);
    if (fd < 0) return {};
    close(fd);
    // The SQL goes in through a file, so quotes and line feeds in it never meet the shell.
    std::ofstream(script, std::ios::binary) << sql;
    // Error messages join the output, so a failed statement shows in the returned text.
    const std::string command = "sqlite3 -batch '" + file + "' < " + script + " 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        const int rc = pclose(pipe);
        // A client ended by a signal gives -1. If it could not be started at all, status keeps its
        // old value.
        if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    unlink(script);
    return out;
}

bool SameTree(const SnapshotTree& a, const SnapshotTree& b, std::string& why)
{
    const SnapshotInfo &x = a.info, &y = b.info;
    // The id is not compared, so a tree made by hand can match its stored copy.
    if (x.folder != y.folder || x.timeMs != y.timeMs || x.host != y.host ||
        x.accounting != y.accounting || x.clusterSize != y.clusterSize ||
        x.dotFolders != y.dotFolders || x.linksOnce != y.linksOnce || x.folders != y.folders ||
        !(x.total == y.total)) {
        why = "info differs";
        return false;
    }
    if (a.folders.size() != b.folders.size()) {
        why = "folder count differs";
        return false;
    }
    for (size_t i = 0; i < a.folders.size(); ++i) {
        const SnapshotFolder &f = a.folders[i], &g = b.folders[i];
        if (f.parent != g.parent || f.name != g.name || !(f.total == g.total) ||
            !(f.ownNewest == g.ownNewest)) {
            why = "folder " + std::to_string(i) + " differs";
            return false;
        }
    }
    return true;
}

std::unique_ptr<SnapshotStore> OpenStoreOk(const std::string& location, const StoreOptions& options)
{
    std::unique_ptr<SnapshotStore> store;
    const StoreResult opened = SnapshotStore::Open(location, store, options);
    EXPECT_TRUE(opened.Ok()) << opened.message;
    return store;
}

int64_t SaveOk(SnapshotStore& store, const SnapshotTree& tree, unsigned keep)
{
    int64_t id = 0;
    const StoreResult saved = store.Save(tree, keep, id);
    EXPECT_TRUE(saved.Ok()) << saved.message;
    return id;
}

std::vector<SnapshotInfo> ListOk(SnapshotStore& store)
{
    std::vector<SnapshotInfo> all;
    const StoreResult listed = store.List(all);
    EXPECT_TRUE(listed.Ok()) << listed.message;
    return all;
}
