// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/SqliteSnapshotStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// "KSnp" in the header's application id field: how a snapshot file is told from other databases.
constexpr uint32_t kApplicationId = 0x4B536E70;
constexpr int kSchemaVersion = 1;

const char* const kSchema = R"sql(
CREATE TABLE snapshot (
  id INTEGER PRIMARY KEY,
  folder BLOB NOT NULL,
  time_ms INTEGER NOT NULL,
  host TEXT NOT NULL,
  accounting TEXT NOT NULL,
  cluster_size INTEGER NOT NULL,
  dot_folders INTEGER NOT NULL,
  links_once INTEGER NOT NULL,
  folders INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  allocated INTEGER NOT NULL,
  files INTEGER NOT NULL,
  newest INTEGER NOT NULL,
  first_row INTEGER NOT NULL
);
CREATE TABLE folder )sql";

// The folder table's columns, which a streamed save's staging table has too (so that its rows
// are copied as they stand).
const char* const kFolderTable = R"sql((
  id INTEGER PRIMARY KEY,
  snapshot INTEGER NOT NULL,
  parent INTEGER,
  name BLOB NOT NULL,
  bytes INTEGER NOT NULL,
  allocated INTEGER NOT NULL,
  files INTEGER NOT NULL,
  newest INTEGER NOT NULL,
  own_newest INTEGER
);
)sql";

const char* const kSchemaEnd =
    R"sql(CREATE TRIGGER snapshot_rows_go_with_it AFTER DELETE ON snapshot BEGIN
  DELETE FROM folder WHERE id BETWEEN old.first_row AND old.first_row + old.folders - 1;
END;
)sql";

// Owners came after the first files: a file gets this table with its first snapshot that has
// owners, and keeps the schema version, so that an older Kestova still reads (and prunes) it.
const char* const kOwnerSchema = R"sql(
CREATE TABLE IF NOT EXISTS snapshot_owner (
  snapshot INTEGER NOT NULL,
  uid INTEGER NOT NULL,
  gid INTEGER NOT NULL,
  files INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  allocated INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS snapshot_owner_by_snapshot ON snapshot_owner (snapshot);
CREATE TRIGGER IF NOT EXISTS snapshot_owners_go_with_it AFTER DELETE ON snapshot BEGIN
  DELETE FROM snapshot_owner WHERE snapshot = old.id;
END;
)sql";

StoreResult Result(StoreStatus status, std::string message)
{
    return StoreResult{status, std::move(message)};
}

StoreStatus StatusOf(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return StoreStatus::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return StoreStatus::Busy;
    case SQLITE_FULL: return StoreStatus::Full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return StoreStatus::Damaged;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return StoreStatus::Unavailable;
    default: return StoreStatus::Failed;
    }
}

std::string Describe(StoreStatus status, const std::string& path, const char* detail)
{
    const std::string file = "The snapshot file " + path;
    switch (status) {
    case StoreStatus::Busy: return file + " is in use by another program.";
    case StoreStatus::Full: return file + " cannot grow: the disk is full.";
    case StoreStatus::Damaged: return file + " is damaged (" + detail + ").";
    case StoreStatus::Unavailable: return file + " cannot be used (" + detail + ").";
    default: return file + ": " + detail + ".";
    }
}

// A failed save's result, saying so.
StoreResult NotSaved(StoreResult result)
{
    result.message += " The snapshot was not saved.";
    return result;
}

// The descriptors this code opened itself of a file that an SQLite connection of this process
// may have open. POSIX record locks belong to the process and all of them go when it closes any
// descriptor of the file: closing the header check's descriptor while another store of the same
// file is open would drop that store's locks, and another program could then take the
// write-ahead log away under it (its later saves lost to everyone else). So the descriptors of
// one file (device and inode) are closed together, after its last hold is gone, and a file held
// already is read through the descriptor it has; each store keeps its hold until its connection
// has closed. Holds may be made and dropped on any thread.
class FileHold {
public:
    FileHold() = default;
    FileHold(FileHold&& other) noexcept
        : m_key(other.m_key), m_held(std::exchange(other.m_held, false))
    {
    }
    FileHold& operator=(FileHold&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_key = other.m_key;
            m_held = std::exchange(other.m_held, false);
        }
        return *this;
    }
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    ~FileHold() { Release(); }

    bool Held() const { return m_held; }

    // When this process holds the regular file `path` names already (not a symbolic link):
    // holds it too and returns its descriptor. Otherwise -1.
    int Join(const std::string& path)
    {
        Release();
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
        std::lock_guard guard(Registry().lock);
        const auto file = Registry().files.find({st.st_dev, st.st_ino});
        if (file == Registry().files.end()) return -1;
        ++file->second.holds;
        m_key = file->first;
        m_held = true;
        return file->second.fds.front();
    }
    // Holds the file of `fd`, which it takes; one that cannot be told apart (fstat fails) is
    // closed at once.
    void Take(int fd)
    {
        Release();
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            close(fd);
            return;
        }
        m_key = {st.st_dev, st.st_ino};
        m_held = true;
        std::lock_guard guard(Registry().lock);
        HeldFile& file = Registry().files[m_key];
        ++file.holds;
        file.fds.push_back(fd);
    }

private:
    using Key = std::pair<dev_t, ino_t>;
    struct HeldFile {
        size_t holds = 0;
        std::vector<int> fds;  // more than one when stores of the file opened at once
    };
    struct Files {
        std::mutex lock;
        std::map<Key, HeldFile> files;
    };
    static Files& Registry()
    {
        static Files files;
        return files;
    }

    void Release()
    {
        if (!std::exchange(m_held, false)) return;
        std::lock_guard guard(Registry().lock);
        const auto file = Registry().files.find(m_key);
        if (--file->second.holds != 0) return;
        // Under the lock: a store that takes a hold of this file after opening its connection
        // waits until these are closed.
        for (const int fd : file->second.fds) close(fd);
        Registry().files.erase(file);
    }

    Key m_key{};
    bool m_held = false;
};

constexpr int kHoldFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// Reads the header of an existing file without letting SQLite near it. Ok for a snapshot file,
// NotFound for a missing or empty file, or why the file must not be used. A missing file is
// made empty here when it can be, so that `hold` has it before SQLite opens it; when it cannot,
// SQLite says why.
StoreResult CheckHeader(const std::string& path, FileHold& hold)
{
    const int held = hold.Join(path);
    int fd = held >= 0 ? held : open(path.c_str(), kHoldFlags);
    if (fd < 0 && errno == ENOENT) {
        // The permissions SQLite gives the files it makes.
        fd = open(path.c_str(), kHoldFlags | O_CREAT, 0644);
        if (fd < 0 && errno != ELOOP) return Result(StoreStatus::NotFound, {});
    }
    if (fd < 0) {
        if (errno == ENOENT) return Result(StoreStatus::NotFound, {});
        if (errno == ELOOP)
            return Result(StoreStatus::Foreign, Describe(StoreStatus::Failed, path,
                                                         "is a symbolic link; it is left alone"));
        return Result(StoreStatus::Unavailable,
                      Describe(StoreStatus::Unavailable, path, std::strerror(errno)));
    }
    struct stat st {};
    unsigned char header[100] = {};
    ssize_t got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = pread(fd, header, sizeof header, 0);
    if (held < 0) hold.Take(fd);
    if (got == 0 && st.st_size == 0) return Result(StoreStatus::NotFound, {});
    const std::string foreign =
        "The file " + path + " is not a Kestova snapshot file; it is left as it is";
    if (got != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "SQLite format 3", 16) != 0)
        return Result(StoreStatus::Foreign, foreign + ".");
    const uint32_t appId = (uint32_t{header[68]} << 24) | (uint32_t{header[69]} << 16) |
                           (uint32_t{header[70]} << 8) | header[71];
    if (appId != kApplicationId)
        return Result(StoreStatus::Foreign, foreign + " (an SQLite database of another program).");
    return Result(StoreStatus::Ok, {});
}

StoreResult MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) == 0) continue;
        int error = errno;
        struct stat st {};
        if (error == EEXIST) {
            if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            error = ENOTDIR;
        }
        return Result(StoreStatus::Unavailable, "The folder " + folder +
                                                    " for snapshots cannot be made (" +
                                                    std::strerror(error) + ").");
    }
    return Result(StoreStatus::Ok, {});
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int PrepareCode() const { return m_rc; }
    Statement& Bind(int i, int64_t v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Statement& BindNull(int i)
    {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    Statement& BindBlob(int i, const std::string& v)
    {
        // A zero-length blob is still a blob, not NULL.
        sqlite3_bind_blob(m_stmt, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()),
                          SQLITE_STATIC);
        return *this;
    }
    Statement& BindText(int i, const std::string& v)
    {
        sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return m_rc != SQLITE_OK ? m_rc : sqlite3_step(m_stmt); }
    void Reset() { sqlite3_reset(m_stmt); }
    int64_t Int(int i) const { return sqlite3_column_int64(m_stmt, i); }
    bool IsNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    std::string Bytes(int i) const
    {
        const void* data = sqlite3_column_blob(m_stmt, i);
        const int size = sqlite3_column_bytes(m_stmt, i);
        return data ? std::string(static_cast<const char*>(data), size) : std::string();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc;
};

FolderTotals TotalsFrom(const Statement& s, int first)
{
    FolderTotals t;
    t.bytes = CInt64::FromBits(static_cast<uint64_t>(s.Int(first)));
    t.allocated = CInt64::FromBits(static_cast<uint64_t>(s.Int(first + 1)));
    t.files = static_cast<uint32_t>(s.Int(first + 2));
    t.newest = FileTime::FromTicks(static_cast<uint64_t>(s.Int(first + 3)));
    return t;
}

// A folder row's columns id, parent, name, bytes, allocated, files, newest, own_newest, its ids
// counted from `first`.
SnapshotFolder FolderFrom(const Statement& rows, int64_t first)
{
    SnapshotFolder folder;
    folder.parent = rows.IsNull(1) ? kNoParent : static_cast<uint32_t>(rows.Int(1) - first);
    folder.name = rows.Bytes(2);
    folder.total = TotalsFrom(rows, 3);
    folder.ownNewest = rows.IsNull(7) ? folder.total.newest
                                      : FileTime::FromTicks(static_cast<uint64_t>(rows.Int(7)));
    return folder;
}

// A snapshot row's columns id, folder, time_ms, host, accounting, cluster_size, dot_folders,
// links_once, folders, bytes, allocated, files, newest.
SnapshotInfo InfoFrom(const Statement& s)
{
    SnapshotInfo info;
    info.id = s.Int(0);
    info.folder = s.Bytes(1);
    info.timeMs = s.Int(2);
    info.host = s.Bytes(3);
    info.accounting = s.Bytes(4) == "disk-usage" ? Accounting::DiskUsage : Accounting::Clusters;
    info.clusterSize = static_cast<uint32_t>(s.Int(5));
    info.dotFolders = s.Int(6) != 0;
    info.linksOnce = s.Int(7) != 0;
    info.folders = static_cast<uint64_t>(s.Int(8));
    info.total = TotalsFrom(s, 9);
    return info;
}

int64_t Ticks(FileTime t)
{
    return static_cast<int64_t>(t.Ticks());
}

constexpr size_t kFolderColumns = 9;
constexpr size_t kRowsPerInsert = 32;

// An INSERT of `rows` folder rows into `table`, their values bound by BindFolder.
std::string FolderInsert(const char* table, size_t rows)
{
    std::string sql = std::string("INSERT INTO ") + table +
                      " (id, snapshot, parent, name, bytes, allocated, files, newest, "
                      "own_newest) VALUES ";
    for (size_t i = 0; i < rows; ++i) sql += i ? ",(?,?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?,?)";
    return sql;
}

// The folder's row as the values after the first `at` of the statement.
void BindFolder(Statement& row, int at, const SnapshotFolder& f, int64_t rowId, int64_t snapshot,
                int64_t base)
{
    row.Bind(at + 1, rowId).Bind(at + 2, snapshot);
    if (f.parent == kNoParent)
        row.BindNull(at + 3);
    else
        row.Bind(at + 3, base + f.parent);
    row.BindBlob(at + 4, f.name).Bind(at + 5, f.total.bytes.Signed());
    row.Bind(at + 6, f.total.allocated.Signed()).Bind(at + 7, f.total.files);
    row.Bind(at + 8, Ticks(f.total.newest));
    // Most folders' newest time is one of their own: stored once, NULL in own_newest.
    if (f.ownNewest == f.total.newest)
        row.BindNull(at + 9);
    else
        row.Bind(at + 9, Ticks(f.ownNewest));
}

}  // namespace

struct SqliteSnapshotStore::Connection {
    FileHold hold;  // let go of after the connection has closed
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }

    // An error result from SQLite's last error on this connection.
    StoreResult Error(int rc, const std::string& path) const
    {
        const StoreStatus status = StatusOf(rc);
        const char* detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return Result(status == StoreStatus::Ok ? StoreStatus::Failed : status,
                      Describe(status, path, detail));
    }
    int Exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    void RollBackIfOpen() const
    {
        if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
    }
    // The value of a pragma that returns one number, or an error code in rc.
    int64_t Pragma(const char* sql, int& rc) const
    {
        Statement s(db, sql);
        rc = s.Step();
        const int64_t value = rc == SQLITE_ROW ? s.Int(0) : 0;
        if (rc == SQLITE_ROW) rc = SQLITE_OK;
        return value;
    }
};

namespace {

// Makes the schema in a file that SQLite found empty; leaves a file someone else filled alone.
StoreResult Initialise(SqliteSnapshotStore::Connection& c, const std::string& path);

}  // namespace

SqliteSnapshotStore::SqliteSnapshotStore(std::string path, std::unique_ptr<Connection> connection,
                                         const StoreOptions& options)
    : m_path(std::move(path)),
      m_db(std::move(connection)),
      m_deferCheckpoints(options.deferCheckpoints),
      m_busyWait(options.busyWait),
      m_streamHold(options.streamHold)
{
}

SqliteSnapshotStore::~SqliteSnapshotStore() = default;

StoreResult SqliteSnapshotStore::Open(const std::string& path,
                                      std::unique_ptr<SnapshotStore>& store,
                                      const StoreOptions& options)
{
    store.reset();
    if (StoreResult made = MakeFolders(path); !made.Ok()) return made;
    auto c = std::make_unique<Connection>();
    StoreResult header = CheckHeader(path, c->hold);
    const bool fresh = header.status == StoreStatus::NotFound;
    if (!header.Ok() && !fresh) return header;

    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (fresh ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) return c->Error(rc, path);
    if (!c->hold.Held()) {
        // SQLite made the file after all: held from now on.
        const int fd = open(path.c_str(), kHoldFlags);
        if (fd < 0)
            return Result(StoreStatus::Unavailable,
                          Describe(StoreStatus::Unavailable, path, std::strerror(errno)));
        c->hold.Take(fd);
    }
    // Until the file has passed its check, closing must not copy the write-ahead log into it:
    // the log may be another database's.
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(c->db, 0);
    sqlite3_busy_timeout(c->db, static_cast<int>(options.busyWait.count()));
    if (fresh)
        if (StoreResult made = Initialise(*c, path); !made.Ok()) return made;

    const int64_t appId = c->Pragma("PRAGMA application_id", rc);
    if (rc != SQLITE_OK) return c->Error(rc, path);
    const int64_t version = c->Pragma("PRAGMA user_version", rc);
    if (rc != SQLITE_OK) return c->Error(rc, path);
    // The file's own header said it is ours (CheckHeader): SQLite reading it otherwise means
    // that the write-ahead log beside it holds another database's first page.
    if (appId != kApplicationId && !fresh)
        return Result(StoreStatus::Damaged,
                      Describe(StoreStatus::Damaged, path,
                               ("its write-ahead log " + path +
                                "-wal is of another database; both are left as they are")
                                   .c_str()));
    if (appId != kApplicationId || version != kSchemaVersion) {
        const char* why = version > kSchemaVersion ? " (made by a newer version of Kestova)" : "";
        return Result(StoreStatus::Foreign, "The file " + path +
                                                " is not a snapshot file this program can use" +
                                                why + "; it is left as it is.");
    }
    {
        Statement check(c->db,
                        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                        "name IN ('snapshot', 'folder')");
        rc = check.Step();
        if (rc != SQLITE_ROW) return c->Error(rc, path);
        if (check.Int(0) != 2)
            return Result(StoreStatus::Damaged,
                          Describe(StoreStatus::Damaged, path, "its tables are missing"));
    }
    if (c->Exec("PRAGMA synchronous = FULL") != SQLITE_OK) return c->Error(SQLITE_ERROR, path);
    if (options.deferCheckpoints) c->Exec("PRAGMA wal_autocheckpoint = 0");
    if (options.maxPages) {
        const std::string limit = "PRAGMA max_page_count = " + std::to_string(options.maxPages);
        c->Exec(limit.c_str());
    }
    store.reset(new SqliteSnapshotStore(path, std::move(c), options));
    return Result(StoreStatus::Ok, {});
}

StoreResult SqliteSnapshotStore::ReadyToWrite()
{
    if (m_checked) return m_checkResult;
    // One error is enough: the check stops there instead of walking the rest of the file.
    Statement check(m_db->db, "PRAGMA quick_check(1)");
    int rc = check.Step();
    StoreResult result;
    if (rc != SQLITE_ROW) {
        result = m_db->Error(rc, m_path);
    } else if (std::string answer = check.Bytes(0); answer != "ok") {
        // The first problem, without the name of the schema it was found in.
        const std::string schema = "*** in database main ***\n";
        if (answer.starts_with(schema)) answer.erase(0, schema.size());
        if (const size_t end = answer.find('\n'); end != std::string::npos) answer.resize(end);
        result =
            Result(StoreStatus::Damaged, Describe(StoreStatus::Damaged, m_path, answer.c_str()));
    } else {
        // Already WAL for every file this program made; asked again in case a user changed it.
        Statement wal(m_db->db, "PRAGMA journal_mode = WAL");
        rc = wal.Step();
        if (rc != SQLITE_ROW) result = m_db->Error(rc, m_path);
    }
    // A file in use, or any other passing trouble, is checked again at the next write.
    m_checked = result.Ok() || result.status == StoreStatus::Damaged;
    m_checkResult = result;
    if (result.Ok() && !m_deferCheckpoints)
        sqlite3_db_config(m_db->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return result;
}

namespace {

StoreResult Initialise(SqliteSnapshotStore::Connection& c, const std::string& path)
{
    // The schema is written in rollback-journal mode, so the header that marks the file as ours
    // is in the file itself before any other program can look at it; WAL comes after.
    int rc = c.Exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return c.Error(rc, path);
    const int64_t appId = c.Pragma("PRAGMA application_id", rc);
    int64_t tables = 0;
    if (rc == SQLITE_OK) {
        Statement count(c.db, "SELECT count(*) FROM sqlite_schema");
        rc = count.Step();
        tables = rc == SQLITE_ROW ? count.Int(0) : 0;
        if (rc == SQLITE_ROW) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK && appId == 0 && tables == 0) {
        const std::string pragmas = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                    "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
        rc = c.Exec((std::string(kSchema) + kFolderTable + kSchemaEnd).c_str());
        if (rc == SQLITE_OK) rc = c.Exec(pragmas.c_str());
    }
    if (rc == SQLITE_OK) rc = c.Exec("COMMIT");
    if (rc != SQLITE_OK) {
        StoreResult error = c.Error(rc, path);
        c.RollBackIfOpen();
        return error;
    }
    Statement wal(c.db, "PRAGMA journal_mode = WAL");
    rc = wal.Step();
    return rc == SQLITE_ROW ? Result(StoreStatus::Ok, {}) : c.Error(rc, path);
}

}  // namespace

StoreResult SqliteSnapshotStore::List(std::vector<SnapshotInfo>& snapshots)
{
    snapshots.clear();
    Statement s(m_db->db,
                "SELECT id, folder, time_ms, host, accounting, cluster_size, dot_folders, "
                "links_once, folders, bytes, allocated, files, newest FROM snapshot "
                "ORDER BY time_ms DESC, id DESC");
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        snapshots.push_back(InfoFrom(s));
    }
    if (rc != SQLITE_DONE) return m_db->Error(rc, m_path);
    return Result(StoreStatus::Ok, {});
}

StoreResult SqliteSnapshotStore::Load(int64_t id, SnapshotTree& tree)
{
    tree = SnapshotTree{};
    // One read transaction, so that a save or a deletion by another program between the two
    // statements cannot mix two states of the file.
    int rc = m_db->Exec("BEGIN");
    if (rc != SQLITE_OK) return m_db->Error(rc, m_path);
    StoreResult result = LoadInTransaction(id, tree);
    m_db->Exec("COMMIT");
    if (!result.Ok()) tree = SnapshotTree{};
    return result;
}

StoreResult SqliteSnapshotStore::LoadInTransaction(int64_t id, SnapshotTree& tree)
{
    Statement head(m_db->db,
                   "SELECT id, folder, time_ms, host, accounting, cluster_size, dot_folders, "
                   "links_once, folders, bytes, allocated, files, newest, first_row "
                   "FROM snapshot WHERE id = ?");
    head.Bind(1, id);
    int rc = head.Step();
    if (rc == SQLITE_DONE)
        return Result(StoreStatus::NotFound,
                      "There is no snapshot " + std::to_string(id) + " in " + m_path + ".");
    if (rc != SQLITE_ROW) return m_db->Error(rc, m_path);
    tree.info = InfoFrom(head);
    const SnapshotInfo& info = tree.info;
    const int64_t first = head.Int(13);
    const std::string damaged = "the folders of snapshot " + std::to_string(id) + " do not fit";
    if (info.folders == 0 || info.folders > 0xFFFFFFF0ULL)
        return Result(StoreStatus::Damaged,
                      Describe(StoreStatus::Damaged, m_path, damaged.c_str()));

    Statement rows(m_db->db,
                   "SELECT id, parent, name, bytes, allocated, files, newest, own_newest "
                   "FROM folder WHERE id BETWEEN ? AND ? ORDER BY id");
    rows.Bind(1, first).Bind(2, first + static_cast<int64_t>(info.folders) - 1);
    tree.folders.reserve(info.folders);
    while ((rc = rows.Step()) == SQLITE_ROW) {
        const int64_t index = rows.Int(0) - first;
        const bool root = rows.IsNull(1);
        const int64_t parent = root ? -1 : rows.Int(1) - first;
        if (index != static_cast<int64_t>(tree.folders.size()) || root != (index == 0) ||
            (!root && (parent < 0 || parent >= index)))
            return Result(StoreStatus::Damaged,
                          Describe(StoreStatus::Damaged, m_path, damaged.c_str()));
        tree.folders.push_back(FolderFrom(rows, first));
    }
    if (rc != SQLITE_DONE) return m_db->Error(rc, m_path);
    if (tree.folders.size() != info.folders || tree.folders[0].name != info.folder)
        return Result(StoreStatus::Damaged,
                      Describe(StoreStatus::Damaged, m_path, damaged.c_str()));
    return LoadOwners(id, tree);
}

StoreResult SqliteSnapshotStore::LoadOwners(int64_t id, SnapshotTree& tree)
{
    Statement table(m_db->db,
                    "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                    "name = 'snapshot_owner'");
    int rc = table.Step();
    if (rc != SQLITE_ROW) return m_db->Error(rc, m_path);
    if (table.Int(0) == 0) return Result(StoreStatus::Ok, {});
    Statement rows(m_db->db,
                   "SELECT uid, gid, files, bytes, allocated FROM snapshot_owner "
                   "WHERE snapshot = ? ORDER BY rowid");
    rows.Bind(1, id);
    while ((rc = rows.Step()) == SQLITE_ROW) {
        auto number = [&](int column) { return static_cast<uint64_t>(rows.Int(column)); };
        tree.owners.push_back({static_cast<uint32_t>(number(0)), static_cast<uint32_t>(number(1)),
                               number(2), number(3), number(4)});
    }
    if (rc != SQLITE_DONE) return m_db->Error(rc, m_path);
    return Result(StoreStatus::Ok, {});
}

namespace {

// The save's own result when the rows do not make a whole tree.
StoreResult NotWhole()
{
    return Result(StoreStatus::Failed, "The snapshot to save is not a whole folder tree.");
}

// Where a streamed save keeps its rows until its end: a table of the connection's own temporary
// database.
const std::string kStagedTable = std::string("CREATE TEMP TABLE IF NOT EXISTS staged_folder ") +
                                 kFolderTable + "DELETE FROM temp.staged_folder;";

}  // namespace

// A save: the folder rows as they come, numbered by their index from the first free row id and
// naming the snapshot by the id it will have; then the snapshot's own row, the owners, the
// retention and the commit, all in one transaction. A batch save writes into the file's tables.
// So does a streamed one, as long as it may keep the file locked (streamHold); then, or from the
// start when another program holds the lock, it stages its rows in a table of the connection's
// temporary database and copies them at the end. The ids staged rows were numbered by are
// checked then: rows whose ids another save has taken since are numbered again as they are
// copied. Destroyed unfinished, it rolls back. The whole snapshot's pages stay in the cache
// while it runs, so that none is written out twice; the memory goes back when the save ends
// (staged rows stay in their table until the next streamed save or until the store closes:
// freeing them costs as long as writing them).
class SqliteSnapshotStore::Writer final : public SnapshotSave {
public:
    Writer(SqliteSnapshotStore& store, bool streamed)
        : m_store(store), m_c(*store.m_db), m_streamed(streamed)
    {
    }
    ~Writer() override { End(); }

    StoreResult Begin()
    {
        if (StoreResult ready = m_store.ReadyToWrite(); !ready.Ok()) return Fail(std::move(ready));
        m_c.Exec("PRAGMA cache_size = -65536");
        m_c.Exec("PRAGMA temp.cache_size = -65536");
        m_grown = true;
        m_began = std::chrono::steady_clock::now();
        // A streamed save never waits for the lock here: it stages its rows instead.
        if (m_streamed) sqlite3_busy_timeout(m_c.db, 0);
        const int rc = m_c.Exec("BEGIN IMMEDIATE");
        if (m_streamed) sqlite3_busy_timeout(m_c.db, static_cast<int>(m_store.m_busyWait.count()));
        if (rc == SQLITE_OK)
            m_open = true;
        else if (!m_streamed || StatusOf(rc) != StoreStatus::Busy)
            return Fail(Error(rc));
        if (StoreResult ids = FreeIds(m_base, m_id); !ids.Ok()) return Fail(std::move(ids));
        return m_open ? Prepare("main.folder") : Stage();
    }

    StoreResult Add(std::vector<PlacedFolder>& rows) override
    {
        // In the order of their ids: neighbours in the table are written together.
        std::vector<uint32_t> order(rows.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&rows](uint32_t a, uint32_t b) { return rows[a].index < rows[b].index; });
        Insert(rows.size(), [&](size_t k) {
            const PlacedFolder& row = rows[order[k]];
            return std::pair{row.index, &row.folder};
        });
        if (!m_result.Ok() || m_staged) return m_result;
        if (std::chrono::steady_clock::now() - m_began >= m_store.m_streamHold) return Stage();
        // What the rows changed goes to the write-ahead log now, uncommitted (a page that
        // changes again is written over there), so that the commit has little left to write;
        // the first write to a log that is new or was copied back into the file also writes
        // the log's header and syncs it, here instead of at the commit.
        const int rc = sqlite3_db_cacheflush(m_c.db);
        return rc == SQLITE_OK ? m_result : Fail(Error(rc));
    }

    // The rows rowAt(0 .. count-1) gives, each as its index and its folder (`placed`: taken
    // in already, being written again).
    template <class RowAt>
    StoreResult Insert(size_t count, RowAt rowAt, bool placed = false)
    {
        if (!m_result.Ok()) return m_result;
        for (size_t i = 0; i < count;) {
            const bool whole = count - i >= kRowsPerInsert;
            Statement& row = whole ? *m_chunk : *m_single;
            const size_t rows = whole ? kRowsPerInsert : 1;
            for (size_t k = 0; k < rows; ++k) {
                const auto [index, folder] = rowAt(i + k);
                if (!placed && !Place(index, *folder)) return Fail(NotWhole());
                BindFolder(row, static_cast<int>(k * kFolderColumns), *folder, m_base + index, m_id,
                           m_base);
            }
            const int rc = row.Step();
            row.Reset();
            if (rc != SQLITE_DONE) return Fail(Error(rc));
            i += rows;
        }
        return m_result;
    }

    StoreResult Finish(SnapshotInfo info, std::vector<SnapshotOwner> owners, unsigned keepPerFolder,
                       int64_t& id) override
    {
        id = 0;
        if (!m_result.Ok()) return m_result;
        if (m_count == 0 || m_count != m_highest + 1 || m_rootName != info.folder)
            return Fail(NotWhole());
        info.folders = m_count;
        info.total = m_rootTotal;
        if (m_staged)
            if (StoreResult copied = CopyStaged(); !copied.Ok()) return Fail(std::move(copied));
        if (StoreResult head = WriteHead(info); !head.Ok()) return Fail(std::move(head));
        if (StoreResult saved = SaveOwners(owners); !saved.Ok()) return Fail(std::move(saved));
        if (StoreResult kept = Retain(info, keepPerFolder); !kept.Ok())
            return Fail(std::move(kept));
        if (const int rc = m_c.Exec("COMMIT"); rc != SQLITE_OK) return Fail(Error(rc));
        m_open = false;
        End();
        id = m_id;
        return m_result;
    }

    // The caller asked to stop: nothing is stored.
    StoreResult Stop()
    {
        return Fail(Result(StoreStatus::Stopped, "The snapshot was not saved: stopped."));
    }

private:
    StoreResult Error(int rc) const { return m_c.Error(rc, m_store.m_path); }

    // Ends the save with `result`, which every later call returns.
    StoreResult Fail(StoreResult result)
    {
        if (result.status != StoreStatus::Stopped) result = NotSaved(std::move(result));
        m_result = std::move(result);
        End();
        return m_result;
    }

    // Rolls back what is still open and gives the memory back.
    void End()
    {
        if (std::exchange(m_open, false)) m_c.RollBackIfOpen();
        m_chunk.reset();
        m_single.reset();
        if (std::exchange(m_grown, false)) {
            m_c.Exec("PRAGMA cache_size = -2000");
            m_c.Exec("PRAGMA temp.cache_size = -2000");
            m_c.Exec("PRAGMA shrink_memory");
        }
    }

    StoreResult Prepare(const char* table)
    {
        m_chunk.emplace(m_c.db, FolderInsert(table, kRowsPerInsert).c_str());
        m_single.emplace(m_c.db, FolderInsert(table, 1).c_str());
        if (m_chunk->PrepareCode() != SQLITE_OK) return Fail(Error(m_chunk->PrepareCode()));
        if (m_single->PrepareCode() != SQLITE_OK) return Fail(Error(m_single->PrepareCode()));
        return m_result;
    }

    // From now on the rows go to the staging table (in a transaction of its own, on the
    // temporary database only), those written into the file so far again, and the file's lock
    // is let go of.
    StoreResult Stage()
    {
        m_chunk.reset();
        m_single.reset();
        std::vector<PlacedFolder> written;
        if (m_open)
            if (StoreResult read = ReadWritten(written); !read.Ok()) return Fail(std::move(read));
        int rc = std::exchange(m_open, false) ? m_c.Exec("ROLLBACK") : SQLITE_OK;
        if (rc == SQLITE_OK) rc = m_c.Exec(kStagedTable.c_str());
        if (rc == SQLITE_OK) rc = m_c.Exec("BEGIN");
        if (rc != SQLITE_OK) return Fail(Error(rc));
        m_open = true;
        m_staged = true;
        if (StoreResult prepared = Prepare("temp.staged_folder"); !prepared.Ok()) return prepared;
        return Insert(
            written.size(),
            [&written](size_t k) {
                return std::pair{written[k].index, &written[k].folder};
            },
            true);
    }

    // The rows this save has written into the file's table so far.
    StoreResult ReadWritten(std::vector<PlacedFolder>& rows) const
    {
        Statement read(m_c.db,
                       "SELECT id, parent, name, bytes, allocated, files, newest, own_newest "
                       "FROM main.folder WHERE id >= ?");
        read.Bind(1, m_base);
        int rc;
        while ((rc = read.Step()) == SQLITE_ROW)
            rows.push_back({static_cast<uint32_t>(read.Int(0) - m_base), FolderFrom(read, m_base)});
        return rc == SQLITE_DONE ? m_result : Error(rc);
    }

    // The first free folder row id and snapshot id.
    StoreResult FreeIds(int64_t& base, int64_t& id) const
    {
        int rc;
        base = m_c.Pragma("SELECT coalesce(max(id), 0) + 1 FROM main.folder", rc);
        if (rc == SQLITE_OK) id = m_c.Pragma("SELECT coalesce(max(id), 0) + 1 FROM snapshot", rc);
        return rc == SQLITE_OK ? m_result : Error(rc);
    }

    // The staged rows into the file's folder table, as they stand when the ids they were
    // numbered by are still free (SQLite then copies their records whole), else numbered again.
    StoreResult CopyStaged()
    {
        if (int rc = m_c.Exec("COMMIT"); rc != SQLITE_OK) return Error(rc);  // the staging's
        m_open = false;
        if (int rc = m_c.Exec("BEGIN IMMEDIATE"); rc != SQLITE_OK) return Error(rc);
        m_open = true;
        int64_t base = 0, id = 0;
        if (StoreResult ids = FreeIds(base, id); !ids.Ok()) return ids;
        int rc;
        if (base == m_base && id == m_id) {
            rc = m_c.Exec("INSERT INTO main.folder SELECT * FROM temp.staged_folder");
        } else {
            Statement copy(m_c.db,
                           "INSERT INTO main.folder SELECT id - ?1 + ?2, ?3, parent - ?1 + ?2, "
                           "name, bytes, allocated, files, newest, own_newest "
                           "FROM temp.staged_folder ORDER BY id");
            copy.Bind(1, m_base).Bind(2, base).Bind(3, id);
            rc = copy.Step();
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
            m_base = base;
            m_id = id;
        }
        return rc == SQLITE_OK ? m_result : Error(rc);
    }

    // False when the row cannot be part of a whole tree: an index met before, a parent not
    // before it, a name that is not a folder's.
    bool Place(uint32_t index, const SnapshotFolder& folder)
    {
        const bool root = index == 0;
        if (root != (folder.parent == kNoParent) || (!root && folder.parent >= index)) return false;
        if (root ? !folder.name.ends_with('/')
                 : folder.name.empty() || folder.name.find('/') != std::string::npos)
            return false;
        if (index >= m_placed.size())
            m_placed.resize(std::max<size_t>(size_t{index} + 1, m_placed.size() * 2));
        if (m_placed[index]) return false;
        m_placed[index] = true;
        ++m_count;
        m_highest = std::max(m_highest, index);
        if (root) {
            m_rootName = folder.name;
            m_rootTotal = folder.total;
        }
        return true;
    }

    StoreResult WriteHead(const SnapshotInfo& info)
    {
        Statement head(m_c.db,
                       "INSERT INTO snapshot (id, folder, time_ms, host, accounting, "
                       "cluster_size, dot_folders, links_once, folders, bytes, allocated, files, "
                       "newest, first_row) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const std::string accounting =
            info.accounting == Accounting::DiskUsage ? "disk-usage" : "clusters";
        const FolderTotals& total = info.total;
        head.Bind(1, m_id).BindBlob(2, info.folder).Bind(3, info.timeMs).BindText(4, info.host);
        head.BindText(5, accounting).Bind(6, info.clusterSize).Bind(7, info.dotFolders);
        head.Bind(8, info.linksOnce).Bind(9, static_cast<int64_t>(info.folders));
        head.Bind(10, total.bytes.Signed()).Bind(11, total.allocated.Signed());
        head.Bind(12, total.files).Bind(13, Ticks(total.newest)).Bind(14, m_base);
        const int rc = head.Step();
        return rc == SQLITE_DONE ? m_result : Error(rc);
    }

    StoreResult SaveOwners(const std::vector<SnapshotOwner>& owners)
    {
        if (owners.empty()) return m_result;
        int rc = m_c.Exec(kOwnerSchema);
        if (rc != SQLITE_OK) return Error(rc);
        Statement row(m_c.db,
                      "INSERT INTO snapshot_owner (snapshot, uid, gid, files, bytes, allocated) "
                      "VALUES (?, ?, ?, ?, ?, ?)");
        for (const SnapshotOwner& o : owners) {
            row.Bind(1, m_id).Bind(2, o.uid).Bind(3, o.gid).Bind(4, static_cast<int64_t>(o.files));
            row.Bind(5, static_cast<int64_t>(o.bytes)).Bind(6, static_cast<int64_t>(o.allocated));
            if ((rc = row.Step()) != SQLITE_DONE) return Error(rc);
            row.Reset();
        }
        return m_result;
    }

    // The oldest beyond the limit go; the trigger takes their folder rows with them.
    StoreResult Retain(const SnapshotInfo& info, unsigned keepPerFolder)
    {
        if (keepPerFolder == 0) return m_result;
        Statement old(m_c.db,
                      "DELETE FROM snapshot WHERE id IN (SELECT id FROM snapshot WHERE folder = ? "
                      "AND host = ? ORDER BY time_ms DESC, id DESC LIMIT -1 OFFSET ?)");
        old.BindBlob(1, info.folder).BindText(2, info.host).Bind(3, keepPerFolder);
        const int rc = old.Step();
        return rc == SQLITE_DONE ? m_result : Error(rc);
    }

    SqliteSnapshotStore& m_store;
    const Connection& m_c;
    const bool m_streamed;
    bool m_staged = false;  // the rows go to the staging table
    std::chrono::steady_clock::time_point m_began;
    std::optional<Statement> m_chunk;   // kRowsPerInsert folder rows
    std::optional<Statement> m_single;  // one folder row
    StoreResult m_result;
    bool m_open = false;   // the transaction is open
    bool m_grown = false;  // the cache is the save's
    int64_t m_id = 0;
    int64_t m_base = 0;  // the row id of index 0
    std::vector<bool> m_placed;
    size_t m_count = 0;
    uint32_t m_highest = 0;
    std::string m_rootName;
    FolderTotals m_rootTotal;
};

StoreResult SqliteSnapshotStore::Save(const SnapshotTree& tree, unsigned keepPerFolder, int64_t& id,
                                      const std::function<bool(size_t written)>& progress)
{
    id = 0;
    if (!ValidTree(tree)) return NotWhole();
    Writer writer(*this, false);
    if (StoreResult begun = writer.Begin(); !begun.Ok()) return begun;
    constexpr size_t kRound = 4096;  // rows between two calls of `progress`
    const size_t count = tree.folders.size();
    for (size_t at = 0; at < count; at += kRound) {
        const size_t rows = std::min(kRound, count - at);
        const StoreResult written = writer.Insert(rows, [&tree, at](size_t k) {
            return std::pair{static_cast<uint32_t>(at + k), &tree.folders[at + k]};
        });
        if (!written.Ok()) return written;
        if (progress && rows == kRound && !progress(at + rows)) return writer.Stop();
    }
    return writer.Finish(tree.info, tree.owners, keepPerFolder, id);
}

StoreResult SqliteSnapshotStore::BeginSave(std::unique_ptr<SnapshotSave>& save)
{
    auto writer = std::make_unique<Writer>(*this, true);
    StoreResult begun = writer->Begin();
    if (begun.Ok()) save = std::move(writer);
    return begun;
}

StoreResult SqliteSnapshotStore::Checkpoint()
{
    if (StoreResult ready = ReadyToWrite(); !ready.Ok()) return ready;
    Statement checkpoint(m_db->db, "PRAGMA wal_checkpoint(PASSIVE)");
    const int rc = checkpoint.Step();
    return rc == SQLITE_ROW ? Result(StoreStatus::Ok, {}) : m_db->Error(rc, m_path);
}
