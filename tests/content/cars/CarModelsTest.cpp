// The car models: each is built whole with its named places, has its own
// character, and settles on its wheels and drives.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/cars/CarModels.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/LogCapture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace drivetown;

namespace cars_test {
namespace {

using dt::Vec3;
using Names = CarModelNames;

// Builds each catalogue car with CarModels::Build and checks the result three ways: by the names
// and positions of its child objects, by the numbers in its traits, and by simulated driving. At()
// walks the child tree by path, Local() turns a found object's place into the car's own axes (x to
// the right, z ahead), and Drawn() gives the world box of its mesh. Build's third argument decides
// the form: left out, the car gets colliders, a rigidbody and a controller; false leaves only what
// is drawn. Tests that loop over the catalogue destroy each car before building the next, except
// the driving test, which puts all of them on one road.
class CarModelsTest : public dt::test::PhysicsTest {};

// The object at a '/'-separated path below `root`, or nullptr.
dt::Transform* At(dt::GameObject* root, const std::string& path) {
    dt::Transform* t = root->transform();
    std::size_t start = 0;
    // Each turn takes one name and steps down one level. For "Parts/Hood" the slash is at 5, so
    // "Parts" is looked up and start becomes 6; no further slash is found, so the rest, "Hood", is
    // looked up and the loop ends. A name that is not found makes t null, which stops the walk and
    // is returned.
    while (t && start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        t = t->FindChild(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        // This must come before start is moved on: npos + 1 wraps round to 0, and the walk would
        // begin again at the first name.
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return t;
}

// Position in the car's own axes.
Vec3 Local(dt::GameObject* root, dt::Transform* t) {
    // The offset is taken first and then turned back by the car's rotation, so the answer holds
    // wherever the car stands. For a car at (5, 0, 0) turned 90 degrees about y, a part at (6, 0,
    // 0) gives (0, 0, 1), one unit ahead. Scale is not undone.
    return glm::inverse(root->transform()->rotation()) * (t->position() - root->transform()->position());
}

TEST_F(CarModelsTest, EveryModelIsBuiltWholeWithItsPlacesOnTheirSides) {
    // A new catalogue entry means changing this count and the three set sizes in
    // EachModelHasItsOwnCharacter.
    ASSERT_EQ(CarModels::All().size(), 6u);
    for (const CarModelTraits& traits : CarModels::All()) {
        SCOPED_TRACE(traits.name);
        // Opened before Build, so that lines logged while building and in the first frame are both
        // caught.
        dt::LogCapture log;
        dt::GameObject* car = CarModels::Build(traits, nullptr);
        Frames(1);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;

        EXPECT_NE(car->GetComponent<dt::Rigidbody>(), nullptr);
        auto* controller = car->GetComponent<dt::VehicleController>();
        // ASSERT rather than EXPECT, because the pointer is used on the next lines.
        ASSERT_NE(controller, nullptr);
        EXPECT_FALSE(controller->engineRunning()) << "parked";
        EXPECT_FALSE(controller->canControl);
        EXPECT_EQ(car->layer(), CarModels::kCarLayer);
        // The layer is checked on the object that holds each collider, since setting it on the
        // root alone would not show that the children carry it.
        for (dt::Collider* collider : car->GetComponentsInChildren<dt::Collider>())
            EXPECT_EQ(collider->gameObject()->layer(), CarModels::kCarLayer);
        EXPECT_GE(car->GetComponentsInChildren<dt::Collider>().size(), 2u);

        std::vector<std::string> paths = {"Body",
                                          "Cabin",
                                          "Wheels/Wheel FL",
                                          "Wheels/Wheel FR",
                                          "Wheels/Wheel RL",
                                          "Wheels/Wheel RR",
                                          "Parts/Door FL/Panel",
                                          "Parts/Door FL/Window FL/Panel",
                                          "Parts/Door FR/Window FR/Panel",
                                          "Parts/Hood/Panel",
                                          "Parts/Trunk/Panel",
                                          "Parts/Gas Cap/Panel",
                                          "Get Out Position",
                                          "Horn",
                                          "Radio",
                                          "Trunk Slots/Slot 1",
                                          "Trunk Slots/Slot 3",
                                          "Thumbs/Thumb Door FL",
                                          "Thumbs/Thumb Hood",
                                          "Thumbs/Thumb Trunk",
                                          "Thumbs/Thumb Gas Cap",
                                          "Thumbs/Thumb Horn",
                                          "Thumbs/Thumb Radio",
                                          "Thumbs/Thumb Emergency",
                                          "Camera Mounts/Hood Camera",
                                          "Camera Mounts/Wheel Camera"};
        // The rear door paths are asked for only where the traits promise them; the comparison
        // below also fails if a two-door car has a rear left door.
        if (traits.fourDoors)
            for (const char* p :
                 {"Parts/Door RL/Window RL/Panel", "Parts/Door RR/Window RR/Panel", "Thumbs/Thumb Door RR"})
                paths.push_back(p);
        for (const std::string& path : paths) EXPECT_NE(At(car, path), nullptr) << path;
        // Comparing two bools checks both directions: the part must exist when the trait is set
        // and must be missing when it is not.
        EXPECT_EQ(At(car, "Parts/Door RL") != nullptr, traits.fourDoors);
        EXPECT_EQ(At(car, "Siren") != nullptr, traits.sirenBar);

        dt::Transform* sound = At(car, "All Audio Sources/Indicator Sound AudioSource");
        ASSERT_NE(sound, nullptr);
        EXPECT_NE(sound->gameObject()->GetComponent<dt::AudioSource>(), nullptr);

        // Each name gives two paths, such as "Lights/Head Light L" and "Lights/Head Light R". The
        // left lamp must lie beyond -0.3 on x and the right beyond 0.3, so a swapped pair fails,
        // and so does a pair set on the centre line.
        for (const char* lamp : {"Head Light", "Brake Light", "Reverse Light", "Running Light",
                                 "Indicator Front", "Indicator Rear"}) {
            dt::Transform* left = At(car, std::string("Lights/") + lamp + " L");
            dt::Transform* right = At(car, std::string("Lights/") + lamp + " R");
            ASSERT_TRUE(left && right) << lamp;
            EXPECT_LT(Local(car, left).x, -0.3f) << lamp;
            EXPECT_GT(Local(car, right).x, 0.3f) << lamp;
            // find() == 0 means "begins with". The indicators need the whole name, because front
            // and rear share their first word. Brake, reverse and rear indicator lamps come out
            // false and must have z at or below 0.
            const bool front = std::string(lamp).find("Head") == 0 ||
                               std::string(lamp).find("Running") == 0 ||
                               std::string(lamp) == "Indicator Front";
            EXPECT_EQ(Local(car, left).z > 0.0f, front) << lamp;
        }
        // Half the width to the left is the car's side: with a width of 1.8 the place must have x
        // below -0.9, or the driver would step out into the body.
        EXPECT_LT(Local(car, At(car, "Get Out Position")).x, -traits.size.x * 0.5f)
            << "outside the driver's door";
        EXPECT_LT(Local(car, At(car, "Parts/Door FL")).x, 0.0f);
        EXPECT_GT(Local(car, At(car, "Parts/Door FR")).x, 0.0f);
        // The hood must be ahead of the trunk, which fixes the direction of the z axis that the
        // driving test relies on.
        EXPECT_GT(Local(car, At(car, "Parts/Hood")).z, Local(car, At(car, "Parts/Trunk")).z);
        dt::GameObject::Destroy(car);
        Frames(1);
    }
}

TEST_F(CarModelsTest, EachModelHasItsOwnCharacter) {
    // A set drops duplicates, so a size of six further down proves that no two models share a
    // mass, a power or an id.
    std::set<float> masses, powers;
    std::set<std::string> ids;
    for (const CarModelTraits& traits : CarModels::All()) {
        masses.insert(traits.vehicle.mass);
        powers.insert(traits.vehicle.engine.maxPower);
        ids.insert(traits.carId);
        EXPECT_GT(traits.vehicle.engine.maxTorque, 0.0f) << traits.name;
        EXPECT_FALSE(traits.vehicle.differentials.empty()) << traits.name;
    }
    EXPECT_EQ(masses.size(), 6u);
    EXPECT_EQ(powers.size(), 6u);
    EXPECT_EQ(ids.size(), 6u);
    const CarModelTraits* sports = CarModels::Find("Sports Coupe");
    const CarModelTraits* hatch = CarModels::Find("Hatchback");
    ASSERT_TRUE(sports && hatch);
    // Compares power per unit of mass. The right side is worked from left to right, so it is twice
    // the hatchback's ratio: at 60 / 1000 = 0.06 the coupe would need more than 0.12.
    EXPECT_GT(sports->vehicle.engine.maxPower / sports->vehicle.mass,
              2.0f * hatch->vehicle.engine.maxPower / hatch->vehicle.mass);
    EXPECT_EQ(CarModels::Find("SUV")->vehicle.differentials.size(), 2u) << "all-wheel drive";
    // An unknown name gives a null pointer, not a default model.
    EXPECT_EQ(CarModels::Find("Nope"), nullptr);
}

TEST_F(CarModelsTest, EveryModelSettlesOnItsWheelsAndDrivesOff) {
    FlatRoad();
    // The cars stand side by side at x = -60, -40, -20, 0, 20 and 40, all facing +z, so that they
    // can drive at once without meeting. The lane check at the end repeats this formula and must
    // change with it.
    float x = -60.0f;
    std::vector<dt::VehicleController*> cars;
    for (const CarModelTraits& traits : CarModels::All()) {
        dt::GameObject* car = CarModels::Build(traits, nullptr);
        // Placed above the resting height of about 0.155, so each car drops onto its springs and
        // has to settle by itself.
        car->transform()->SetPosition(Vec3(x, 0.4f, 0.0f));
        x += 20.0f;
        cars.push_back(car->GetComponent<dt::VehicleController>());
    }
    Seconds(4.0f);
    for (dt::VehicleController* car : cars) {
        SCOPED_TRACE(car->gameObject()->name());
        for (const dt::WheelState& wheel : car->wheels()) EXPECT_TRUE(wheel.grounded);
        const Vec3 up = car->transform()->rotation() * Vec3(0.0f, 1.0f, 0.0f);
        // The y of the car's up axis is the cosine of its tilt; 0.999 allows about 2.6 degrees.
        EXPECT_GT(up.y, 0.999f);
        EXPECT_NEAR(car->transform()->position().y, 0.155f, 0.08f) << "the origin rests about 0.155 m up";
        EXPECT_LT(car->speed(), 0.5f);
        // A built car is parked, with its engine off and control refused, so both are switched on
        // before the input is given. The input is set once here and has to last through the five
        // seconds below.
        car->canControl = true;
        car->StartEngine();
        car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    }
    Seconds(5.0f);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        dt::VehicleController* car = cars[i];
        SCOPED_TRACE(car->gameObject()->name());
        EXPECT_GT(car->speed(), 30.0f);
        EXPECT_GT(car->transform()->position().z, 15.0f);
        const Vec3 forward = car->transform()->rotation() * Vec3(0.0f, 0.0f, 1.0f);
        // The z of the forward axis is the cosine of the turn away from +z, so it must stay above
        // about 0.9986.
        EXPECT_GT(forward.z, std::cos(glm::radians(3.0f))) << "keeps its heading";
        // The index gives back the starting lane: for i = 2 it is -60 + 40 = -20, and the car may
        // end between -25 and -15.
        EXPECT_NEAR(car->transform()->position().x, -60.0f + 20.0f * static_cast<float>(i), 5.0f);
    }
    // The visual wheels follow the controller.
    dt::Transform* wheel = cars[0]->transform()->FindChild("Wheels")->FindChild("Wheel FL");
    // Pose 0 belongs to the front left wheel, the same one that is looked up by name above. Only
    // the height is compared.
    Vec3 position;
    dt::Quat rotation;
    cars[0]->VisualWheelPose(0, position, rotation);
    EXPECT_NEAR(wheel->localPosition().y, position.y, 1e-4f);
}

// The world box of the mesh at `path`.
dt::Bounds Drawn(dt::GameObject* car, const std::string& path) {
    // A missing object or one without a renderer gives a default box, not a crash, so callers
    // assert that the box is not empty before they compare its sides.
    dt::Transform* t = At(car, path);
    if (!t) return {};
    auto* renderer = t->gameObject()->GetComponent<dt::MeshRenderer>();
    return renderer ? renderer->worldBounds() : dt::Bounds{};
}

TEST_F(CarModelsTest, LidsLieOnTheBodyAndWindowsStayInsideTheGlasshouse) {
    for (const CarModelTraits& traits : CarModels::All()) {
        SCOPED_TRACE(traits.name);
        // Without physics the car stays where it was built. The checks below set world boxes
        // against a height in the car's own axes, which agrees only while the car stands unturned
        // at the origin.
        dt::GameObject* car = CarModels::Build(traits, nullptr, false);
        Frames(1);
        const dt::Bounds body = Drawn(car, "Body");
        const dt::Bounds glass = Drawn(car, "Cabin");
        ASSERT_FALSE(body.empty());
        ASSERT_FALSE(glass.empty());
        EXPECT_LT(body.max.x - body.min.x, traits.size.x + 0.01f) << "no wider than the car";
        // The body's top line is where the hood is hinged.
        const float top = Local(car, At(car, "Parts/Hood")).y;
        EXPECT_GT(glass.max.y, top + 0.3f) << "the glasshouse stands on the body";
        const dt::Bounds hood = Drawn(car, "Parts/Hood/Panel");
        ASSERT_FALSE(hood.empty());
        // The lid's underside may be at most 0.1 above or below the hinge line, so it can neither
        // float nor sink far into the body.
        EXPECT_NEAR(hood.min.y, top, 0.1f) << "the hood lies on the body";
        EXPECT_GT(hood.max.z, body.max.z - 0.15f) << "and reaches the nose";
        // A model with a pickup bed still has a trunk panel, as the first test demands, but it is
        // not held to the body's top line or to the tail.
        if (!traits.pickupBed) {
            const dt::Bounds lid = Drawn(car, "Parts/Trunk/Panel");
            ASSERT_FALSE(lid.empty());
            EXPECT_NEAR(lid.min.y, top, 0.1f) << "the trunk lid lies on the body";
            EXPECT_LT(lid.min.z, body.min.z + 0.15f) << "and reaches the tail";
        }
        for (const char* pane : {"Parts/Door FL/Window FL/Panel", "Parts/Door FR/Window FR/Panel"}) {
            const dt::Bounds window = Drawn(car, pane);
            ASSERT_FALSE(window.empty()) << pane;
            EXPECT_GE(window.min.y, top - 0.05f) << pane << " above the door";
            EXPECT_LE(window.max.y, glass.max.y) << pane << " below the roof";
            EXPECT_LE(window.max.z, glass.max.z) << pane << " behind the windscreen's foot";
            // Taking the absolute value lets one limit serve both sides: half the car's width plus
            // 0.05.
            EXPECT_LE(std::abs(window.center().x), traits.size.x * 0.5f + 0.05f) << pane;
        }
        dt::GameObject::Destroy(car);
        Frames(1);
    }
}

TEST_F(CarModelsTest, AShowroomModelHasNoPhysics) {
    // Built straight from the catalogue with physics turned off. The meshes and the named parts
    // must still be there, down to the window of a rear door.
    dt::GameObject* car = CarModels::Build(*CarModels::Find("Sedan"), nullptr, false);
    Frames(1);
    EXPECT_EQ(car->GetComponent<dt::Rigidbody>(), nullptr);
    EXPECT_EQ(car->GetComponent<dt::VehicleController>(), nullptr);
    EXPECT_TRUE(car->GetComponentsInChildren<dt::Collider>().empty());
    EXPECT_FALSE(car->GetComponentsInChildren<dt::MeshRenderer>().empty());
    EXPECT_NE(At(car, "Parts/Door RR/Window RR"), nullptr);
}

}  // namespace
}  // namespace cars_test
