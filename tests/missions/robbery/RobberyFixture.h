/*
 * Rebuilds the process-wide state around a test and supplies the builders and time helpers that
 * mission tests are written with. SetUp clears the singletons, points the clock at `now`, and only
 * then creates the account, the mission-end listener and the popup; TearDown clears again and
 * drops the clock source. Frames and Seconds move the engine on, while calendar time changes only
 * when `now` is changed, so running timers and timed locks are driven separately. The builders
 * return plain pointers into the engine's scene, to be used only until the next Reset.
 */
#pragma once
// The robbery tests' scene: a fresh engine, physics, store and clock; the
// money; a popup whose message shows the id it was given; and cars with a
// trunk lid and cargo slots, one of them the player's.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/state/GameTimer.h"
#include "economy/PlayerMoney.h"
#include "interaction/devices/Trunk.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "interaction/touch/ButtonThumbs.h"
#include "missions/Mission.h"
#include "online/MatchmakerBehaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "ui/UIPopup.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"

namespace robbery_test {

using namespace drivetown;

// A power of two, so the step is exact in binary and 64 frames add up to one second without
// rounding drift.
inline constexpr float kFrame = 1.0f / 64.0f;

class RobberyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        now = GameTimer::ToTicks(std::chrono::sys_days{std::chrono::year{2026} / 6 / 1});
        // The lambda reads `now` through `this` at every query, so a test moves the calendar just
        // by adding ticks to `now`. The Unix epoch's own tick count is subtracted first, because
        // system_clock counts from 1970.
        dt::Clock::SetSource([this] {
            return std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<std::int64_t, std::ratio<1, GameTimer::kTicksPerSecond>>(
                        now - GameTimer::kUnixEpochTicks)));
        });
        account = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
        account->withSound = false;
        // Ends are logged in order as text, such as "atm_theft failed", so one comparison of
        // `ends` checks which missions ended, how, and how many times.
        GlobalEvents::onMissionEnd.Subscribe(GlobalEvents::GlobalDelegate<Mission*, bool>::Callable(
            &ends, [this](Mission* m, bool ok) { ends.push_back(m->missionID + (ok ? " ok" : " failed")); }));
        dt::GameObject* popupRoot = dt::GameObject::Create("Popup");
        // Held inactive until `message` is wired, so the popup already has its text object when it
        // comes alive.
        popupRoot->SetActive(false);
        auto* popup = popupRoot->AddComponent<UIPopup>();
        popup->message = dt::GameObject::Create("Message", popupRoot->transform())->AddComponent<dt::Text>();
        popupRoot->SetActive(true);
        popupMessage = popup->message.get();
    }
    void TearDown() override {
        Reset();
        // The clock source captured `this`, so it has to go before the fixture is destroyed; a
        // later query would otherwise read a dead object.
        dt::Clock::SetSource({});
    }
    // Being static, this cannot touch `now` or `ends`: SetUp sets `now` afresh, but `ends` keeps
    // its entries if a test resets halfway through.
    static void Reset() {
        dt::Engine::Instance().ResetForTests();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::Time::SetFixedDeltaTime(kFrame);
        dt::UiSystem::Instance().ResetForTests();
        dt::Prefs::Reset();
        GameTimer::ResetForTests();
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
        MatchmakerBehaviour::ResetForTests();
    }
    static void Frames(int n) { dt::Engine::Instance().RunFrames(n, kFrame); }
    // Rounds to the nearest whole frame: 0.3 s is 19.2 frames, 19.7 after adding 0.5, cut to 19.
    static void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }

    // A component T on a new inactive object, `setup` run before it is created.
    template <class T>
    static T* Make(const std::string& name, const std::function<void(T*)>& setup = {},
                   dt::Transform* parent = nullptr) {
        dt::GameObject* object = dt::GameObject::Create(name, parent);
        object->SetActive(false);
        T* component = object->AddComponent<T>();
        if (setup) setup(component);
        object->SetActive(true);
        return component;
    }

    struct Car {
        dt::GameObject* object;
        CarPart* trunkLid;
        TrunkController* trunk;
        std::vector<TrunkItem*> slots;
    };
    // A car with a trunk lid and `slots` cargo slots.
    static Car MakeCar(const std::string& name, int slots = 2) {
        Car car{};
        car.object = dt::GameObject::Create(name);
        dt::GameObject* lid = dt::GameObject::Create("Trunk lid", car.object->transform());
        auto* interactive = lid->AddComponent<InteractiveCarPart>();
        // Shorter than the 0.3 s that SetTrunkOpen waits; raise both together.
        interactive->time = 0.1f;
        interactive->rotateOnInteract = true;
        interactive->targetLocalRotation = dt::Vec3(-60.0f, 0.0f, 0.0f);
        car.trunkLid = lid->AddComponent<CarPart>();
        car.trunkLid->type = CarPartType::TRUNK;
        dt::GameObject* hold = dt::GameObject::Create("Trunk", car.object->transform());
        car.trunk = hold->AddComponent<TrunkController>();
        for (int i = 0; i < slots; ++i) {
            dt::GameObject* slot = dt::GameObject::Create("Slot " + std::to_string(i), hold->transform());
            // Slots sit 0.8 apart across the car: x is -0.4, then 0.4, then 1.2 for a third.
            slot->transform()->SetLocalPosition(dt::Vec3(-0.4f + 0.8f * static_cast<float>(i), 0.5f, -1.5f));
            car.slots.push_back(slot->AddComponent<TrunkItem>());
        }
        // Added last, when the lid, the trunk and its slots already hang below the car.
        car.object->AddComponent<CarBehaviour>();
        return car;
    }
    // Opens (or closes) the trunk through its lid and waits for it.
    static void SetTrunkOpen(Car& car, bool open) {
        // Interact toggles the lid, so calling it on a trunk already in the wanted state would do
        // the opposite.
        if (car.trunkLid->IsOpened() == open) return;
        car.trunkLid->interactive->Interact();
        Seconds(0.3);
    }
    static void Drive(Car& car) { PlayerCar::Set(car.object, true); }

    std::int64_t now = 0;
    PlayerMoney* account = nullptr;
    dt::Text* popupMessage = nullptr;
    std::vector<std::string> ends;
};

}  // namespace robbery_test
