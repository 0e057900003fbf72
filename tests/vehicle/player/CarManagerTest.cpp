// Choosing and spawning the player's car from the catalogue.
#include "vehicle/player/CarManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CarSceneFixture.h"
#include "core/state/GameState.h"
#include "localization/BuiltInResources.h"
#include "platform/engine/LogCapture.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"
#include "vehicle/catalogue/CarTemplates.h"

using namespace drivetown;

namespace {

// Loads a small game scene against a catalogue file and checks which car ends up current. SetUp
// points the built-in resources at a new temporary folder and registers a template for each game
// model. A test then writes its catalogue and any stored preference before it loads the scene,
// because the car is chosen during the load. The outcome is read through the game controller's
// current car and the state held on it.
constexpr const char* kCatalogue = R"({"cars": [
    {"id": "first", "gameModel": "TestCarA", "steeringWheelSprite": "wheel_a"},
    {"id": "second", "gameModel": "TestCarB", "steeringWheelSprite": "wheel_b"}]})";

// The factory runs later, at scene load, so it keeps its own copy of the name. The names
// registered in SetUp match the gameModel values in kCatalogue.
void RegisterCar(const std::string& templateName) {
    CarTemplates::Register({templateName, [templateName](dt::Transform* parent) {
                                dt::GameObject* car = cluster_test::BuildCar({.name = templateName});
                                // Without a parent the car stays at the scene root, where BuildCar
                                // made it.
                                if (parent) car->transform()->SetParent(parent, false);
                                return car;
                            }});
}

class CarManagerTest : public cluster_test::CarSceneTest {
protected:
    void SetUp() override {
        CarSceneTest::SetUp();
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and root_
        // can be taken from it only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "dt-carmanager-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        BuiltInResources::SetFolder(root_);
        RegisterCar("TestCarA");
        RegisterCar("TestCarB");
    }
    void TearDown() override {
        CarSceneTest::TearDown();
        BuiltInResources::SetFolder({});
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
        // With an error code, a failed removal is reported there instead of thrown, so leftover
        // files do not fail a test.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void WriteCatalogue(const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before the scene reads it.
        std::ofstream(root_ / "cars.json", std::ios::binary) << text;
    }

    // A game scene as the city has it: the settings-free parts, a spawn
    // point, the car manager and the game controller.
    void LoadGameScene(bool withSettings = false) {
        engine.SetBuildList(
            {{"Game", [this, withSettings](dt::Scene&) {
                  // The settings panel comes first, so that it is registered
                  // before the car manager and the controller read it.
                  // Its only switch is the gearbox, stored under "transmission".
                  if (withSettings) {
                      auto* settings = dt::GameObject::Create("Settings")->AddComponent<GameSettings>();
                      dt::GameObject* manual = dt::GameObject::Create("Manual", settings->transform());
                      manual->AddComponent<dt::Toggle>();
                      settings->transmission = manual->AddComponent<SettingsToggle>();
                      settings->transmission->prefsTag = "transmission";
                  }
                  parts = cluster_test::BuildSceneParts();
                  dt::GameObject* spawn = dt::GameObject::Create("Spawn");
                  spawn->transform()->SetPosition(dt::Vec3(5.0f, 0.0f, 7.0f));
                  spawn->transform()->SetEulerAngles(dt::Vec3(0.0f, 90.0f, 0.0f));
                  auto* manager = dt::GameObject::Create("CarManager")->AddComponent<CarManager>();
                  // AddComponent has already returned here, so the manager can use the spawn point
                  // only after its own creation.
                  manager->carSpawn = spawn->transform();
                  parts.controller = dt::GameObject::Create("GameController")->AddComponent<GameController>();
              }}});
        // The build function runs inside this call and fills `parts`; before it, parts.controller
        // is null.
        engine.LoadScene(0);
        dt::PhysicsSystem::Install();
        dt::Physics::SetGravity(dt::Vec3(0.0f));
    }

    const CarManager::Car& Current() const { return parts.controller->CurrentCar(); }
    // No car, no holder and no state all give an empty id, so a failed spawn shows up as a
    // mismatch instead of a crash.
    std::string CurrentId() const {
        const dt::GameObject* object = Current().gameObject();
        const auto* holder = object ? object->GetComponent<CarStateHolder>() : nullptr;
        return holder && holder->state ? holder->state->id : std::string();
    }

private:
    std::filesystem::path root_;
};

// No car is stored yet, so the first entry is taken and its id is written back as the default.
TEST_F(CarManagerTest, FirstRunSpawnsAndStoresTheFirstCarAtTheSpawnPoint) {
    WriteCatalogue(kCatalogue);
    LoadGameScene();
    EXPECT_EQ(GameState::DefaultCar(), "first");
    ASSERT_TRUE(Current().Exists());
    EXPECT_EQ(CurrentId(), "first");
    const dt::Vec3 at = Current().gameObject()->transform()->position();
    EXPECT_NEAR(at.x, 5.0f, 1e-4f);
    EXPECT_NEAR(at.z, 7.0f, 1e-4f);
    EXPECT_NEAR(Current().gameObject()->transform()->eulerAngles().y, 90.0f, 1e-3f);
    // BuildCar's defaults add a horn but no siren, so the two checks on them must come out
    // differently.
    EXPECT_TRUE(Current().enterExit);
    EXPECT_TRUE(Current().behaviour);
    EXPECT_TRUE(Current().horn);
    EXPECT_FALSE(Current().siren);
    EXPECT_TRUE(Current().controller->damageEnabled) << "without a settings panel, damage is on";
}

// The counterpart of the first run: no panel at all means damage on, while a panel lacking that
// switch means damage off.
TEST_F(CarManagerTest, SettingsRegisteredFirstAreReadOnCreation) {
    WriteCatalogue(kCatalogue);
    LoadGameScene(true);
    ASSERT_NE(GameSettings::Instance(), nullptr);
    EXPECT_EQ(parts.controller->gameSettings(), GameSettings::Instance());
    // A panel without a damage switch reads it as off.
    EXPECT_FALSE(Current().controller->damageEnabled);
    EXPECT_FALSE(parts.controller->DamageEnabled());
}

TEST_F(CarManagerTest, TheSpawnedCarGetsTheStoredGearbox) {
    WriteCatalogue(kCatalogue);
    // Stored before the load, since the car gets its gearbox while the scene comes up; 1 reads
    // back as Manual.
    dt::Prefs::SetInt("transmission", 1);
    LoadGameScene(true);
    EXPECT_EQ(Current().controller->settings().gearbox.mode, dt::TransmissionMode::Manual);
}

TEST_F(CarManagerTest, StoredCarIsSpawned) {
    WriteCatalogue(kCatalogue);
    // The second entry is used because the first would also appear if the stored id were ignored.
    GameState::SetDefaultCar("second");
    LoadGameScene();
    EXPECT_EQ(CurrentId(), "second");
    EXPECT_EQ(GameState::DefaultCar(), "second");
}

TEST_F(CarManagerTest, StoredCarThatLeftTheCatalogueFallsBackToTheFirstAndRewritesTheKey) {
    WriteCatalogue(kCatalogue);
    // No entry has this id, so both the spawned car and the stored key have to change to "first".
    GameState::SetDefaultCar("retired");
    LoadGameScene();
    EXPECT_EQ(CurrentId(), "first");
    EXPECT_EQ(GameState::DefaultCar(), "first");
}

TEST_F(CarManagerTest, MissingCatalogueIsOneErrorAndNoCar) {
    // Created before the load so that errors logged while the scene is built are counted too.
    dt::LogCapture log;
    // A saved state that cannot be restored without a car; the player must end up on foot and
    // active.
    GameController::SetPlayerInCarSaved(true);
    LoadGameScene();
    // Extra frames would reveal an error that is logged again on every frame.
    Frames(3);
    EXPECT_FALSE(Current().Exists());
    int errors = 0;
    for (const auto& line : log.Lines()) errors += line.level == dt::LogLevel::Error ? 1 : 0;
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(parts.controller->IsPlayerInCar()) << "nothing to sit in: on foot";
    EXPECT_TRUE(parts.player->activeSelf());
    // The three switches have no check of their own: returning normally without a car is what is
    // tested.
    parts.controller->OnHornEnabled(true);
    parts.controller->OnLightsEnabled(true);
    parts.controller->OnEmergencyEnabled(true);
    EXPECT_FALSE(parts.controller->LendSiren());
}

}  // namespace
