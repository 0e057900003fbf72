/*
 * Checks that a tuning behaviour hands each command on to the behaviour set as its target,
 * unchanged and in order, and does nothing when there is none. A recording car at the end of the
 * chain turns the calls into text, which is compared as a whole list. A last test covers the plate
 * marker, which passes its text to listeners.
 */
#include "tuning/TuningBehaviour.h"

#include <string>
#include <vector>

#include "tests/platform/engine/EngineFixture.h"
#include "tuning/TuningMarkers.h"

using namespace drivetown;

namespace dt::test {
namespace {

// Records every command it gets, as "<operation> <value>".
class RecordingCar : public TuningBehaviour {
public:
    // Kept in order of arrival, so a lost, doubled or reordered command makes the comparison fail.
    std::vector<std::string> got;
    void SetEngine(int v) override { got.push_back("engine " + std::to_string(v)); }
    void SetSuspension(int v) override { got.push_back("suspension " + std::to_string(v)); }
    void SetBrakes(int v) override { got.push_back("brakes " + std::to_string(v)); }
    void SetChassisColor(int v) override { got.push_back("chasis " + std::to_string(v)); }
    // std::to_string writes floats with six decimals, so 0.25 is recorded as "tint 0.250000". The
    // expected list has to use that form.
    void SetGlassTint(float v) override { got.push_back("tint " + std::to_string(v)); }
    void SetWheel(int v) override { got.push_back("wheel " + std::to_string(v)); }
    void SetWheelColor(int v) override { got.push_back("wheel color " + std::to_string(v)); }
    void SetFrontClearance(float v) override { got.push_back("front " + std::to_string(v)); }
    void SetRearClearance(float v) override { got.push_back("rear " + std::to_string(v)); }
    void SetCarNumber(const std::string& v) override { got.push_back("number " + v); }
    void SetSpoiler(int v) override { got.push_back("spoiler " + std::to_string(v)); }
    void SetHood(int v) override { got.push_back("hood " + std::to_string(v)); }
    void SetWheelCamber(float v) override { got.push_back("camber " + std::to_string(v)); }
    void SetDoors(int v) override { got.push_back("doors " + std::to_string(v)); }
};

// A service keeps the base behaviour.
class Service : public TuningBehaviour {};

// No two numbers sent are equal, so a command that is forwarded to the wrong setter or with
// another's value shows up in the record. The fractions are exact in binary, which keeps their
// text exact too.
void SendAll(TuningBehaviour& t) {
    t.SetEngine(1);
    t.SetSuspension(2);
    t.SetBrakes(3);
    t.SetChassisColor(4);
    t.SetGlassTint(0.25f);
    t.SetWheel(5);
    t.SetWheelColor(6);
    t.SetFrontClearance(0.5f);
    t.SetRearClearance(0.75f);
    t.SetCarNumber("XY 1");
    t.SetSpoiler(7);
    t.SetHood(8);
    t.SetWheelCamber(0.125f);
    t.SetDoors(9);
}

TEST_F(EngineTest, TheBasePassesEveryCommandOnWithItsValue) {
    auto* car = GameObject::Create("Car")->AddComponent<RecordingCar>();
    auto* menu = GameObject::Create("Menu")->AddComponent<Service>();
    auto* service = GameObject::Create("Service")->AddComponent<Service>();
    // Two links, menu to service to car, so a command has to be passed on twice before it is
    // recorded.
    menu->SetPassBehaviour(service);
    service->SetPassBehaviour(car);
    SendAll(*menu);
    EXPECT_EQ(car->got, (Strings{"engine 1", "suspension 2", "brakes 3", "chasis 4", "tint 0.250000",
                                 "wheel 5", "wheel color 6", "front 0.500000", "rear 0.750000", "number XY 1",
                                 "spoiler 7", "hood 8", "camber 0.125000", "doors 9"}));
}

TEST_F(EngineTest, WithoutACarToPassToCommandsDoNothing) {
    auto* car = GameObject::Create("Car")->AddComponent<RecordingCar>();
    auto* service = GameObject::Create("Service")->AddComponent<Service>();
    // No target has been set yet, so the commands must end here without a crash.
    SendAll(*service);
    service->SetPassBehaviour(car);
    GameObject::Destroy(car->gameObject());
    // Runs a frame so that the destruction has gone through before commands are sent again. From
    // here on the local car pointer must not be used.
    Frames(1);
    SendAll(*service);  // the car is gone: the reference reads as none
    EXPECT_EQ(service->PassBehaviour(), nullptr);
}

TEST_F(EngineTest, ThePlateMarkerHandsTheTextOn) {
    auto* plate = GameObject::Create("Plate")->AddComponent<CarNumber>();
    std::vector<std::string> shown;
    plate->onNumberUpdate.AddListener([&](std::string text) { shown.push_back(text); });
    plate->UpdateNumber("AB 12");
    EXPECT_EQ(shown, (Strings{"AB 12"}));
}

}  // namespace
}  // namespace dt::test
