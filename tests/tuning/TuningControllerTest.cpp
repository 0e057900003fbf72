// The tuning controller on a small car: options clamped and skipped, paint,
// wheels, the physics values, storage, doors and random states.
#include "tuning/controller/TuningController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>

#include "core/prefs/HashedKey.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "platform/engine/LogCapture.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Mesh.h"
#include "tests/vehicle/catalogue/CatalogueFixture.h"
#include "vehicle/parts/CarPart.h"

using namespace drivetown;

namespace {

// Car "t" has several options in most lists, with some values that must not be applied as they
// are: a spring of -5, a brake power of 0 and an empty spoiler list. Its chassis colours have a
// red of 0.1 times their index, so a test can read the applied index from the paint. Car "one" has
// single options but two nitro tiers, and "empty" switches categories on without giving them any
// list.
constexpr const char* kCatalogue = R"({"cars": [
  {"id": "t", "tuning": {
    "chasisColor": true, "wheels": true, "wheelColor": true, "clirrens": true, "engine": true,
    "suspension": true, "brakes": true, "glassTint": true, "number": true, "doors": true,
    "wheelCamber": true, "spoilers": true,
    "chasisColors": [{"color": [0, 0, 0]}, {"color": [0.1, 0, 0]}, {"color": [0.2, 0, 0]},
                     {"color": [0.3, 0, 0]}, {"color": [0.4, 0, 0]}],
    "wheelColors": [{"color": [1, 0, 0]}, {"color": [0, 0, 1]}],
    "wheelConfigs": [{"model": "Rim A"}, {"model": "Rim B", "colorable": false}],
    "clirrensConfig": {"min": 0.1, "max": 0.3},
    "engineConfigs": [{"power": 60, "maxSpeed": 150}, {"power": 90, "maxSpeed": 180}],
    "suspensionConfigs": [{"spring": 30000, "damping": 3000}, {"spring": -5, "damping": 4000}],
    "brakesConfigs": [{"power": 1000}, {"power": 0}],
    "glassTintConfig": {"min": 0.1, "max": 1},
    "wheelCamberConfig": {"min": 0, "max": 4},
    "doorConfigs": [{"rotate": true, "rotation": [0, 62, 0]},
                    {"rotate": true, "move": true, "position": [0.1, 0.2, 0.3], "rotation": [-70, 10, 5]}],
    "spoilersConfig": []}},
  {"id": "one", "tuning": {
    "chasisColor": true, "engine": true, "wheels": true, "wheelColor": true,
    "chasisColors": [{"color": [1, 1, 1]}], "engineConfigs": [{"power": 50}],
    "wheelConfigs": [{"model": "Rim A"}], "wheelColors": [{"color": [1, 1, 1]}],
    "nitroConfigs": [{"power": 1}, {"power": 2}]}},
  {"id": "empty", "tuning": {"engine": true, "chasisColor": true, "wheels": true}}]})";

// A new material on each call, so that objects drawn with it do not share one by accident. Tests
// also use it as the reference for an unpainted colour.
std::shared_ptr<dt::Material> White() {
    return std::make_shared<dt::Material>("Standard", "white");
}

dt::MeshRenderer* Drawn(dt::GameObject* object) {
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(dt::Vec3(0.1f)));
    renderer->SetSharedMaterial(White());
    return renderer;
}

// Builds the kind of object a wheel template yields: a drawn mesh with a CarWheelRenderer under
// the given parent. The old wheels of the test car are made the same way.
dt::GameObject* Rim(const char* name, dt::Transform* parent) {
    dt::GameObject* rim = dt::GameObject::Create(name, parent);
    Drawn(rim);
    rim->AddComponent<CarWheelRenderer>();
    return rim;
}

// Makes a part that turns 45 degrees about y within 0.1 s when used. Its position matters to the
// door style test, where the target is worked out from it. Only parts flagged as doors get a
// CarDoorHolder, so the hood can be closed by a door style without being retargeted.
CarPart* Part(dt::GameObject* car, const char* name, CarPartType type, const dt::Vec3& at, bool door) {
    dt::GameObject* pivot = dt::GameObject::Create(name, car->transform());
    pivot->transform()->SetLocalPosition(at);
    auto* interactive = pivot->AddComponent<InteractiveCarPart>();
    interactive->time = 0.1f;
    interactive->rotateOnInteract = true;
    interactive->targetLocalRotation = dt::Vec3(0.0f, 45.0f, 0.0f);
    auto* part = pivot->AddComponent<CarPart>();
    part->type = type;
    if (door) pivot->AddComponent<CarDoorHolder>();
    return part;
}

class TuningControllerTest : public catalogue_test::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        WriteCatalogue(kCatalogue);
        // The names have to match the "model" entries in kCatalogue, as that is how a wheel option
        // finds its template.
        CarTemplates::Register({"Rim A", [](dt::Transform* p) { return Rim("Rim A", p); }});
        CarTemplates::Register({"Rim B", [](dt::Transform* p) { return Rim("Rim B", p); }});
    }

    // A car with a body, a glass, four wheel mounts (the last two inactive
    // when asked), a plate, two front doors and a hood.
    TuningController* Car(const std::string& id, bool twoMountsInactive = false) {
        // The fixture's pointers are overwritten by each call, so BodyColor, Settings, Model and
        // the like always look at the car built last. A test that builds a second car must finish
        // its checks on the first one before that.
        car = dt::GameObject::Create("Car");
        vehicle = car->AddComponent<dt::VehicleController>();
        body = dt::GameObject::Create("Body", car->transform());
        // Kept so that a test can show that the paint went into a copy and not into this material.
        bodyShared = Drawn(body)->sharedMaterial();
        body->AddComponent<CarChassisRenderer>();
        glass = dt::GameObject::Create("Glass", car->transform());
        Drawn(glass)->sharedMaterial()->SetColor(dt::Vec4(0.2f, 0.3f, 0.4f, 1.0f));
        glass->AddComponent<CarToneRenderer>();
        mounts.clear();
        for (int i = 0; i < 4; ++i) {
            dt::GameObject* mount = dt::GameObject::Create("Mount " + std::to_string(i), car->transform());
            mount->AddComponent<CarWheel>();
            Rim("Old", mount->transform());
            if (twoMountsInactive && i >= 2) mount->SetActive(false);
            mounts.push_back(mount);
        }
        plate = dt::GameObject::Create("Plate", car->transform())->AddComponent<CarNumber>();
        plate->onNumberUpdate.AddListener([this](const std::string& n) { shownNumber = n; });
        doorFL = Part(car, "Door FL", CarPartType::DOOR_FL, dt::Vec3(-0.9f, 0.3f, 1.0f), true);
        doorFR = Part(car, "Door FR", CarPartType::DOOR_FR, dt::Vec3(0.9f, 0.3f, 1.0f), true);
        hood = Part(car, "Hood", CarPartType::HOOD, dt::Vec3(0.0f, 0.6f, 1.5f), false);
        auto* tuning = car->AddComponent<TuningController>();
        tuning->carId = id;
        // Called last, with the id set and the whole car built, so that whatever it looks up is
        // already there. Tests get a controller that is ready for commands but has not loaded a
        // stored state; Load is a separate step.
        tuning->Initialize();
        return tuning;
    }

    dt::Vec4 BodyColor() { return body->GetComponent<dt::MeshRenderer>()->material()->color(); }
    dt::Vec4 GlassColor() { return glass->GetComponent<dt::MeshRenderer>()->material()->color(); }
    // The wheel model on a mount (its one active child) and its rim colour.
    dt::GameObject* Model(int mount) {
        dt::GameObject* found = nullptr;
        dt::Transform* t = mounts[static_cast<std::size_t>(mount)]->transform();
        // A replaced wheel may still hang under the mount as an inactive child, so those are
        // skipped. Without an active child the result is null, which RimColor does not check for.
        for (int i = 0; i < t->childCount(); ++i)
            if (t->GetChild(i)->gameObject()->activeSelf()) found = t->GetChild(i)->gameObject();
        return found;
    }
    dt::Vec4 RimColor(int mount) {
        return Model(mount)->GetComponent<dt::MeshRenderer>()->material()->color();
    }
    const dt::VehicleSettingsRecord& Settings() { return vehicle->settings(); }

    dt::GameObject* car = nullptr;
    dt::VehicleController* vehicle = nullptr;
    dt::GameObject* body = nullptr;
    std::shared_ptr<dt::Material> bodyShared;
    dt::GameObject* glass = nullptr;
    std::vector<dt::GameObject*> mounts;
    CarNumber* plate = nullptr;
    std::string shownNumber;
    CarPart* doorFL = nullptr;
    CarPart* doorFR = nullptr;
    CarPart* hood = nullptr;
};

TEST_F(TuningControllerTest, IndicesAreClampedIntoTheListAndAnEmptyListIsSkipped) {
    TuningController* tuning = Car("t");
    // With five colours, 99 becomes the last index 4, -3 becomes 0, and 2 stays. The stored index
    // is the clamped one, and the paint has to agree with it: index 4 gives a red of 0.4.
    const struct { int asked, stored; } cases[] = {{99, 4}, {-3, 0}, {2, 2}};
    for (const auto& c : cases) {
        tuning->SetChassisColor(c.asked);
        EXPECT_EQ(tuning->currentState.ChassisColor, c.stored) << c.asked;
        EXPECT_FLOAT_EQ(BodyColor().r, 0.1f * static_cast<float>(c.stored)) << c.asked;
    }
    EXPECT_EQ(bodyShared->color(), White()->color()) << "the body paints its own copy";

    // A category switched on with no option: a catalogue error, logged, nothing applied.
    TuningController* broken = Car("empty");
    // Read after the second car is built, because Settings now refers to that one. Its power has
    // to be the same after the refused engine command.
    const float power = Settings().engine.maxPower;
    // Capturing starts after the car is built, so the three lines expected below come from the
    // three commands alone.
    dt::LogCapture log;
    broken->SetEngine(3);
    broken->SetChassisColor(1);
    broken->SetWheel(1);
    EXPECT_EQ(broken->currentState, TuningState());
    EXPECT_EQ(Settings().engine.maxPower, power);
    EXPECT_EQ(Model(0)->name(), "Old");
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(TuningControllerTest, GlassTintSetsTheAlphaInItsRangeAndIgnoresNaN) {
    TuningController* tuning = Car("t");
    const struct {
        // The state keeps the tint as a fraction from 0 to 1, and the alpha is that fraction of
        // the way from min 0.1 to max 1. For 0.5 this is 0.1 + 0.5 * 0.9 = 0.55; 7 is stored as 1
        // and -1 as 0.
        float asked, stored, alpha;
    } cases[] = {
        {0.0f, 0.0f, 0.1f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.55f}, {7.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, 0.1f}};
    for (const auto& c : cases) {
        tuning->SetGlassTint(c.asked);
        EXPECT_EQ(tuning->currentState.GlassTint, c.stored) << c.asked;
        EXPECT_NEAR(GlassColor().a, c.alpha, 1e-6f) << c.asked;
        EXPECT_FLOAT_EQ(GlassColor().b, 0.4f) << "the glass keeps its colour";
    }
    tuning->SetGlassTint(std::nanf(""));
    // The last row, asking for -1, left 0 stored and an alpha of 0.1. NaN passes through ordinary
    // comparisons unnoticed, so it needs handling of its own to leave both as they were.
    EXPECT_EQ(tuning->currentState.GlassTint, 0.0f);
    EXPECT_NEAR(GlassColor().a, 0.1f, 1e-6f);
}

TEST_F(TuningControllerTest, WheelsSwapOnActiveMountsAndTakeTheirColourWhenColorable) {
    TuningController* tuning = Car("t", true);
    // The colour is chosen while the old wheels are still on. The new wheels must pick it up from
    // the state when they are fitted, which is why they turn blue.
    tuning->SetWheelColor(1);
    tuning->SetWheel(0);
    EXPECT_EQ(Model(0)->name(), "Rim A");
    EXPECT_EQ(Model(1)->name(), "Rim A");
    EXPECT_EQ(mounts[2]->transform()->GetChild(0)->gameObject()->name(), "Old") << "inactive mounts stay";
    EXPECT_EQ(RimColor(0), dt::Vec4(0.0f, 0.0f, 1.0f, 1.0f));

    tuning->SetWheel(1);
    EXPECT_EQ(Model(0)->name(), "Rim B");
    // Rim B is marked as not colorable. The chosen colour index stays in the state meanwhile, so
    // going back to Rim A brings blue back without another colour command.
    EXPECT_EQ(RimColor(0), dt::Vec4(1.0f)) << "a wheel that takes no colour is white";
    tuning->SetWheel(0);
    EXPECT_EQ(RimColor(1), dt::Vec4(0.0f, 0.0f, 1.0f, 1.0f)) << "the chosen colour comes back";
}

TEST_F(TuningControllerTest, ListsOfACategoryThatIsOffAreNotRead) {
    TuningController* tuning = Car("t");
    tuning->SetWheel(1);
    // A reference to the loaded catalogue entry, changed in place after the car was initialized.
    // The test thus also requires the controller to look at the switches at each command and not
    // at an earlier copy.
    TuningConfig& config = CarSettings::Instance()->FindCarById("t")->tuning;
    // Wheels off: the stored non-colorable wheel no longer whitens the colour.
    config.wheels = false;
    tuning->SetWheelColor(0);
    // Rim B is still fitted, but with the wheel category off its colorable flag no longer counts,
    // so colour 0, red, is applied.
    EXPECT_EQ(RimColor(0), dt::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // Wheel colour off, its list gone: swapping wheels does not reach for it.
    config.wheels = true;
    config.wheelColor = false;
    // The state still holds colour index 0, which now has no entry. Fitting a wheel must check the
    // switch before it indexes the list; Rim A then keeps the white of its template.
    config.wheelColors.clear();
    tuning->SetWheel(0);
    EXPECT_EQ(Model(0)->name(), "Rim A");
    EXPECT_EQ(RimColor(0), White()->color());
}

TEST_F(TuningControllerTest, PhysicsValuesReachTheCarInRangeOnly) {
    TuningController* tuning = Car("t");
    const struct {
        // The distance runs from min 0.1 to max 0.3, so 0.5 gives 0.1 + 0.5 * 0.2 = 0.2. Values
        // outside 0 to 1 are clamped first: 1.7 is stored as 1 and gives 0.3.
        float asked, stored, distance;
    } cases[] = {{1.7f, 1.0f, 0.3f}, {-2.0f, 0.0f, 0.1f}, {0.5f, 0.5f, 0.2f}};
    for (const auto& c : cases) {
        tuning->SetFrontClearance(c.asked);
        EXPECT_EQ(tuning->currentState.ClearanceFront, c.stored) << c.asked;
        // Wheels 0 and 1 are the front pair, 2 and 3 the rear pair.
        EXPECT_FLOAT_EQ(Settings().wheels[0].suspensionDistance, c.distance) << c.asked;
        EXPECT_FLOAT_EQ(Settings().wheels[1].suspensionDistance, c.distance) << c.asked;
    }
    tuning->SetRearClearance(1.0f);
    EXPECT_FLOAT_EQ(Settings().wheels[2].suspensionDistance, 0.3f);
    EXPECT_FLOAT_EQ(Settings().wheels[0].suspensionDistance, 0.2f) << "the front stays";
    // SetClearance concerns both axles, so both are checked: the front keeps the 0.5 and the rear
    // the 1.0 set just before.
    tuning->SetClearance(std::nanf(""));
    tuning->SetWheelCamber(std::nanf(""));
    EXPECT_EQ(tuning->currentState.ClearanceFront, 0.5f);
    EXPECT_FLOAT_EQ(Settings().wheels[3].suspensionDistance, 0.3f);
    tuning->SetWheelCamber(0.5f);
    // Half of the range from 0 to 4, on every wheel.
    for (const dt::WheelSettings& wheel : Settings().wheels) EXPECT_FLOAT_EQ(wheel.camber, 2.0f);

    // Tier 0 comes first to give a known base. Index 5 is then clamped to tier 1, and the power
    // goes from 60 to 90, so the torque must grow by the same 90 / 60 = 1.5. The tolerance is
    // relative to the torque, as its size depends on the car's defaults.
    tuning->SetEngine(0);
    const float torque = Settings().engine.maxTorque;
    tuning->SetEngine(5);
    EXPECT_EQ(tuning->currentState.EngineTear, 1);
    EXPECT_FLOAT_EQ(Settings().engine.maxPower, 90.0f);
    EXPECT_FLOAT_EQ(Settings().maxSpeed, 180.0f);
    EXPECT_NEAR(Settings().engine.maxTorque, torque * 1.5f, torque * 1e-4f) << "the torque follows the power";

    // Tier values that would break the car are left out; the rest applies.
    tuning->SetSuspension(0);
    // Tier 1 has a spring of -5 and a damping of 4000. Only the damping is taken, so the spring
    // keeps the 30000 of tier 0, which is why tier 0 has to be applied first.
    tuning->SetSuspension(1);
    EXPECT_FLOAT_EQ(Settings().wheels[0].spring, 30000.0f);
    EXPECT_FLOAT_EQ(Settings().wheels[3].damper, 4000.0f);
    tuning->SetBrakes(0);
    tuning->SetBrakes(1);
    // The chosen tier is recorded even though its power of 0 is not applied and the torque stays
    // at the 1000 of tier 0.
    EXPECT_EQ(tuning->currentState.BrakesTear, 1);
    EXPECT_FLOAT_EQ(Settings().brakeTorque, 1000.0f);
}

TEST_F(TuningControllerTest, TheStoredStateIsLoadedAppliedSavedAndReverted) {
    TuningController* first = Car("t");
    first->Load();
    // The state is stored under the hashed car id, so the test has to build the same key to reach
    // it directly.
    const std::string key = HashedKey("t");
    ASSERT_TRUE(dt::Prefs::HasKey(key)) << "the first load stores the default";
    EXPECT_EQ(dt::Prefs::GetString(key), TuningState().Serialize());

    TuningState stored;
    stored.ChassisColor = 3;
    stored.EngineTear = 1;
    stored.Number = "<b>AB</b> 7";
    // Has to be written before the second car loads, since Load is what reads it and applies it to
    // the paint, the engine and the plate.
    dt::Prefs::SetString(key, stored.Serialize());
    TuningController* tuning = Car("t");
    tuning->Load();
    EXPECT_FLOAT_EQ(BodyColor().r, 0.3f);
    EXPECT_FLOAT_EQ(Settings().engine.maxPower, 90.0f);
    // The tags are stripped from the stored number before the plate shows it.
    EXPECT_EQ(shownNumber, "AB 7");
    EXPECT_EQ(TuningController::GetTuningState("t"), tuning->savedState);

    tuning->SetChassisColor(1);
    // Goes back to the state last loaded or saved, here colour 3, not to the default of 0. The car
    // is repainted too, not just the state reset.
    tuning->Revert();
    EXPECT_EQ(tuning->currentState.ChassisColor, 3);
    EXPECT_FLOAT_EQ(BodyColor().r, 0.3f);

    tuning->SetChassisColor(2);
    // An overlong number is cut to NUMBER_MAX_LENGTH and not refused, so the state that Save
    // writes stays bounded.
    tuning->SetCarNumber(std::string(40000, 'Z'));
    EXPECT_EQ(tuning->currentState.Number, std::string(TuningState::NUMBER_MAX_LENGTH, 'Z'));
    tuning->Save();
    // Reads the stored state by car id, without going through this controller's own fields, so it
    // proves that Save reached the preferences.
    EXPECT_EQ(TuningController::GetTuningState("t").ChassisColor, 2);
    EXPECT_EQ(tuning->savedState, tuning->currentState);
}

TEST_F(TuningControllerTest, ADoorStyleClosesEveryPartAndRetargetsTheFrontDoorsMirrored) {
    TuningController* tuning = Car("t");
    doorFL->interactive->Interact();
    hood->interactive->Interact();
    // 20 frames of 0.02 s make 0.4 s, well past the 0.1 s a part takes to open.
    Frames(20, 0.02f);
    ASSERT_TRUE(doorFL->IsOpened());
    ASSERT_TRUE(hood->IsOpened());

    // No frame runs between this call and the checks, so the parts must be closed at once and not
    // by their usual movement.
    tuning->SetDoors(1);
    EXPECT_EQ(tuning->currentState.Door, 1);
    EXPECT_FALSE(doorFL->IsOpened());
    EXPECT_FALSE(hood->IsOpened());
    EXPECT_FALSE(hood->interactive->IsOpened());
    EXPECT_EQ(hood->transform()->localRotation(), dt::IdentityQuat()) << "closed at once";
    const InteractiveCarPart* left = doorFL->interactive.get();
    const InteractiveCarPart* right = doorFR->interactive.get();
    EXPECT_TRUE(left->moveOnInteract && left->rotateOnInteract && right->moveOnInteract);
    const auto near = [](const dt::Vec3& a, const dt::Vec3& b) { return glm::length(a - b) < 1e-4f; };
    // The style's position is an offset from the door's closed place: -0.9 + 0.1, 0.3 + 0.2 and
    // 1.0 + 0.3. The right door mirrors it, with the x offset negated (0.9 - 0.1 = 0.8) and the y
    // and z angles changing sign, while the x angle stays -70 so that both doors swing up alike.
    EXPECT_TRUE(near(left->targetLocalPosition, dt::Vec3(-0.8f, 0.5f, 1.3f)));
    EXPECT_TRUE(near(left->targetLocalRotation, dt::Vec3(-70.0f, 10.0f, 5.0f)));
    EXPECT_TRUE(near(right->targetLocalPosition, dt::Vec3(0.8f, 0.5f, 1.3f)));
    EXPECT_TRUE(near(right->targetLocalRotation, dt::Vec3(-70.0f, -10.0f, -5.0f)));
}

TEST_F(TuningControllerTest, RandomStatesReachEveryOptionAndCapTheTier) {
    TuningController* tuning = Car("t");
    // A fixed seed, so that a failure repeats on the next run. 300 draws are plenty for each of
    // the five colours to turn up if they are drawn evenly; a last index that is never reached
    // would show in the sets below.
    std::mt19937 random(7);
    std::set<int> colours, wheels, wheelColours;
    for (int i = 0; i < 300; ++i) {
        const TuningState s = tuning->CreateRandomState(1, random);
        colours.insert(s.ChassisColor);
        wheels.insert(s.Wheel);
        wheelColours.insert(s.WheelColor);
        // The tier is not drawn at random: the requested 1 is used as far as the list allows. It
        // falls to 0 where there is just one engine tier, as for car "one" below.
        EXPECT_EQ(s.EngineTear, 1);
        EXPECT_EQ(s.NitroTear, 0) << "no nitro tiers";
        EXPECT_GE(s.ClearanceFront, 0.1f);
        EXPECT_LE(s.ClearanceRear, 0.3f);
    }
    EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(wheels, (std::set<int>{0, 1}));
    EXPECT_EQ(wheelColours, (std::set<int>{0, 1}));
    const TuningState random1 = tuning->CreateRandomState(1, random);
    // Applying clamps and checks each value, so equality here means that the random state was
    // already within what the car accepts.
    tuning->ApplyState(random1);
    EXPECT_EQ(tuning->currentState, random1) << "what is applied is what is current";

    TuningController* single = Car("one");
    for (int i = 0; i < 20; ++i) {
        // With a single entry the only valid index is 0, the edge case for a random draw over a
        // list. The nitro list of this car has two tiers, so there the requested tier 1 goes
        // through.
        const TuningState s = single->CreateRandomState(1, random);
        EXPECT_EQ(s.ChassisColor, 0);
        EXPECT_EQ(s.Wheel, 0);
        EXPECT_EQ(s.EngineTear, 0) << "one engine tier";
        EXPECT_EQ(s.NitroTear, 1);
    }
}

}  // namespace
