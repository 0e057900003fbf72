// The store contract, run on both stores, and the static access point.
#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/prefs/MemoryPrefsStore.h"
#include "platform/prefs/SqlitePrefsStore.h"
#include "tests/platform/prefs/TempFolder.h"

namespace {

struct MemoryFixture {
    dt::MemoryPrefsStore store;
};

struct SqliteFixture {
    // Members are built top down and destroyed in reverse, so the folder exists before the store
    // opens and the store closes before the folder is removed.
    TempFolder folder;
    dt::SqlitePrefsStore store{folder.Path()};
};

template <typename F>
class PrefsStoreContract : public testing::Test {
protected:
    // `store` is initialised from `fixture`, so `fixture` has to stay declared first.
    F fixture;
    dt::PrefsStore& store = fixture.store;
};

using Stores = testing::Types<MemoryFixture, SqliteFixture>;
TYPED_TEST_SUITE(PrefsStoreContract, Stores);

TYPED_TEST(PrefsStoreContract, MissingKeysGiveTheDefaults) {
    dt::PrefsStore& s = this->store;
    EXPECT_FALSE(s.HasKey("missing"));
    EXPECT_EQ(s.GetInt("missing"), 0);
    EXPECT_EQ(s.GetInt("missing", -7), -7);
    EXPECT_EQ(s.GetFloat("missing"), 0.0f);
    EXPECT_EQ(s.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(s.GetString("missing"), "");
    EXPECT_EQ(s.GetString("missing", "none"), "none");
}

TYPED_TEST(PrefsStoreContract, AKeyHoldsOneKindAtATime) {
    dt::PrefsStore& s = this->store;
    s.SetInt("k", 42);
    EXPECT_TRUE(s.HasKey("k"));
    EXPECT_EQ(s.GetInt("k", 1), 42);
    // A read of the wrong kind gives the caller's default: the int 42 comes back as 1.5, not as
    // 42.0.
    EXPECT_EQ(s.GetFloat("k", 1.5f), 1.5f);
    EXPECT_EQ(s.GetString("k", "d"), "d");

    s.SetString("k", "text");
    EXPECT_EQ(s.GetInt("k", 1), 1);
    EXPECT_EQ(s.GetString("k"), "text");

    s.SetFloat("k", -0.25f);
    EXPECT_EQ(s.GetString("k", "d"), "d");
    EXPECT_EQ(s.GetFloat("k"), -0.25f);
    EXPECT_EQ(s.GetInt("k", 9), 9);
}

TYPED_TEST(PrefsStoreContract, OverlongWritesAreRefusedAndChangeNothing) {
    dt::PrefsStore& s = this->store;
    s.SetString("k", "kept");
    // One byte over the limit, used both as a value and as a key, since the limit covers both.
    const std::string tooLong(dt::PrefsStore::kMaxBytes + 1, 'x');
    EXPECT_THROW(s.SetString("k", tooLong), dt::PrefsError);
    EXPECT_THROW(s.SetInt(tooLong, 1), dt::PrefsError);
    EXPECT_EQ(s.GetString("k"), "kept");
    EXPECT_FALSE(s.HasKey(tooLong));
    // A text of exactly kMaxBytes is accepted, so the limit is inclusive.
    s.SetString("k", std::string(dt::PrefsStore::kMaxBytes, 'y'));
    EXPECT_EQ(s.GetString("k").size(), dt::PrefsStore::kMaxBytes);
    EXPECT_NO_THROW(s.Commit());
}

class PrefsAccessPoint : public testing::Test {
protected:
    // The access point is static and outlives a test, so what one test leaves there would show up
    // in the next.
    void TearDown() override { dt::Prefs::Reset(); }
};

TEST_F(PrefsAccessPoint, ForwardsToTheInstalledStore) {
    dt::MemoryPrefsStore installed;
    // Goes to the built-in store, because nothing is installed yet. The last check finds it there
    // again, so installing another store hides the built-in values without dropping them.
    dt::Prefs::SetInt("before", 1);
    dt::Prefs::SetStore(&installed);
    EXPECT_FALSE(dt::Prefs::HasKey("before"));
    dt::Prefs::SetInt("i", 3);
    dt::Prefs::SetFloat("f", 0.5f);
    dt::Prefs::SetString("s", "x");
    EXPECT_EQ(&dt::Prefs::Store(), &installed);
    EXPECT_EQ(installed.GetInt("i"), 3);
    EXPECT_EQ(installed.GetFloat("f"), 0.5f);
    EXPECT_EQ(installed.GetString("s"), "x");

    dt::Prefs::SetStore(nullptr);
    EXPECT_EQ(dt::Prefs::GetInt("before"), 1);
}

TEST_F(PrefsAccessPoint, ResetEmptiesTheBuiltInStore) {
    dt::Prefs::SetString("s", "x");
    dt::Prefs::Reset();
    EXPECT_FALSE(dt::Prefs::HasKey("s"));
}

}  // namespace
