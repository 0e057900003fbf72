#pragma once
// A fresh engine, store and clock for every test; frames are 1/64 s with one
// physics step each, so game time adds up exactly. The wall clock (GameTimer's
// Now) stands still unless a test moves it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/state/GameTimer.h"
#include "economy/PlayerMoney.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"

using namespace drivetown;

namespace economy_test {

// The stored keys, as stored files hold them: the hashed keys of
// "player_money", "daily_bonus" and "daily_bonus_stage".
constexpr const char* kMoneyKey = "929481820";
constexpr const char* kBonusTimeKey = "-676987505";
constexpr const char* kBonusStageKey = "1947983038";

class EconomyTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 64.0f;
    static constexpr std::int64_t kHour = GameTimer::kTicksPerHour;
    static constexpr std::int64_t kDay = 24 * kHour;

    void SetUp() override {
        ResetAll();
        // 2025-03-01 12:00 UTC.
        SetNow(GameTimer::ToTicks(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} +
                                  std::chrono::hours{12}));
    }
    void TearDown() override {
        ResetAll();
        dt::Clock::SetSource({});
    }

    static void Frames(int count = 1) { dt::Engine::Instance().RunFrames(count, kFrame); }
    // As many frames as make `seconds` of game time.
    static void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }

    // The wall clock, in GameTimer ticks.
    void SetNow(std::int64_t ticks) {
        now = ticks;
        dt::Clock::SetSource([this] {
            return std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<std::int64_t, std::ratio<1, GameTimer::kTicksPerSecond>>(
                        now - GameTimer::kUnixEpochTicks)));
        });
    }
    void Advance(std::int64_t ticks) { SetNow(now + ticks); }
    // A new run on an empty store, at the same time (the engine's reset restores the system clock).
    void Restart() {
        ResetAll();
        SetNow(now);
    }

    // A PlayerMoney on its own object, with a sound that can be heard playing,
    // recording what it announces.
    PlayerMoney* MakeMoney(std::int32_t defaultMoney = 0, bool enabled = true) {
        dt::GameObject* object = dt::GameObject::Create("Money");
        object->SetActive(false);
        sound = object->AddComponent<dt::AudioSource>();
        sound->playOnCreation = false;
        sound->SetClip(std::make_shared<dt::AudioClip>("coin", 0.5f));
        PlayerMoney* money = object->AddComponent<PlayerMoney>();
        money->defaultMoney = defaultMoney;
        money->onMoneyUpdate.AddListener(
            [this](std::string amount) { updates.push_back(std::move(amount)); });
        money->onMoneyChanged.AddListener([this](int change) { changes.push_back(change); });
        if (enabled) object->SetActive(true);
        return money;
    }
    static std::string StoredMoney() { return dt::Prefs::GetString(kMoneyKey); }

    std::int64_t now = 0;
    dt::AudioSource* sound = nullptr;
    std::vector<std::string> updates;
    std::vector<int> changes;

private:
    static void ResetAll() {
        dt::Engine::Instance().ResetForTests();
        dt::Time::SetFixedDeltaTime(kFrame);
        dt::Prefs::Reset();
        GameTimer::ResetForTests();
    }
};

}  // namespace economy_test
