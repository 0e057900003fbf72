/*
 * Runs the SQLite store on real files in a temporary folder and checks both its answers and what
 * ends up on disk. A typical test fills a store, closes it and opens a second one on the same
 * folder, and the destructor's commit carries over whatever was not yet saved. RawDb looks at or
 * changes the same file from outside, to see what has been committed, to plant odd rows or to hold
 * a lock. LogCapture has to exist before the store whose opening messages it should catch. The
 * damage table feeds one parameterized test, which expects each bad file to be moved aside intact
 * and replaced by an empty store.
 */
#include "platform/prefs/SqlitePrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "tests/platform/prefs/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A second connection to the file, as another program would open it.
class RawDb {
public:
    // sqlite3_open creates a missing file, which the damage writers rely on when they build
    // prefs.db from nothing.
    explicit RawDb(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // ASSERT_EQ needs a function that returns void. A failure leaves Exec, but the calling test
    // goes on.
    void Exec(const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // Gives the first column of the first row, or -1 when there is no row. A statement that does
    // not compile stays null and yields no row, so a missing table gives -1 while an empty one
    // counts 0.
    std::int64_t Count(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        std::int64_t n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

std::vector<std::string> CorruptCopies(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // `rfind` with position 0 matches at the start of the name and nowhere else.
        if (name.rfind("prefs.db.corrupt-", 0) == 0) names.push_back(name);
    }
    // A directory iterator gives no fixed order, and the caller relies on the first name.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes have left its
    // buffer when the function returns.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class SqlitePrefsStoreTest : public testing::Test {
protected:
    fs::path File() const { return folder.Path() / "prefs.db"; }
    TempFolder folder;
};

TEST_F(SqlitePrefsStoreTest, ValuesSurviveReopen) {
    // The explicit length 3 keeps the zero byte inside the text. Two-byte and four-byte UTF-8
    // characters and a long tail follow, so a store that stops at a zero or shortens long texts
    // would fail.
    const std::string text = std::string("a\0b", 3) + "  \xc3\xbc\xf0\x9f\x9a\x97" + std::string(10000, 'z');
    {
        dt::SqlitePrefsStore store(folder.Path());
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("min", std::numeric_limits<std::int32_t>::min());
        store.SetInt("max", std::numeric_limits<std::int32_t>::max());
        store.SetFloat("tenth", 0.1f);
        store.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        store.SetFloat("inf", -std::numeric_limits<float>::infinity());
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetString("text", text);
        store.SetString("empty", "");
        // This key is committed as text and then becomes an int, so the reopened store must find
        // the int and no trace of the text.
        store.SetString("kind", "was text");
        store.Commit();
        store.SetInt("kind", 5);  // left to the destructor's commit
    }
    dt::LogCapture log;
    dt::SqlitePrefsStore store(folder.Path());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(store.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.GetFloat("tenth"), 0.1f);
    EXPECT_EQ(store.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    // NaN compares unequal even to itself, hence isnan. The default of 1 would show up if the key
    // were missing.
    EXPECT_TRUE(std::isnan(store.GetFloat("nan", 1.0f)));
    EXPECT_EQ(store.GetString("text"), text);
    EXPECT_TRUE(store.HasKey("empty"));
    // The non-empty default tells a stored empty text from a missing key.
    EXPECT_EQ(store.GetString("empty", "default"), "");
    EXPECT_EQ(store.GetInt("kind"), 5);
    EXPECT_EQ(store.GetString("kind", "none"), "none");
}

TEST_F(SqlitePrefsStoreTest, WritesReachTheFileOnlyAtCommit) {
    dt::SqlitePrefsStore store(folder.Path());
    // Opened after the store has made its table, so the count of 0 below means a table without
    // rows.
    RawDb raw(File());
    store.SetInt("a", 1);
    store.SetInt("a", 2);
    store.SetString("b", "x");
    // Pending changes are counted by key: three writes to two keys make 2.
    EXPECT_EQ(store.PendingCount(), 2u);
    EXPECT_EQ(raw.Count("SELECT count(*) FROM prefs"), 0);
    store.Commit();
    EXPECT_EQ(store.PendingCount(), 0u);
    EXPECT_EQ(raw.Count("SELECT int_value FROM prefs WHERE key = 'a'"), 2);
    EXPECT_EQ(raw.Count("SELECT count(*) FROM prefs"), 2);
    // The version the store gives its own files. The damage table uses 2 as one it does not know.
    EXPECT_EQ(raw.Count("PRAGMA user_version"), 1);
}

TEST_F(SqlitePrefsStoreTest, KeysAndTextsWithSqlInThemRoundTrip) {
    // If the store pasted keys into its SQL, this one would close the statement and drop the
    // table.
    const std::string key = "x'); DROP TABLE prefs; --";
    const std::string value = "Robert\"); DELETE FROM prefs WHERE '1'='1'; --";
    {
        dt::SqlitePrefsStore store(folder.Path());
        store.SetString("other", "still here");
        store.SetString(key, value);
        store.SetInt("\"quoted\" 'key'", 7);
    }
    dt::SqlitePrefsStore store(folder.Path());
    EXPECT_EQ(store.GetString(key), value);
    EXPECT_EQ(store.GetInt("\"quoted\" 'key'"), 7);
    EXPECT_EQ(store.GetString("other"), "still here");
}

// Writers of damaged files, each given the path of prefs.db.
struct Damage {
    const char* name;
    std::function<void(const fs::path&)> write;
};

// Writes 500 texts of 100 characters, at least 50,000 bytes, so the file reaches well past the
// ranges that the damage writers cut or overwrite. The store is destroyed on return, which commits
// the entries before the caller touches the file.
void WriteRealFile(const fs::path& file) {
    dt::SqlitePrefsStore store(file.parent_path());
    for (int i = 0; i < 500; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'x'));
}

std::string RandomBytes(std::size_t n) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

const Damage kDamages[] = {
    {"garbage bytes",
     [](const fs::path& file) {
         WriteFile(file, RandomBytes(4096));
         // A bad write-ahead log lies beside the bad database, so the store has to get past both.
         WriteFile(file.string() + "-wal", RandomBytes(1000));
     }},
    {"truncated to half",
     [](const fs::path& file) {
         WriteRealFile(file);
         // The header survives the cut, so a look at the start of the file is not enough to notice
         // the damage.
         fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"truncated inside the header",
     [](const fs::path& file) {
         WriteRealFile(file);
         // SQLite's header takes 100 bytes, so this cuts it in two.
         fs::resize_file(file, 50);
     }},
    {"pages overwritten",
     [](const fs::path& file) {
         WriteRealFile(file);
         std::string bytes = ReadFile(file);
         const std::string noise = RandomBytes(8192);
         // Replaces bytes 12288 to 20479, which is two pages of 4096 bytes, and leaves the header
         // and the file's length as they were.
         bytes.replace(3 * 4096, noise.size(), noise);
         WriteFile(file, bytes);
     }},
    {"another program's database",
     [](const fs::path& file) { RawDb(file).Exec("CREATE TABLE scores(name TEXT, points INTEGER)"); }},
    {"table without its columns",
     [](const fs::path& file) {
         // The version is the expected 1, so the columns themselves have to be checked.
         RawDb(file).Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT); PRAGMA user_version = 1");
     }},
    {"unknown schema version",
     [](const fs::path& file) {
         WriteRealFile(file);
         // The data stays readable here and the version alone makes the store refuse the file.
         RawDb(file).Exec("PRAGMA user_version = 2");
     }},
};

class DamagedFile : public SqlitePrefsStoreTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsMovedAsideAndTheStoreStartsEmpty) {
    GetParam().write(File());
    // Taken before the store opens the file, to compare with the copy that is moved aside.
    const std::string damaged = ReadFile(File());
    {
        dt::LogCapture log;
        dt::SqlitePrefsStore store(folder.Path());
        // An assertion rather than an expectation, because the next lines index the first entry.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Error);
        EXPECT_NE(log.Lines()[0].text.find("is damaged"), std::string::npos) << log.Lines()[0].text;
        EXPECT_TRUE(store.IsPersistent());
        // WriteRealFile stores key0, so its absence shows that nothing is carried over from a
        // partly readable file.
        EXPECT_FALSE(store.HasKey("key0"));
        // Saved by the destructor into the new file. The second opening then shows that this file
        // is sound and is not moved aside again.
        store.SetString("fresh", "start");
    }
    // Sorted, the moved database comes before its -wal and -shm, if SQLite left those.
    const std::vector<std::string> copies = CorruptCopies(folder.Path());
    ASSERT_FALSE(copies.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print whole binary files.
    EXPECT_TRUE(ReadFile(folder / copies[0]) == damaged) << "the moved file differs from the damaged one";

    dt::LogCapture log;
    dt::SqlitePrefsStore reopened(folder.Path());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(reopened.GetString("fresh"), "start");
}

// Test names may hold letters, digits and underscores, so "another program's database" becomes
// "another_program_s_database". Names in the table have to stay distinct after this change.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFile, testing::ValuesIn(kDamages), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST_F(SqlitePrefsStoreTest, AnEmptyFileIsAFreshStore) {
    // SQLite takes a file of zero length as a new database, so it must not be treated as damage.
    WriteFile(File(), "");
    dt::LogCapture log;
    dt::SqlitePrefsStore store(folder.Path());
    EXPECT_TRUE(log.Lines().empty());
    store.SetInt("a", 1);
    store.Commit();
    EXPECT_TRUE(CorruptCopies(folder.Path()).empty());
    EXPECT_EQ(RawDb(File()).Count("SELECT int_value FROM prefs WHERE key = 'a'"), 1);
}

TEST_F(SqlitePrefsStoreTest, RowsOfAnUnknownShapeAreSkippedWithOneLine) {
    { dt::SqlitePrefsStore store(folder.Path()); }
    // Judging by the rows that load, kind 0 reads the first value column, 1 the second and 2 the
    // third. Four rows break this: an unknown kind 9, an int of 2^40 that does not fit 32 bits, a
    // text in the int column, and a text entry that is null.
    RawDb(File()).Exec(
        "INSERT INTO prefs VALUES('good', 0, 12, NULL, NULL), ('kind', 9, 1, NULL, NULL),"
        " ('wide', 0, 1099511627776, NULL, NULL), ('typed', 0, 'twelve', NULL, NULL),"
        " ('nulltext', 2, NULL, NULL, NULL), ('real', 1, NULL, 2.5, NULL)");
    dt::LogCapture log;
    dt::SqlitePrefsStore store(folder.Path());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].text, "Ignored 4 unreadable entries in preference file " + File().string());
    EXPECT_EQ(store.GetInt("good"), 12);
    EXPECT_EQ(store.GetFloat("real"), 2.5f);
    EXPECT_FALSE(store.HasKey("wide"));
    // Bad rows alone do not make the file count as damaged, so it stays in place.
    EXPECT_TRUE(CorruptCopies(folder.Path()).empty());
}

TEST_F(SqlitePrefsStoreTest, AFailedCommitKeepsTheChangesAndRetries) {
    // Held by pointer so that the test can close the store before it reopens the file.
    auto store = std::make_unique<dt::SqlitePrefsStore>(folder.Path());
    store->SetInt("a", 1);
    store->Commit();

    RawDb other(File());
    other.Exec("BEGIN IMMEDIATE");  // holds the write lock, as a stuck writer would
    store->SetInt("a", 2);
    store->SetString("b", "x");
    dt::LogCapture log;
    // Three failed commits give one log line: a failure that lasts is reported once, not every
    // frame.
    for (int frame = 0; frame < 3; ++frame) EXPECT_NO_THROW(store->Commit());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find("database is locked"), std::string::npos) << log.Lines()[0].text;
    EXPECT_EQ(store->PendingCount(), 2u);
    // Reads see the pending value, although the file still holds 1.
    EXPECT_EQ(store->GetInt("a"), 2);

    other.Exec("ROLLBACK");
    // Replaces the pending "x", so the retry writes the newest value of each key.
    store->SetString("b", "y");
    store->Commit();
    EXPECT_EQ(store->PendingCount(), 0u);
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Preferences saved to " + File().string() + " again"));

    store.reset();
    dt::SqlitePrefsStore reopened(folder.Path());
    EXPECT_EQ(reopened.GetInt("a"), 2);
    EXPECT_EQ(reopened.GetString("b"), "y");
}

TEST_F(SqlitePrefsStoreTest, AFolderThatCannotBeMadeKeepsValuesInMemory) {
    // A plain file stands where the parent folder should be, so making the folder fails whatever
    // rights the user has.
    WriteFile(folder / "plain-file", "not a folder");
    dt::LogCapture log;
    dt::SqlitePrefsStore store(folder / "plain-file" / "data");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Error);
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("a", 3);
    EXPECT_NO_THROW(store.Commit());
    EXPECT_EQ(store.GetInt("a"), 3);
}

}  // namespace
