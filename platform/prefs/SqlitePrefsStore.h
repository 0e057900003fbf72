#pragma once
// The preferences store of the game: the SQLite file "prefs.db" in the
// player's data folder, in WAL mode with synchronous=NORMAL.
//
// - The whole file is read into memory when the store opens; reads never touch
//   the disk.
// - Writes change the memory at once and are kept as pending changes; Commit()
//   saves them in one transaction (the engine calls it at the end of every frame
//   and the destructor calls it at exit). A process killed at any moment thus
//   loses at most the frame it was in, and the file stays readable.
// - A damaged file (not a database, a schema this store does not know, failing
//   the quick check) is moved aside to "prefs.db.corrupt-<UTC time>" together
//   with its -wal and -shm files, with one log line; the store then starts from
//   defaults in a fresh file.
// - A file that cannot be opened for another reason (no access, locked by
//   another process) is left alone; the store then keeps values in memory only
//   for this run, with one log line.
// - A commit that fails (disk full, I/O error, file locked) keeps the pending
//   changes, retries at the next commit and never throws; the first failure of a
//   run of failures is logged, and so is the recovery.
//
// Limits: main thread only; one store per file.
#include <cstddef>
#include <filesystem>
#include <vector>

#include "platform/prefs/TablePrefsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dt {

class SqlitePrefsStore final : public TablePrefsStore {
public:
    explicit SqlitePrefsStore(const std::filesystem::path& dataFolder);
    ~SqlitePrefsStore() override;
    SqlitePrefsStore(const SqlitePrefsStore&) = delete;
    SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;

    void SetInt(std::string_view key, std::int32_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void Commit() override;

    const std::filesystem::path& FilePath() const { return path_; }
    // False when no file could be opened: values then last for this run only.
    bool IsPersistent() const { return db_ != nullptr; }
    // Changes written since the last successful commit.
    std::size_t PendingCount() const { return pending_.size(); }

private:
    enum class OpenResult { Ok, Damaged, Failed };

    OpenResult Open(std::string& reason);
    OpenResult Prepare(std::string& reason);
    OpenResult Load(std::string& reason);
    void Close();
    void MoveAside(const std::string& reason);
    void MarkPending(detail::PrefsTable::Node& node);
    bool Step(sqlite3_stmt* statement);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    // Nodes of table_ with unsaved changes, in the order they were first changed.
    std::vector<detail::PrefsTable::Node*> pending_;
    bool failing_ = false;
};

}  // namespace dt
