// The full car templates: registered for every catalogue car, built whole,
// and a door that opens through its touch control.
#include <gtest/gtest.h>

#include <vector>

#include "content/cars/CarAssembly.h"
#include "content/sounds/SynthesizedSounds.h"
#include "core/events/GlobalEvents.h"
#include "interaction/devices/CarLights.h"
#include "interaction/devices/Horn.h"
#include "interaction/devices/MusicPlayer.h"
#include "interaction/devices/Siren.h"
#include "interaction/devices/Trunk.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "interaction/touch/ButtonThumbs.h"
#include "interaction/touch/Dashboard.h"
#include "interaction/touch/InteractiveCanvas.h"
#include "interaction/touch/InteractiveThumbElements.h"
#include "interaction/touch/ToggleThumbs.h"
#include "localization/BuiltInResources.h"
#include "platform/engine/LogCapture.h"
#include "platform/net/NetClient.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiSystem.h"
#include "platform/vehicle/cameras/HoodCamera.h"
#include "platform/vehicle/cameras/VehicleCameraSettings.h"
#include "platform/vehicle/cameras/WheelCamera.h"
#include "tests/platform/physics/PhysicsFixture.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"
#include "vehicle/catalogue/CarTemplates.h"
#include "vehicle/fuel/Gasoline.h"
#include "vehicle/fuel/Odometer.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"
#include "vehicle/player/EnterExitCar.h"

using namespace drivetown;

namespace cars_test {
namespace {

// Fixture for whole cars. The settings, templates, sprites, events and UI used here are shared by
// the process, so the fixture empties them around each test and registers the templates afresh.
// Tests then build cars through Spawn.
class CarAssemblyTest : public dt::test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The reset has to come before the registration: it clears CarTemplates too, so in the
        // other order Spawn would find no templates.
        ResetAll();
        CarAssembly::RegisterTemplates();
    }
    // The base is torn down while the registries still hold their contents. They are emptied only
    // afterwards, so nothing registered here reaches the next test.
    void TearDown() override {
        PhysicsTest::TearDown();
        ResetAll();
    }
    static void ResetAll() {
        GlobalEvents::ResetForTests();
        dt::Sprites::ResetForTests();
        dt::UiSystem::Instance().ResetForTests();
        dt::Prefs::Reset();
        dt::NetClient::Shared().ResetForTests();
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
        BuiltInResources::SetFolder({});
    }
    // The catalogue car `id`, made as the car manager makes it.
    dt::GameObject* Spawn(const char* id) {
        CarSettings* settings = CarSettings::Instance();
        // A null result stands for missing settings or an unknown id, so callers assert on it
        // before they use the car.
        if (!settings || !settings->FindCarById(id)) return nullptr;
        return settings->FindCarById(id)->InstantiateGameModel(dt::Vec3(0.0f, 0.2f, 8.0f),
                                                               dt::IdentityQuat());
    }
};

TEST_F(CarAssemblyTest, EveryCatalogueCarNamesRegisteredTemplates) {
    CarSettings* settings = CarSettings::Instance();
    ASSERT_NE(settings, nullptr);
    for (const CarState& car : settings->cars) {
        EXPECT_NE(CarTemplates::Find(car.gameModel), nullptr) << car.gameModel;
        EXPECT_NE(CarTemplates::Find(car.garageModel), nullptr) << car.garageModel;
        EXPECT_NE(CarTemplates::Find(car.aiModel), nullptr) << car.aiModel;
        // The online template is tied to the game model by spelling alone: a model called "X" must
        // have the template name "X Online".
        EXPECT_EQ(car.templateName, car.gameModel + " Online");
        const CarModelTraits* traits = CarModels::Find(car.gameModel);
        // An assertion, not an expectation, because the next check reads through the pointer. A
        // missing entry ends the test at that car.
        ASSERT_NE(traits, nullptr) << car.gameModel;
        EXPECT_EQ(traits->carId, car.id) << "the tank and the odometer are kept under the catalogue id";
    }
}

TEST_F(CarAssemblyTest, AFullCarIsBuiltWithEveryPartFound) {
    // The capture must exist before the car is spawned, or messages logged while it is being built
    // would be missed.
    dt::LogCapture log;
    dt::GameObject* car = Spawn("sedan");
    ASSERT_NE(car, nullptr);
    // Two frames let the components start and update, so their warnings are caught below as well.
    Frames(2);
    // This relies on the log levels being ordered by severity. One line at Warning or above fails
    // the test and prints its text.
    for (const auto& line : log.Lines()) EXPECT_LT(line.level, dt::LogLevel::Warning) << line.text;

    ASSERT_NE(car->GetComponent<CarStateHolder>(), nullptr);
    // Compares addresses: the holder must point at the catalogue's own entry, not at an equal
    // copy.
    EXPECT_EQ(car->GetComponent<CarStateHolder>()->state, CarSettings::Instance()->FindCarById("sedan"));
    auto* behaviour = car->GetComponent<CarBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    // 4 doors + 4 windows + hood, trunk and gas cap = 11. A part added to the template changes
    // this figure.
    EXPECT_EQ(behaviour->parts.size(), 11u) << "four doors, their windows, hood, trunk, gas cap";
    // Its box in the navigation mesh, carving while the new car stands.
    ASSERT_EQ(behaviour->obstacles.size(), 1u);
    EXPECT_GT(behaviour->obstacles.front()->size.z, 3.0f);
    EXPECT_TRUE(behaviour->obstacles.front()->carving());
    // A sample of the eleven parts, with both ends of the door and window sets. Each must have its
    // interactive object and start closed.
    for (CarPartType type :
         {CarPartType::DOOR_FL, CarPartType::DOOR_RR, CarPartType::HOOD, CarPartType::TRUNK,
          CarPartType::GAS_TANK, CarPartType::WINDOW_FL, CarPartType::WINDOW_RR}) {
        CarPart* part = behaviour->Get(type);
        ASSERT_NE(part, nullptr) << static_cast<int>(type);
        EXPECT_NE(part->interactive.get(), nullptr);
        EXPECT_FALSE(part->IsOpened());
    }
    auto* seat = car->GetComponent<EnterExitCar>();
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->getOutPosition->gameObject()->name(), "Get Out Position");
    auto* tank = car->GetComponent<Gasoline>();
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->carId, "sedan");
    EXPECT_EQ(tank->pistolPosition->gameObject()->name(), "Gas Cap");
    EXPECT_EQ(car->GetComponent<Odometer>()->carId, "sedan");

    EXPECT_EQ(car->GetComponentsInChildren<CarLightGeneric>().size(), 12u);
    EXPECT_EQ(car->GetComponentsInChildren<CarLightEmission>().size(), 2u);
    ASSERT_NE(car->GetComponentInChildren<Horn>(), nullptr);
    EXPECT_NE(car->GetComponentInChildren<Horn>()->source.get(), nullptr);
    // The police car test makes the same call with the same argument and finds a siren there, so
    // null here means that the sedan has none.
    EXPECT_EQ(car->GetComponentInChildren<Siren>(true), nullptr);
    ASSERT_NE(car->GetComponentInChildren<MusicPlayer>(), nullptr);
    EXPECT_EQ(car->GetComponentInChildren<MusicPlayer>()->playlist.size(),
              static_cast<std::size_t>(SynthesizedSounds::kMusicLoopCount));
    ASSERT_NE(car->GetComponentInChildren<TrunkController>(), nullptr);
    EXPECT_EQ(car->GetComponentInChildren<TrunkController>()->Items().size(), 3u);
    EXPECT_NE(car->GetComponentInChildren<Dashboard>(), nullptr);
    EXPECT_NE(car->GetComponentInChildren<HornThumb>(), nullptr);
    EXPECT_NE(car->GetComponentInChildren<EmergencyThumb>(), nullptr);
    EXPECT_NE(car->GetComponentInChildren<InteractiveMusicThumb>(), nullptr);
    // Fewer controls than parts, seven against eleven. A part need not have its own: in the door
    // test one press moves both door and window.
    EXPECT_EQ(car->GetComponentsInChildren<CarPartThumb>().size(), 7u);
    EXPECT_NE(car->GetComponentInChildren<dt::HoodCamera>(), nullptr);
    EXPECT_NE(car->GetComponentInChildren<dt::WheelCamera>(), nullptr);
    EXPECT_NE(car->GetComponent<dt::VehicleCameraSettings>(), nullptr);
}

TEST_F(CarAssemblyTest, ThePoliceCarHasASirenBesideItsHorn) {
    dt::GameObject* car = Spawn("police");
    ASSERT_NE(car, nullptr);
    Frames(1);
    auto* siren = car->GetComponentInChildren<Siren>(true);
    ASSERT_NE(siren, nullptr);
    ASSERT_NE(siren->horn.get(), nullptr);
    // A siren sounds through a horn of its own. A search for the car's horn takes the first one
    // found, so the siren's must come later in the hierarchy or such a search would pick it up.
    EXPECT_NE(siren->horn.get(), car->GetComponentInChildren<Horn>()) << "the car's horn comes first";
    EXPECT_FALSE(siren->Active());
    siren->SetActive(true);
    EXPECT_TRUE(siren->Active());
}

TEST_F(CarAssemblyTest, TheDriversDoorOpensWithItsWindowByItsThumb) {
    // Screen size, canvas and camera are all in place before the car is spawned, so its touch
    // controls find them when they start.
    dt::UiSystem::Instance().SetScreenSize(
        dt::Vec2(static_cast<float>(dt::Screen::width()), static_cast<float>(dt::Screen::height())));
    dt::GameObject* canvas = dt::GameObject::Create("InteractiveCanvas");
    canvas->AddComponent<dt::Canvas>();
    canvas->AddComponent<InteractiveCanvas>();
    dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
    dt::GameObject* car = Spawn("hatchback");
    ASSERT_NE(car, nullptr);
    Frames(1);
    auto* behaviour = car->GetComponent<CarBehaviour>();
    std::vector<std::pair<CarPartType, bool>> changes;
    // Each state change is recorded with its direction, so that the checks at the end can count
    // the events as well as read the final state.
    behaviour->onCarPartStateChanged.AddListener(
        [&](CarPart* part, bool opened) { changes.emplace_back(part->type, opened); });

    CarPartThumb* thumb = nullptr;
    // The seven controls share one type, so the object's name is what picks out the front left
    // door.
    for (CarPartThumb* t : car->GetComponentsInChildren<CarPartThumb>())
        if (t->gameObject()->name() == "Thumb Door FL") thumb = t;
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->attachedObject.get(), behaviour->Get(CarPartType::DOOR_FL)->interactive.get());
    // Show comes before the button is read, and the assertion guards the press that follows.
    thumb->Show();
    ASSERT_TRUE(thumb->button);
    thumb->button->button()->Press();
    // The press only starts the swing. Code that reacts to an opened door must wait for the state
    // change.
    EXPECT_FALSE(behaviour->IsCarPartOpened(CarPartType::DOOR_FL)) << "open once the swing is over";
    // Sixty frames leave time for the swing to finish. A slower door would need more here.
    Frames(60);

    EXPECT_TRUE(behaviour->IsCarPartOpened(CarPartType::DOOR_FL));
    EXPECT_TRUE(behaviour->IsCarPartOpened(CarPartType::WINDOW_FL)) << "the window goes down with its door";
    EXPECT_FALSE(behaviour->IsCarPartOpened(CarPartType::DOOR_FR));
    const dt::Vec3 euler = behaviour->Get(CarPartType::DOOR_FL)->transform()->localEulerAngles();
    EXPECT_NEAR(euler.y, 62.0f, 0.5f);
    // One event for the door and one for its window. A repeated event would fail this even with
    // the final state correct.
    EXPECT_EQ(changes.size(), 2u);
    for (const auto& [type, opened] : changes) EXPECT_TRUE(opened);
    // The door's rear edge swung out to the left.
    const dt::Transform* panel = behaviour->Get(CarPartType::DOOR_FL)->transform()->FindChild("Panel");
    // Taking off the car's position and undoing its rotation gives the panel's place in the car's
    // own axes, so the check holds wherever the car stands and whichever way it faces.
    const dt::Vec3 local =
        glm::inverse(car->transform()->rotation()) * (panel->position() - car->transform()->position());
    // Left is negative X. For a body 1.8 wide the limit is -0.9 - 0.2 = -1.1, so the panel must
    // stand clear of the car's side by more than 0.2.
    EXPECT_LT(local.x, -CarModels::Find("Hatchback")->size.x * 0.5f - 0.2f);
}

}  // namespace
}  // namespace cars_test
