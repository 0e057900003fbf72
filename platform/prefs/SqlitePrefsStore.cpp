/*
 * Keeps preferences in memory and writes changes to an SQLite file. The constructor runs Open,
 * which checks the file, prepares the write statements and loads the rows into table_; a damaged
 * file goes through MoveAside, which tries Open once more. Setters change table_ and queue the
 * touched node in pending_, and Commit writes that queue as one transaction. A null db_ means
 * running in memory only. The queue points into table_, so the table may be cleared only while the
 * queue is empty, as it is during construction.
 */
#include "platform/prefs/SqlitePrefsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <system_error>

#include "platform/engine/Log.h"

namespace dt {
namespace {

// Open treats any other user_version as damage, so raising this number sends existing files aside
// unless a migration is added. The literal 1 in kCreateSchema must change with it.
constexpr int kSchemaVersion = 1;
enum Kind : int { kKindInt = 0, kKindFloat = 1, kKindText = 2 };

// The schema version goes into PRAGMA user_version together with the table, so
// a file is either fresh (version 0, no tables) or complete.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
    " int_value INTEGER, float_value REAL, text_value TEXT);"
    "PRAGMA user_version = 1;"
    "COMMIT;";
constexpr const char* kSelectAll = "SELECT key, kind, int_value, float_value, text_value FROM prefs";
// Every value column is overwritten on a conflict, so nothing stale remains when a key changes
// type: a text that becomes an int gets NULL in text_value.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, int_value, float_value, text_value) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value,"
    " float_value = excluded.float_value, text_value = excluded.text_value";

// Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267
// & 0xFF = 11, which is SQLITE_CORRUPT.
bool IsDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Gives 16 characters without colons, at a resolution of one second. Two calls can therefore
// return the same text, which is why MoveAside adds a counter.
std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Runs one statement of constant text and hands back the first column of its
// first row, if any.
int QueryText(sqlite3* db, const char* sql, std::string* firstColumn) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && firstColumn != nullptr) {
        // The text belongs to the statement, so it is copied before sqlite3_finalize frees it; a
        // NULL column becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        firstColumn->assign(text != nullptr ? text : "");
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

SqlitePrefsStore::SqlitePrefsStore(const std::filesystem::path& dataFolder) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(dataFolder, ec);
    if (ec) folder = dataFolder;
    // An absolute path never starts with "file:", so SQLite cannot take it for a URI.
    path_ = folder / "prefs.db";
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Error("Can't create the data folder " + folder.string() + ": " + ec.message() +
                   "; preferences will last for this run only");
        return;
    }

    std::string reason;
    switch (Open(reason)) {
        case OpenResult::Ok:
            return;
        case OpenResult::Damaged:
            MoveAside(reason);
            return;
        case OpenResult::Failed:
            // sqlite3_open_v2 can leave a handle behind even when it fails, and Open may stop with
            // statements already prepared. Close releases both and nulls db_, which selects
            // memory-only running.
            Close();
            Log::Error("Can't open preference file " + path_.string() + ": " + reason +
                       "; preferences will last for this run only");
            return;
    }
}

// Commit has to come first: after Close db_ is null, and Commit would drop the pending changes
// unsaved.
SqlitePrefsStore::~SqlitePrefsStore() {
    Commit();
    Close();
}

SqlitePrefsStore::OpenResult SqlitePrefsStore::Open(std::string& reason) {
    table_.Clear();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        return IsDamage(code) ? OpenResult::Damaged : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return fail(rc);

    // Nothing is written before the file has passed the checks, so a damaged
    // file is moved aside exactly as it was found. The first read fails for a
    // file that is not a database.
    std::string version, objects, check;
    if ((rc = QueryText(db_, "PRAGMA user_version", &version)) != SQLITE_OK) return fail(rc);
    if ((rc = QueryText(db_, "SELECT count(*) FROM sqlite_master", &objects)) != SQLITE_OK) return fail(rc);
    // A file with broken pages can still give SQLITE_OK here and describe the problem in the row,
    // so the text is compared with "ok" as well.
    if ((rc = QueryText(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc);
    if (check != "ok") {
        reason = "integrity check failed: " + check;
        return OpenResult::Damaged;
    }
    // Both parts are needed: version 0 with tables present is some other database, and it fails
    // the version test below instead of receiving the prefs table.
    const bool fresh = version == "0" && objects == "0";
    if (!fresh && version != std::to_string(kSchemaVersion)) {
        reason = "unknown schema version " + version;
        return OpenResult::Damaged;
    }
    // An existing table is checked before the journal mode changes, because that change may write
    // to the file. A fresh file has no table to prepare against until kCreateSchema has run.
    if (!fresh) {
        if (const OpenResult r = Prepare(reason); r != OpenResult::Ok) return r;
    }

    std::string mode;
    if ((rc = QueryText(db_, "PRAGMA journal_mode = WAL", &mode)) != SQLITE_OK) return fail(rc);
    if (mode != "wal") {
        reason = "the file cannot use write-ahead logging (journal mode " + mode + ")";
        return OpenResult::Failed;
    }
    if ((rc = QueryText(db_, "PRAGMA synchronous = NORMAL", nullptr)) != SQLITE_OK) return fail(rc);
    if (fresh) {
        if ((rc = sqlite3_exec(db_, kCreateSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
        if (const OpenResult r = Prepare(reason); r != OpenResult::Ok) return r;
    }
    return Load(reason);
}

// Preparing the statements also checks the table: its columns and its key.
SqlitePrefsStore::OpenResult SqlitePrefsStore::Prepare(std::string& reason) {
    for (auto [sql, statement] : {std::pair{"BEGIN IMMEDIATE", &begin_}, std::pair{"COMMIT", &commit_},
                                  std::pair{"ROLLBACK", &rollback_}, std::pair{kUpsert, &upsert_}}) {
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc == SQLITE_OK) continue;
        reason = sqlite3_errmsg(db_);
        // SQLITE_ERROR is the code for SQL that does not fit the schema, such as a missing column,
        // so it counts as damage. A locked file gives SQLITE_BUSY and ends as Failed.
        if ((rc & 0xFF) == SQLITE_ERROR) {
            reason = "unexpected table layout: " + reason;
            return OpenResult::Damaged;
        }
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    return OpenResult::Ok;
}

SqlitePrefsStore::OpenResult SqlitePrefsStore::Load(std::string& reason) {
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db_, kSelectAll, -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        reason = std::string("unexpected table layout: ") + sqlite3_errmsg(db_);
        return (rc & 0xFF) == SQLITE_ERROR || IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    std::size_t skipped = 0;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        // Rows another writer could have left in a shape this store never writes are skipped.
        if (sqlite3_column_type(select, 0) != SQLITE_TEXT ||
            sqlite3_column_type(select, 1) != SQLITE_INTEGER) {
            ++skipped;
            continue;
        }
        const std::string_view key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        const sqlite3_int64 kind = sqlite3_column_int64(select, 1);
        if (kind == kKindInt && sqlite3_column_type(select, 2) == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(select, 2);
            // SQLite integers have 64 bits: 3000000000 is valid in the file but above 2147483647,
            // so such a row falls through to the skip count.
            if (value >= std::numeric_limits<std::int32_t>::min() &&
                value <= std::numeric_limits<std::int32_t>::max()) {
                // Filling table_ directly, not through this class's SetInt, keeps loaded values
                // out of pending_.
                table_.SetInt(key, static_cast<std::int32_t>(value));
                continue;
            }
        } else if (kind == kKindFloat) {
            const int type = sqlite3_column_type(select, 3);
            // SQLite keeps no NaN: a NaN float is written as NULL.
            if (type == SQLITE_NULL) {
                table_.SetFloat(key, std::numeric_limits<float>::quiet_NaN());
                continue;
            }
            if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                table_.SetFloat(key, static_cast<float>(sqlite3_column_double(select, 3)));
                continue;
            }
        } else if (kind == kKindText && sqlite3_column_type(select, 4) == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 4));
            table_.SetString(
                key, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 4))));
            continue;
        }
        // Each accepted row has continued by now. A skipped key reads as the caller's default, and
        // its row stays in the file until the key is set and the upsert replaces it.
        ++skipped;
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        reason = sqlite3_errmsg(db_);
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    if (skipped > 0)
        Log::Warning("Ignored " + std::to_string(skipped) + " unreadable entries in preference file " +
                     path_.string());
    return OpenResult::Ok;
}

// Works after an Open that stopped at any point, since SQLite ignores null statements and a null
// connection.
void SqlitePrefsStore::Close() {
    for (sqlite3_stmt** statement : {&begin_, &commit_, &rollback_, &upsert_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqlitePrefsStore::MoveAside(const std::string& reason) {
    Close();
    // Load may have stored some rows before it met the damage. Open clears the table too, but it
    // is not reached when the rename fails.
    table_.Clear();
    namespace fs = std::filesystem;
    const std::string base = path_.string();
    std::string target = base + ".corrupt-" + UtcStamp();
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n)
        target = base + ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
    // The side files go before the main one: if the process dies in between, the damaged prefs.db
    // is still in place for the next start, and no old log lies beside a fresh database.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (fs::exists(base + suffix, ec)) fs::rename(base + suffix, target + suffix, ec);
    }
    fs::rename(path_, target, ec);
    if (ec) {
        Log::Error("Preference file " + base + " is damaged (" + reason + ") and can't be moved aside: " +
                   ec.message() + "; preferences will last for this run only");
        return;
    }
    Log::Error("Preference file " + base + " is damaged (" + reason + "); moved it to " + target +
               " and starting with defaults");

    std::string again;
    if (Open(again) != OpenResult::Ok) {
        Close();
        table_.Clear();
        Log::Error("Can't create preference file " + base + ": " + again +
                   "; preferences will last for this run only");
    }
}

void SqlitePrefsStore::SetInt(std::string_view key, std::int32_t value) {
    CheckSize(key);
    MarkPending(table_.SetInt(key, value));
}

void SqlitePrefsStore::SetFloat(std::string_view key, float value) {
    CheckSize(key);
    MarkPending(table_.SetFloat(key, value));
}

void SqlitePrefsStore::SetString(std::string_view key, std::string_view value) {
    CheckSize(key, value);
    MarkPending(table_.SetString(key, value));
}

// The flag keeps each node in the queue once: setting a key to 1, 2 and 3 in one frame gives a
// single upsert with 3, because Commit reads the value from the node.
void SqlitePrefsStore::MarkPending(detail::PrefsTable::Node& node) {
    if (node.second.pending) return;
    node.second.pending = true;
    pending_.push_back(&node);
}

bool SqlitePrefsStore::Step(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    // Reset after an error too, so the statement can run again at the next attempt. This does not
    // clear its bindings.
    sqlite3_reset(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SqlitePrefsStore::Commit() {
    if (pending_.empty()) return;
    if (db_ == nullptr) {
        for (detail::PrefsTable::Node* node : pending_) node->second.pending = false;
        pending_.clear();
        return;
    }

    // BEGIN IMMEDIATE takes the write lock at once, so a file locked by another process fails
    // here, before any row is sent.
    bool ok = Step(begin_);
    for (std::size_t i = 0; ok && i < pending_.size(); ++i) {
        const auto& [key, entry] = *pending_[i];
        // The nodes outlive the statement's step, so SQLite may read key and text in place.
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        // Bindings survive the reset in Step, so without these lines an int row after a text row
        // would carry the old text.
        sqlite3_bind_null(upsert_, 3);
        sqlite3_bind_null(upsert_, 4);
        sqlite3_bind_null(upsert_, 5);
        if (const auto* i32 = std::get_if<std::int32_t>(&entry.value)) {
            sqlite3_bind_int(upsert_, 2, kKindInt);
            sqlite3_bind_int(upsert_, 3, *i32);
        } else if (const auto* f = std::get_if<float>(&entry.value)) {
            sqlite3_bind_int(upsert_, 2, kKindFloat);
            // A NaN leaves parameter 4 NULL, which Load turns back into NaN. Other floats widen to
            // double exactly and return unchanged.
            if (!std::isnan(*f)) sqlite3_bind_double(upsert_, 4, *f);
        } else {
            const std::string& text = std::get<std::string>(entry.value);
            sqlite3_bind_int(upsert_, 2, kKindText);
            sqlite3_bind_text(upsert_, 5, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        ok = Step(upsert_);
    }
    if (ok) ok = Step(commit_);

    if (!ok) {
        // Taken before the rollback, whose own step would replace the message.
        const std::string error = sqlite3_errmsg(db_);
        // SQLite may already have rolled back by itself, for instance on a full disk, and a failed
        // BEGIN opened nothing; ROLLBACK without a transaction would be an error.
        if (sqlite3_get_autocommit(db_) == 0) Step(rollback_);
        if (!failing_) {
            failing_ = true;
            Log::Error("Could not save preferences to " + path_.string() + ": " + error +
                       "; keeping the changes and trying again next frame");
        }
        // pending_ and its flags stay as they are, so the next call writes the whole list again
        // from the first node.
        return;
    }
    for (detail::PrefsTable::Node* node : pending_) node->second.pending = false;
    pending_.clear();
    if (failing_) {
        failing_ = false;
        Log::Info("Preferences saved to " + path_.string() + " again");
    }
}

}  // namespace dt
