/*
 * Checks the player settings that GameState keeps in the preferences, with an in-memory store in
 * place of the real one. Setters are checked by reading the store directly, and getters by filling
 * it directly, so a wrong key shared by both sides would not go unnoticed. The nickname is also
 * sanitized, both when set and when read.
 */
#include "core/state/GameState.h"

#include <gtest/gtest.h>

#include "platform/prefs/MemoryPrefsStore.h"

using namespace drivetown;

namespace {

class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override { dt::Prefs::SetStore(&store); }
    // Prefs holds a pointer to the fixture's store, so it is reset before that member is
    // destroyed.
    void TearDown() override { dt::Prefs::Reset(); }
    dt::MemoryPrefsStore store;
};

TEST_F(GameStateTest, DefaultsOfAnEmptyStore) {
    EXPECT_EQ(GameState::DefaultCar(), "");
    EXPECT_EQ(GameState::Nickname(), "Player");
    EXPECT_EQ(GameState::CharityBonus(), 0.0f);
    // A camera mode never set is nullopt, which callers can tell apart from a stored empty string.
    EXPECT_EQ(GameState::CameraMode(), std::nullopt);
}

// The keys are fixed by files already on players' devices.
TEST_F(GameStateTest, ValuesGoUnderTheirStoredKeys) {
    GameState::SetDefaultCar("sedan_2");
    GameState::SetNickname("Racer");
    GameState::SetCharityBonus(0.25f);
    GameState::SetCameraMode("FirstPerson");

    EXPECT_EQ(store.GetString("player_car"), "sedan_2");
    EXPECT_EQ(store.GetString("player_nickname"), "Racer");
    EXPECT_EQ(store.GetFloat("-2080627186"), 0.25f);
    EXPECT_EQ(store.GetString("1269701817"), "FirstPerson");
}

TEST_F(GameStateTest, ValuesWrittenByAnEarlierRunAreRead) {
    store.SetString("player_car", "pickup");
    store.SetString("player_nickname", "Old Name");
    store.SetFloat("-2080627186", 3.5f);
    store.SetString("1269701817", "Far");

    EXPECT_EQ(GameState::DefaultCar(), "pickup");
    EXPECT_EQ(GameState::Nickname(), "Old Name");
    EXPECT_EQ(GameState::CharityBonus(), 3.5f);
    EXPECT_EQ(GameState::CameraMode(), "Far");
}

TEST_F(GameStateTest, AnEmptyCameraModeIsStillAStoredValue) {
    GameState::SetCameraMode("");
    EXPECT_EQ(GameState::CameraMode(), std::optional<std::string>(""));
}

TEST_F(GameStateTest, TheNicknameIsKeptSanitized) {
    // The tags are dropped, the tab becomes a space and the ends are trimmed. A name of nothing
    // but tags ends up empty and becomes "Player".
    GameState::SetNickname("  <b>Ace</b>\tDriver  ");
    EXPECT_EQ(store.GetString("player_nickname"), "Ace Driver");
    GameState::SetNickname("<i></i>");
    EXPECT_EQ(store.GetString("player_nickname"), "Player");
}

TEST_F(GameStateTest, AnUncleanStoredNicknameIsRewrittenOnTheFirstRead) {
    store.SetString("player_nickname", "Old\u200b  <color=red>Name</color>");
    // The zero-width space and the tags vanish and the two spaces become one. Reading also writes
    // the result back, which the next line checks in the store.
    EXPECT_EQ(GameState::Nickname(), "Old Name");
    EXPECT_EQ(store.GetString("player_nickname"), "Old Name");
    store.SetString("player_nickname", "");
    EXPECT_EQ(GameState::Nickname(), "Player");
    EXPECT_EQ(store.GetString("player_nickname"), "Player");
}

}  // namespace
