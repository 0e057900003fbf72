// One frame's commit of 100 changed preferences through the store, against the
// same 100 upserts written straight to SQLite in one transaction (the floor any
// store on this file can reach). Goal: the store within 1.5 times the floor.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/SqlitePrefsStore.h"

namespace {

// Both benchmarks write this many values per iteration and report their items per second from it,
// so the two rates compare directly.
constexpr int kValues = 100;

// Owns a fresh temporary folder for one run, so that each run starts without a database. Whatever
// has files open in it must be closed before this object goes.
class BenchFolder {
public:
    BenchFolder() {
        // mkdtemp writes the final name over the X's, so it needs a writable string, and the path
        // is stored only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "dt-prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~BenchFolder() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A third each of integers, floats and short texts, as a frame of game state writes them.
struct FrameValues {
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    FrameValues() {
        for (int i = 0; i < kValues; ++i) {
            // The products differ, so the 100 keys do too: "-190", "-197919", "-1915838" and so
            // on. A repeated key would leave fewer rows to write.
            keys.push_back("-19" + std::to_string(i * 7919));
            texts.push_back("AAAAAD8AAIA/AAAAQA==" + std::to_string(i));
        }
    }
};

void StoreFrameCommit(benchmark::State& state) {
    BenchFolder folder;
    const FrameValues v;
    // Declared after the folder, so it is destroyed first and the folder is removed only once the
    // store is gone.
    dt::SqlitePrefsStore store(folder.Path());
    std::int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kValues; ++i) {
            const std::string& key = v.keys[static_cast<std::size_t>(i)];
            // The remainder fixes each key's type for good: 34 integers, 33 floats and 33 texts.
            // The values move on with the frame, so a key gets a new one each time; key 2 takes
            // text 3 in frame 1 and text 4 in frame 2.
            switch (i % 3) {
                case 0:
                    store.SetInt(key, frame + i);
                    break;
                case 1:
                    store.SetFloat(key, static_cast<float>(frame) * 0.5f);
                    break;
                default:
                    store.SetString(key, v.texts[static_cast<std::size_t>((i + frame) % kValues)]);
                    break;
            }
        }
        store.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(StoreFrameCommit)->Unit(benchmark::kMicrosecond);

void RawSqliteUpserts(benchmark::State& state) {
    BenchFolder folder;
    const FrameValues v;
    sqlite3* db = nullptr;
    sqlite3_open((folder.Path() / "prefs.db").c_str(), &db);
    // The settings and the table are made before the timed loop, so only the transactions count
    // towards the floor.
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
                 " int_value INTEGER, float_value REAL, text_value TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    // Prepared once and reused, which keeps parsing out of the timing. The first iteration inserts
    // the 100 rows; later ones find the keys there and take the update branch.
    sqlite3_prepare_v2(
        db,
        "INSERT INTO prefs(key, kind, int_value, float_value, text_value) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value,"
        " float_value = excluded.float_value, text_value = excluded.text_value",
        -1, &upsert, nullptr);
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    std::int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        // One transaction spans all 100 upserts; without it each would commit on its own and the
        // floor would be far higher.
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (int i = 0; i < kValues; ++i) {
            const std::string& key = v.keys[static_cast<std::size_t>(i)];
            // SQLITE_STATIC makes SQLite read the string in place, without a copy. That holds
            // because v stays unchanged and outlives the statements.
            sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert, 2, i % 3);
            // Bindings survive a reset, so all three value columns are cleared before one is set.
            // Otherwise the float row for i = 1 would still carry the integer bound for i = 0.
            sqlite3_bind_null(upsert, 3);
            sqlite3_bind_null(upsert, 4);
            sqlite3_bind_null(upsert, 5);
            switch (i % 3) {
                case 0:
                    sqlite3_bind_int(upsert, 3, frame + i);
                    break;
                case 1:
                    sqlite3_bind_double(upsert, 4, static_cast<float>(frame) * 0.5f);
                    break;
                default: {
                    const std::string& text = v.texts[static_cast<std::size_t>((i + frame) % kValues)];
                    sqlite3_bind_text(upsert, 5, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
                    break;
                }
            }
            sqlite3_step(upsert);
            sqlite3_reset(upsert);
        }
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    // The statements go before the connection, since sqlite3_close refuses to close while any
    // remain, and the connection closes before the folder is removed on return.
    sqlite3_finalize(upsert);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}
BENCHMARK(RawSqliteUpserts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
