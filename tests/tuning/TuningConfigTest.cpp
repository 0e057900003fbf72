/*
 * Checks when a tuning option counts as unlocked, using an in-memory store in place of the real
 * preferences. A free option ignores the store; a locked one needs the integer 1 under its own id.
 */
#include "tuning/TuningConfig.h"

#include <gtest/gtest.h>

#include "platform/prefs/MemoryPrefsStore.h"

using namespace drivetown;

namespace {

class TuningConfigTest : public ::testing::Test {
protected:
    void SetUp() override { dt::Prefs::SetStore(&store); }
    // The global preferences point at a member of this fixture, so they must let go of it before
    // the fixture is destroyed.
    void TearDown() override { dt::Prefs::Reset(); }
    dt::MemoryPrefsStore store;
};

TEST_F(TuningConfigTest, AFreeOptionIsUnlockedWhateverIsStored) {
    ColorConfig option;
    option.ID = "wheel_color_red";
    for (int stored : {0, 1, 7}) {
        store.SetInt(option.ID, stored);
        EXPECT_TRUE(option.Unlocked()) << stored;
    }
}

TEST_F(TuningConfigTest, ALockedOptionIsUnlockedByTheStoredOneUnderItsId) {
    EngineConfig option;
    option.ID = "engine_tier_2";
    for (LockType lock : {LockType::MONEY, LockType::AD}) {
        option.lockType = lock;
        // On the second round this replaces the integer 0 left by the first, so both lock types
        // start from a string.
        store.SetString(option.ID, "1");  // another kind reads as the default
        EXPECT_FALSE(option.Unlocked());
        store.SetInt(option.ID, 2);
        EXPECT_FALSE(option.Unlocked());
        option.SetUnlocked(true);
        EXPECT_EQ(store.GetInt("engine_tier_2"), 1);  // the id itself, not hashed
        EXPECT_TRUE(option.Unlocked());
        option.SetUnlocked(false);
        // The default of -1 shows that locking writes a 0 and does not just remove the key.
        EXPECT_EQ(store.GetInt("engine_tier_2", -1), 0);
        EXPECT_FALSE(option.Unlocked());
    }
}

}  // namespace
