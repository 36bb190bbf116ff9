/*
 * Keeps a registry in one SQLite file under the machine root. Key rows form a tree through their
 * parent id, and each key or value name is stored twice: as spelled, and as an ASCII-lowered fold
 * that carries the uniqueness rules, so lookups ignore ASCII case only. Connection::Open checks
 * the store files, opens the store and turns on foreign keys, so deleting a key cascades to its
 * subkeys and values. For a writable store it runs Initialise once per path in each process,
 * creating the schema and seeding the five roots and Seed's keys. The free functions take an open
 * Connection and a key id from RootId or Resolve, and return Windows error codes.
 */
#include "platform/RegistryStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>

#include <mutex>
#include <set>

#include "platform/AtomicFile.h"
#include "platform/MachinePath.h"
#include "platform/MachineRoot.h"
#include "platform/TextCodec.h"
#include "platform/WinError.h"

namespace platform::regstore {
namespace {

// Initialise holds this lock for its whole run, so two connections of this process never set up
// one file at once. A path is added only after its setup commits, so a failed setup is tried again
// by the next writable Open.
std::mutex g_initLock;
std::set<std::string> g_initialised;  // guarded by g_initLock: store files set up by this process

// Read-only, permission and authorisation failures become access denied. Every other code becomes
// a registry I/O error, SQLITE_BUSY after the busy timeout and constraint failures included.
long MapError(int rc) {
  if (rc == SQLITE_READONLY || rc == SQLITE_PERM || rc == SQLITE_AUTH) return kErrorAccessDenied;
  return kErrorRegistryIo;
}

// A failed prepare or bind is kept in rc_: later Binds are skipped and Step returns that code
// without stepping. So a chain such as s.Bind(1, id).Bind(2, name).Step() reports the first
// failure.
class Stmt {
 public:
  Stmt(Connection& c, const char* sql) {
    rc_ = sqlite3_prepare_v2(c.handle(), sql, -1, &st_, nullptr);
  }
  // sqlite3_finalize accepts a null statement, so this also runs after a failed prepare.
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int i, std::int64_t v) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Stmt& Bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. PutValue needs this: it binds a
    // temporary AsciiLower(name) and steps in a later statement.
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return rc_ == SQLITE_OK ? sqlite3_step(st_) : rc_; }
  // SQLite converts a text column to an integer here, which GetValue relies on when it reads the
  // data column both ways.
  [[nodiscard]] std::int64_t Int(int col) const { return sqlite3_column_int64(st_, col); }
  [[nodiscard]] std::string Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, called
    // after sqlite3_column_text as SQLite requires, so embedded NUL bytes are kept.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
  }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Steps once; SQLITE_ROW counts as success as well as SQLITE_DONE.
long ExecDone(Stmt& s) {
  const int rc = s.Step();
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? kErrorSuccess : MapError(rc);
}

// sqlite3_exec runs each statement of the string in turn, which is how all of kSchema's statements
// go in one call.
long Exec(Connection& c, const char* sql) {
  const int rc = sqlite3_exec(c.handle(), sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? kErrorSuccess : MapError(rc);
}

// A unique index treats NULLs as distinct, so ifnull(parent, 0) is what keeps two roots (parent
// NULL) from sharing a fold, such as a second "hkey_users". vals has one row per folded name per
// key. Its data column has no declared type, so it keeps integers for DWORDs and text for the rest
// as bound.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(k TEXT PRIMARY KEY, v TEXT);"
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE, name TEXT NOT NULL, fold TEXT NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_child ON keys(ifnull(parent, 0), fold);"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data, PRIMARY KEY(key, fold));";

// Initialise gives entry i the id i + 1, and RootId maps a RegRoot to its value + 1, so this order
// has to follow RegRoot's.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// The store and its journals are plain files of the machine root or missing: a link, a FIFO or a
// file with another name (maybe a host file's) there is never opened by SQLite, which would
// write through it or wait on it.
bool PlainStoreFiles(const std::string& dbPath) {
  // These are the main file and the three side files SQLite may put beside it; a missing one is
  // skipped. lstat does not follow a link, so a link shows as no regular file. A link count above
  // one refuses a hard link to a file elsewhere.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    struct stat st {};
    if (::lstat((dbPath + suffix).c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return false;
  }
  return true;
}

}  // namespace

// An open transaction is rolled back first, so a failed Initialise, which returns without
// committing, leaves the file as it was.
Connection::~Connection() {
  if (db_ == nullptr) return;
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
}

long Connection::Open(const std::string& dbPath) {
  // An empty path (no machine root) and any irregular store file fail as I/O errors before SQLite
  // touches the path.
  if (dbPath.empty() || !PlainStoreFiles(dbPath)) return kErrorRegistryIo;
  MachineStateScope state;
  // The mode is chosen from the file, then lowered if SQLite opened it read-only anyway.
  // SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
  writable_ = !IsReadOnlyFile(dbPath);
  const int flags = (writable_ ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(dbPath.c_str(), &db_, flags, nullptr) != SQLITE_OK) return kErrorRegistryIo;
  if (sqlite3_db_readonly(db_, "main") == 1) writable_ = false;
  // Waits up to ten seconds on a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db_, 10000);
  // foreign_keys is a per-connection setting in SQLite, so each Open sets it. Without it, deleting
  // a key would leave its subkeys and values behind.
  if (Exec(*this, "PRAGMA foreign_keys=ON") != kErrorSuccess) return kErrorRegistryIo;
  return writable_ ? Initialise(dbPath) : kErrorSuccess;
}

long Connection::Initialise(const std::string& dbPath) {
  std::lock_guard<std::mutex> g(g_initLock);
  if (g_initialised.count(dbPath) != 0) return kErrorSuccess;
  // Outside a transaction; the mode stays with the file, so later connections inherit it.
  (void)Exec(*this, "PRAGMA journal_mode=WAL");
  // BEGIN IMMEDIATE takes the write lock at once. Two processes setting up one new file therefore
  // run one after the other, and the second finds the 'seeded' row and seeds nothing.
  long rc = Begin(true);
  if (rc == kErrorSuccess) rc = Exec(*this, kSchema);
  bool seeded = false;
  if (rc == kErrorSuccess) {
    Stmt q(*this, "SELECT 1 FROM meta WHERE k = 'seeded'");
    const int step = q.Step();
    seeded = step == SQLITE_ROW;
    if (step != SQLITE_ROW && step != SQLITE_DONE) rc = MapError(step);
  }
  if (rc == kErrorSuccess && !seeded) {
    // Roots get explicit ids 1 to 5 and no parent, so their rows exist before Seed adds keys
    // beneath them.
    for (std::int64_t i = 0; i < 5 && rc == kErrorSuccess; ++i) {
      Stmt ins(*this, "INSERT INTO keys(id, parent, name, fold) VALUES(?, NULL, ?, ?)");
      rc = ExecDone(ins.Bind(1, i + 1).Bind(2, kRootNames[i]).Bind(3, AsciiLower(kRootNames[i])));
    }
    if (rc == kErrorSuccess) rc = Seed(*this);
    // The marker is written in the same transaction as the roots and the seed, so a store has
    // either all three or none.
    if (rc == kErrorSuccess) rc = Exec(*this, "INSERT INTO meta(k, v) VALUES('seeded', '1')");
  }
  // On any failure Commit is skipped, and the transaction stays open until the destructor rolls it
  // back.
  if (rc == kErrorSuccess) rc = Commit();
  if (rc == kErrorSuccess) g_initialised.insert(dbPath);
  return rc;
}

// inTransaction_ follows only a successful BEGIN, so the destructor never issues a ROLLBACK
// without one.
long Connection::Begin(bool write) {
  const long rc = Exec(*this, write ? "BEGIN IMMEDIATE" : "BEGIN");
  inTransaction_ = rc == kErrorSuccess;
  return rc;
}

// A failed COMMIT leaves inTransaction_ set, so the destructor still rolls back.
long Connection::Commit() {
  const long rc = Exec(*this, "COMMIT");
  if (rc == kErrorSuccess) inTransaction_ = false;
  return rc;
}

std::string CurrentStorePath() {
  const std::string root = MachineRoot();
  return root.empty() ? std::string() : root + "/registry.db";
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A RegRoot of value n is the key with id n + 1, so value 0 is HKEY_CLASSES_ROOT.
std::int64_t RootId(RegRoot root) { return static_cast<std::int64_t>(root) + 1; }

long KeyExists(Connection& c, std::int64_t id) {
  Stmt s(c, "SELECT 1 FROM keys WHERE id = ?");
  const int rc = s.Bind(1, id).Step();
  if (rc == SQLITE_ROW) return kErrorSuccess;
  // No row means the id is gone, for example removed with its parent by the cascade.
  return rc == SQLITE_DONE ? kErrorKeyDeleted : MapError(rc);
}

// Walks one part at a time from `from`, matching each by its fold. With `create`, a missing part
// is inserted with the caller's spelling and the walk goes on from the new row's id; without it,
// the first missing part gives kErrorFileNotFound. `out` is set only on success.
long Resolve(Connection& c, std::int64_t from, const std::vector<std::string>& parts, bool create,
             std::int64_t& out) {
  std::int64_t id = from;
  for (const std::string& part : parts) {
    Stmt s(c, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    const int rc = s.Bind(1, id).Bind(2, AsciiLower(part)).Step();
    if (rc == SQLITE_ROW) {
      id = s.Int(0);
      continue;
    }
    if (rc != SQLITE_DONE) return MapError(rc);
    if (!create) return kErrorFileNotFound;
    Stmt ins(c, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
    if (const long e = ExecDone(ins.Bind(1, id).Bind(2, part).Bind(3, AsciiLower(part))); e != kErrorSuccess)
      return e;
    id = sqlite3_last_insert_rowid(c.handle());
  }
  out = id;
  return kErrorSuccess;
}

// `text` and `number` are both filled from the data column, SQLite converting as needed, so the
// caller picks one by `type`. A missing value leaves both as they were.
long GetValue(Connection& c, std::int64_t key, std::string_view name, int& type, std::string& text,
              std::int64_t& number) {
  Stmt s(c, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
  const int rc = s.Bind(1, key).Bind(2, AsciiLower(name)).Step();
  if (rc == SQLITE_DONE) return kErrorFileNotFound;
  if (rc != SQLITE_ROW) return MapError(rc);
  type = static_cast<int>(s.Int(0));
  text = s.Text(1);
  number = s.Int(1);
  return kErrorSuccess;
}

long PutValue(Connection& c, std::int64_t key, std::string_view name, int type, std::string_view text,
              std::int64_t number) {
  // An existing value keeps the spelling of its name, as on Windows.
  Stmt s(c, type == kTypeDword
                ? "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                  " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"
                : "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, CAST(? AS TEXT))"
                  " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  s.Bind(1, key).Bind(2, name).Bind(3, AsciiLower(name)).Bind(4, static_cast<std::int64_t>(type));
  // A DWORD is bound as an integer; any other type's data is bound as text and cast to TEXT in the
  // statement.
  if (type == kTypeDword) {
    s.Bind(5, number);
  } else {
    s.Bind(5, text);
  }
  return ExecDone(s);
}

long RemoveValue(Connection& c, std::int64_t key, std::string_view name) {
  Stmt s(c, "DELETE FROM vals WHERE key = ? AND fold = ?");
  const long rc = ExecDone(s.Bind(1, key).Bind(2, AsciiLower(name)));
  if (rc != kErrorSuccess) return rc;
  // sqlite3_changes counts the rows of the last DELETE, so removing a name that is not there gives
  // kErrorFileNotFound.
  return sqlite3_changes(c.handle()) > 0 ? kErrorSuccess : kErrorFileNotFound;
}

long RemoveKey(Connection& c, std::int64_t key) {
  Stmt s(c, "DELETE FROM keys WHERE id = ?");
  // The cascades remove every subkey and value beneath the key. An id with no row still succeeds.
  return ExecDone(s.Bind(1, key));
}

long ListValues(Connection& c, std::int64_t key, std::vector<std::string>& out) {
  // ON CONFLICT DO UPDATE keeps the row, so a rewritten value keeps its place in this rowid order.
  // `out` is cleared first and may hold a partial list after an error.
  Stmt s(c, "SELECT name FROM vals WHERE key = ? ORDER BY rowid");
  s.Bind(1, key);
  out.clear();
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) out.push_back(s.Text(0));
  return rc == SQLITE_DONE ? kErrorSuccess : MapError(rc);
}

long ListSubKeys(Connection& c, std::int64_t key, std::vector<std::string>& out) {
  // Ordered by fold, so subkeys come in ASCII case-insensitive order.
  Stmt s(c, "SELECT name FROM keys WHERE parent = ? ORDER BY fold");
  s.Bind(1, key);
  out.clear();
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) out.push_back(s.Text(0));
  return rc == SQLITE_DONE ? kErrorSuccess : MapError(rc);
}

}  // namespace platform::regstore
