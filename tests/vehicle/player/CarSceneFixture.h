#pragma once
// A small game scene for the tests of getting in and out, the game controller,
// the overlay and drowning: a walking player with its scan, a car camera and
// its holder, both overlays, the fuel gauge and a car with doors, horn and
// (optionally) a police siren. No gravity, so nothing moves unless pushed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/controller/GameController.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "interaction/devices/Horn.h"
#include "interaction/devices/Siren.h"
#include "interaction/hud/CarCanvas.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/character/FirstPersonCharacter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/net/NetClient.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/platform/physics/PhysicsFixture.h"
#include "ui/GUIGroup.h"
#include "ui/settings/GameSettings.h"
#include "ui/settings/SettingsToggle.h"
#include "vehicle/camera/CarCamera.h"
#include "vehicle/camera/CarCameraHolder.h"
#include "vehicle/fuel/Gasoline.h"
#include "vehicle/fuel/GasolineUI.h"
#include "vehicle/fuel/Odometer.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"
#include "vehicle/player/CarManager.h"
#include "vehicle/player/EnterExitCar.h"
#include "vehicle/player/FPSCanvas.h"
#include "vehicle/player/PlayerBehaviour.h"

using namespace drivetown;

namespace cluster_test {

constexpr int kCarLayer = 8;
constexpr int kPlayerLayer = 9;

struct CarOptions {
    std::string name = "Car";
    dt::Vec3 position{0.0f};
    bool horn = true;
    bool siren = false;
};

// One openable part under the car; its interaction takes 0.1 s.
inline CarPart* AddPart(dt::GameObject* car, const std::string& name, CarPartType type) {
    dt::GameObject* object = dt::GameObject::Create(name, car->transform());
    auto* interactive = object->AddComponent<InteractiveCarPart>();
    interactive->time = 0.1f;
    auto* part = object->AddComponent<CarPart>();
    part->type = type;
    return part;
}

// A car as the game's templates make one, reduced to what these tests read.
inline dt::GameObject* BuildCar(const CarOptions& options) {
    dt::GameObject* car = dt::GameObject::Create(options.name);
    car->SetLayer(kCarLayer);
    car->transform()->SetPosition(options.position);
    car->AddComponent<dt::Rigidbody>()->SetKinematic(true);  // stays where a test puts it
    car->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.8f, 1.4f, 4.2f));
    car->AddComponent<dt::VehicleController>();
    car->AddComponent<Gasoline>()->carId = options.name;
    car->AddComponent<Odometer>()->carId = options.name;
    AddPart(car, "DoorFL", CarPartType::DOOR_FL);
    AddPart(car, "DoorFR", CarPartType::DOOR_FR);
    AddPart(car, "DoorRL", CarPartType::DOOR_RL);
    AddPart(car, "Trunk", CarPartType::TRUNK);
    AddPart(car, "Hood", CarPartType::HOOD);
    car->AddComponent<CarBehaviour>();
    car->AddComponent<EnterExitCar>();
    if (options.horn) {
        dt::GameObject* horn = dt::GameObject::Create("Horn", car->transform());
        horn->AddComponent<dt::AudioSource>()->SetClip(std::make_shared<dt::AudioClip>("horn", 0.5f));
        horn->AddComponent<Horn>();
    }
    if (options.siren) {
        dt::GameObject* siren = dt::GameObject::Create("Siren", car->transform());
        siren->AddComponent<Siren>()->hornClip = std::make_shared<dt::AudioClip>("siren", 0.5f);
        siren->SetActive(false);
    }
    return car;
}

// The scene's fixed parts; the car comes from the test.
struct SceneParts {
    dt::GameObject* player = nullptr;
    PlayerBehaviour* scan = nullptr;
    CarCamera* carCamera = nullptr;
    CarCanvas* carCanvas = nullptr;
    FPSCanvas* fpsCanvas = nullptr;
    GasolineUI* gauge = nullptr;
    GameController* controller = nullptr;
};

inline SceneParts BuildSceneParts() {
    SceneParts parts;
    parts.player = dt::GameObject::Create("Player");
    parts.player->SetLayer(kPlayerLayer);
    parts.player->transform()->SetPosition(dt::Vec3(20.0f, 0.0f, 0.0f));
    parts.player->AddComponent<dt::FirstPersonCharacter>();
    parts.scan = parts.player->AddComponent<PlayerBehaviour>();
    parts.scan->carLayer = dt::LayerBit(kCarLayer);

    dt::GameObject* camera = dt::GameObject::Create("CarCamera");
    // Active when built, as in the game: it follows PlayerCar from its creation on.
    parts.carCamera = camera->AddComponent<CarCamera>();
    dt::GameObject::Create("CameraHolder")->AddComponent<CarCameraHolder>()->Camera = parts.carCamera;

    dt::GameObject* hud = dt::GameObject::Create("CarCanvas");
    parts.carCanvas = hud->AddComponent<CarCanvas>();
    parts.carCanvas->speedText = dt::GameObject::Create("Speed", hud->transform())->AddComponent<dt::Text>();
    parts.carCanvas->odometerText =
        dt::GameObject::Create("Odometer", hud->transform())->AddComponent<dt::Text>();
    parts.carCanvas->carExitButton =
        dt::GameObject::Create("Exit", hud->transform())->AddComponent<dt::Button>();
    parts.carCanvas->lightsToggle =
        dt::GameObject::Create("Lights", hud->transform())->AddComponent<dt::Toggle>();
    parts.carCanvas->leftToggle =
        dt::GameObject::Create("Left", hud->transform())->AddComponent<dt::Toggle>();
    parts.carCanvas->rightToggle =
        dt::GameObject::Create("Right", hud->transform())->AddComponent<dt::Toggle>();
    auto* doors = dt::GameObject::Create("Doors", hud->transform())->AddComponent<GUIGroup>();
    doors->fade = false;
    parts.carCanvas->openedDoorIndicator = doors;
    auto* siren = dt::GameObject::Create("SirenButton", hud->transform())->AddComponent<GUIGroup>();
    siren->fade = false;
    dt::GameObject::Create("SirenToggle", siren->transform())->AddComponent<dt::Toggle>();
    parts.carCanvas->sirenButton = siren;

    dt::GameObject* foot = dt::GameObject::Create("FPSCanvas");
    parts.fpsCanvas = foot->AddComponent<FPSCanvas>();
    parts.fpsCanvas->carEnterButton =
        dt::GameObject::Create("Enter", foot->transform())->AddComponent<dt::Button>();

    parts.gauge = dt::GameObject::Create("Gauge")->AddComponent<GasolineUI>();
    return parts;
}

// A fresh engine, bus, store, physics world and vehicle settings per test.
class CarSceneTest : public dt::test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        ResetAll();
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        ResetAll();
    }

    // Loads a scene of the fixed parts, the car of `options` made current, and
    // the game controller; `extra` adds more inside the same build.
    template <class Extra = void (*)(SceneParts&)>
    void LoadScene(
        const CarOptions& options, Extra extra = [](SceneParts&) {}) {
        engine.SetBuildList(
            {{"Test", [this, options, extra](dt::Scene&) {
                  parts = BuildSceneParts();
                  car = BuildCar(options);
                  parts.controller = dt::GameObject::Create("GameController")->AddComponent<GameController>();
                  PlayerCar::SetCar(car);
                  GameController::WireOverlay(*parts.carCanvas, parts.controller);
                  extra(parts);
              }}});
        engine.LoadScene(0);
        dt::PhysicsSystem::Install();
        dt::Physics::SetGravity(dt::Vec3(0.0f));
    }

    EnterExitCar* CarEnterExit() const { return car->GetComponent<EnterExitCar>(); }
    dt::VehicleController* Vehicle() const { return car->GetComponent<dt::VehicleController>(); }
    CarPart* Part(CarPartType type) const { return car->GetComponent<CarBehaviour>()->Get(type); }
    // Opens or closes a part as a touch does and waits for the interaction to end.
    void Operate(CarPartType type) {
        Part(type)->interactive->Interact();
        Frames(12);
    }

    // Stands the walking player at `to` and waits for a scan there.
    void PlacePlayer(const dt::Vec3& to) {
        parts.player->transform()->SetPosition(to);
        Frames(30);
    }

    SceneParts parts;
    dt::GameObject* car = nullptr;

private:
    static void ResetAll() {
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
        GameSettings::ResetForTests();
        dt::Prefs::Reset();
        dt::VehicleSettings::ResetForTests();
        dt::NetClient::Shared().ResetForTests();
        dt::AudioListener::SetVolume(1.0f);
    }
};

}  // namespace cluster_test
