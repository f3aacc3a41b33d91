/*
 * Keeps typed preferences in a map that answers every read, and copies each change to an SQLite
 * table when a database is open. Construction checks the file, moves a damaged one aside, opens it
 * for writing and loads its rows into the map. A null db_ is the shared sign of memory-only
 * operation: setters and deletions still change the map but skip the database. Failures are logged
 * and not returned to the caller of a setter.
 */
#include "platform/native/SqlitePreferenceStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/Log.h"

namespace vex {

namespace {
// These numbers are stored in the kind column, so changing one would make rows already saved load
// as another type or be skipped.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

// mkdir -p for the directory part of a file path.
void MakeParentDirs(const std::string& file) {
    // Starts at 1 to skip a leading slash: "/a/b/c.sqlite" makes "/a" and then "/a/b", parents
    // first. The result of mkdir is ignored because a directory that exists also reports an error;
    // a real failure shows when the database is opened.
    for (size_t i = 1; i < file.size(); ++i)
        if (file[i] == '/') {
            std::string dir = file.substr(0, i);
            ::mkdir(dir.c_str(), 0700);
        }
}
}  // namespace

std::string SqlitePreferenceStore::DefaultPath() {
    // A variable that is set but empty counts as unset, otherwise the path would start at the file
    // system root.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/vexolune/preferences.sqlite";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/vexolune/preferences.sqlite";
    // With neither variable the file is relative to the working directory of the process.
    return "vexolune-preferences.sqlite";
}

SqlitePreferenceStore::SqlitePreferenceStore(std::string path) : path_(std::move(path)) {
    // A damaged file is set aside whole before anything is read from it, so the game never
    // sees part of its values and later saves go to a sound file.
    if (CheckFile() == FileState::Damaged && !SetAside()) return;  // memory only, file untouched
    // Open also prepares the write statements, so after it succeeds db_ and all three statements
    // are set together. Load may still close them again if reading fails.
    if (Open()) {
        Load();
        return;
    }
    // Not writable (or not set up): still read what it holds, so the player's values show.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Load();
    }
    // The values loaded read-only stay in the map, but the connection goes, so Write cannot reach
    // statements that were never prepared. This also releases the handle SQLite may hand out when
    // an open fails.
    Close();
}

SqlitePreferenceStore::~SqlitePreferenceStore() { Close(); }

// Takes SQLite's message from the live connection, so callers must report before they call Close.
void SqlitePreferenceStore::Report(const std::string& what) {
    std::string msg = "Preferences file " + path_ + ": " + what;
    if (db_) msg += " (" + std::string(sqlite3_errmsg(db_)) + ")";
    LogError(msg);
}

SqlitePreferenceStore::FileState SqlitePreferenceStore::CheckFile() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return FileState::Sound;  // not there yet: made fresh
    // Read-only, so that the check itself never checkpoints or rewrites a file that may be kept.
    // Opening a WAL file read-only still makes its -wal and -shm files: those it made go again.
    const std::string wal = path_ + "-wal", shm = path_ + "-shm";
    // Noted before the open, because afterwards files made by this check could not be told from
    // those that were there already.
    const bool hadWal = ::stat(wal.c_str(), &st) == 0, hadShm = ::stat(shm.c_str(), &st) == 0;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    FileState state = FileState::Unknown;
    std::string problem;
    if (rc == SQLITE_OK) {
        // Waits up to two seconds for another connection's lock before giving up with a busy
        // error.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* q = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr);
        if (rc == SQLITE_OK) {
            bool ok = false;
            int rows = 0;
            // A sound database answers with the single row "ok"; otherwise the rows describe
            // problems, of which the first is kept for the log.
            while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(q, 0);
                std::string line = t ? reinterpret_cast<const char*>(t) : "";
                if (rows++ == 0) {
                    ok = line == "ok";
                    problem = line;
                }
            }
            // A loop that ended in an error, such as a busy database, proves nothing about the
            // contents. The state then stays Unknown and the constructor does not move the file.
            if (rc == SQLITE_DONE) state = ok && rows == 1 ? FileState::Sound : FileState::Damaged;
        }
        // Damage can also stop the check itself, as when the header is not that of a database, so
        // these codes count as well as the rows.
        if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) state = FileState::Damaged;
        // The message is copied before the statement is finalized and the connection closed, since
        // SQLite owns the text.
        if (problem.empty()) problem = sqlite3_errmsg(db);
        sqlite3_finalize(q);
    }
    if (state == FileState::Unknown)
        LogWarning("Preferences file " + path_ + ": could not be checked (" +
                   (db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc))) + ")");
    else if (state == FileState::Damaged)
        damage_ = problem;
    // Also needed when the open failed, as a handle may exist even then; closing null does
    // nothing.
    sqlite3_close(db);
    // Only an empty log is removed: one with content may hold commits that have not reached the
    // main file.
    if (!hadWal && ::stat(wal.c_str(), &st) == 0 && st.st_size == 0) ::unlink(wal.c_str());
    if (!hadShm) ::unlink(shm.c_str());
    return state;
}

bool SqlitePreferenceStore::SetAside() {
    // "<file>.damaged-<UTC time>", numbered if that is taken; its journal files go with it, so
    // the fresh file cannot pick up the old one's log.
    char stamp[32] = "unknown-time";
    // If the time cannot be converted, the name keeps the text "unknown-time" and the numbering
    // below still makes it unique.
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string aside = path_ + ".damaged-" + stamp;
    struct stat st {};
    // rename replaces an existing target, so both the name and its "-wal" companion must be free.
    // If the plain stamp is taken, the next tries end in "-2", "-3" and so on.
    for (int n = 2; ::stat(aside.c_str(), &st) == 0 || ::stat((aside + "-wal").c_str(), &st) == 0; ++n)
        aside = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
    // Reads errno, so it has to run directly after the failed call. Its false result makes the
    // constructor stop before anything is opened or created at the path.
    auto fail = [&](const std::string& what) {
        LogError("Preferences file " + path_ + " is damaged (" + damage_ + ") and " + what + ": " +
                 std::strerror(errno) + "; it is left as it is and preferences are kept in memory for this run");
        return false;
    };
    if (::rename(path_.c_str(), aside.c_str()) != 0) return fail("cannot be moved aside to " + aside);
    const std::string wal = path_ + "-wal", shm = path_ + "-shm";
    if (::stat(wal.c_str(), &st) == 0 && ::rename(wal.c_str(), (aside + "-wal").c_str()) != 0) {
        // The rename back can change errno, and the log should name the first failure.
        int err = errno;
        ::rename(aside.c_str(), path_.c_str());  // put it back whole rather than split it from its log
        errno = err;
        return fail("its log " + wal + " cannot be moved aside");
    }
    if (::stat(shm.c_str(), &st) == 0 && ::rename(shm.c_str(), (aside + "-shm").c_str()) != 0)
        ::unlink(shm.c_str());  // only an index of the log, rebuilt from it
    LogError("Preferences file " + path_ + " is damaged (" + damage_ + "); it is kept untouched as " + aside +
             " and a fresh file is started");
    // Set only once the move has succeeded, so a non-empty path means that the damaged file really
    // is there.
    setAside_ = aside;
    return true;
}

bool SqlitePreferenceStore::Open() {
    MakeParentDirs(path_);
    // NOMUTEX turns off SQLite's own locking of the connection, so this store must not be used
    // from two threads at the same time.
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Report("cannot be opened; preferences are kept in memory for this run");
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // The journal mode is asked for on its own, so the mode in force can be read back.
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const unsigned char* m = sqlite3_column_text(mode, 0);
        std::string inForce = m ? reinterpret_cast<const char*>(m) : "";
        if (inForce != "wal")
            LogWarning("Preferences file " + path_ + ": the journal mode is \"" + inForce +
                       "\", not \"wal\" as asked; every write is still committed on its own");
    }
    sqlite3_finalize(mode);
    // The value column has no declared type, so SQLite keeps integers, reals and text as they were
    // bound, and kind tells Load how to read them.
    const char* setup =
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS preferences ("
        " key TEXT PRIMARY KEY NOT NULL,"
        " kind INTEGER NOT NULL,"
        " value);";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Report("is not a usable preferences database; it is left untouched and preferences are kept in memory");
        Close();
        return false;
    }
    // Prepared once and reused for every change. The upsert replaces both kind and value, so a key
    // can change its type without leaving a second row. If one prepare fails, Close finalizes
    // those that succeeded.
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO preferences(key, kind, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM preferences WHERE key = ?1", -1, &remove_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM preferences", -1, &clear_, nullptr) != SQLITE_OK) {
        Report("statements cannot be prepared; preferences are kept in memory");
        Close();
        return false;
    }
    return true;
}

void SqlitePreferenceStore::Load() {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM preferences", -1, &q, nullptr) != SQLITE_OK) {
        Report("cannot be read; preferences are kept in memory");
        Close();
        return;
    }
    int rc;
    // rc keeps the reason the loop ended, which the check after it needs to tell the end of the
    // table from a read error.
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(q, 0);
        if (!k) continue;
        // Built from the byte count rather than up to the first zero byte, so a key with an
        // embedded zero is kept whole.
        std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(q, 0)));
        switch (sqlite3_column_int(q, 1)) {
            case kInt: values_[key] = sqlite3_column_int(q, 2); break;
            // Write widens the float to a double, which is exact, so narrowing it here gives back
            // the same finite value.
            case kFloat: values_[key] = static_cast<float>(sqlite3_column_double(q, 2)); break;
            case kString: {
                const unsigned char* t = sqlite3_column_text(q, 2);
                values_[key] =
                    t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(q, 2)))
                      : std::string();
                break;
            }
            default: break;  // a kind this build does not know: leave the row alone
        }
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) {
        // All or nothing: a part of the values would look like a half-finished first run.
        values_.clear();
        Report("could not be read completely; it is left untouched and preferences are kept in memory");
        Close();
    }
}

// Statements are finalized first, because sqlite3_close refuses a connection that still has some.
// Finalizing null is harmless and the pointers are cleared, so repeated calls are fine. The map is
// left alone, which lets reads go on after a failure.
void SqlitePreferenceStore::Close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    sqlite3_finalize(clear_);
    upsert_ = remove_ = clear_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void SqlitePreferenceStore::Write(std::string_view key, const Value& v) {
    // The map changes first, so later reads see the new value even if the database write fails.
    values_.insert_or_assign(std::string(key), v);
    if (!db_) return;
    // A statement that has been stepped must be reset before it accepts new bindings.
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    // A string_view need not end in a zero byte, so its length is passed; SQLITE_TRANSIENT makes
    // SQLite take its own copy.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (const int* i = std::get_if<int>(&v)) {
        sqlite3_bind_int(upsert_, 2, kInt);
        sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&v)) {
        sqlite3_bind_int(upsert_, 2, kFloat);
        sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
    } else {
        const std::string& s = std::get<std::string>(v);
        sqlite3_bind_int(upsert_, 2, kString);
        sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(upsert_) != SQLITE_DONE)
        Report("the value of \"" + std::string(key) + "\" could not be saved; it is kept in memory for this run");
    // Ends the statement now, also after a failed step, rather than leaving it active until the
    // next write.
    sqlite3_reset(upsert_);
}

int SqlitePreferenceStore::GetInt(std::string_view key, int d) {
    auto it = values_.find(key);
    if (it == values_.end()) return d;
    // There is no conversion between types: a key saved with SetFloat gives the default here, even
    // if its value was 3.0. The other getters follow the same rule.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : d;
}

float SqlitePreferenceStore::GetFloat(std::string_view key, float d) {
    auto it = values_.find(key);
    if (it == values_.end()) return d;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : d;
}

std::string SqlitePreferenceStore::GetString(std::string_view key, std::string_view d) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(d);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(d);
}

void SqlitePreferenceStore::SetInt(std::string_view key, int value) { Write(key, value); }
void SqlitePreferenceStore::SetFloat(std::string_view key, float value) { Write(key, value); }
// The explicit std::string selects the text alternative of Value and gives the map its own copy.
void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) { Write(key, std::string(value)); }

// True whatever the stored type, so a getter of another type can still return its default for this
// key.
bool SqlitePreferenceStore::HasKey(std::string_view key) { return values_.find(key) != values_.end(); }

void SqlitePreferenceStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    // The row is deleted even if the map had no such key, which also covers rows that Load skipped
    // for an unknown kind. Deleting a row that does not exist counts as success.
    if (!db_) return;
    sqlite3_reset(remove_);
    sqlite3_bind_text(remove_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(remove_) != SQLITE_DONE) Report("\"" + std::string(key) + "\" could not be deleted");
    sqlite3_reset(remove_);
}

void SqlitePreferenceStore::DeleteAll() {
    values_.clear();
    if (!db_) return;
    // Clears the whole table, including rows of unknown kinds that never reached the map.
    sqlite3_reset(clear_);
    if (sqlite3_step(clear_) != SQLITE_DONE) Report("could not be cleared");
    sqlite3_reset(clear_);
}

}  // namespace vex
