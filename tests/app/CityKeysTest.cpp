// The city's desktop keys press what a tap would: the driver's door, "Get in",
// "Get out", the horn and the radio.
#include <gtest/gtest.h>

#include "core/controller/GameController.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "interaction/devices/MusicPlayer.h"
#include "tests/app/SceneTestFixture.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/player/EnterExitCar.h"

using namespace drivetown;

namespace app_test {
namespace {

// Plays the city through injected keys and checks the effect of each in the game's own state.
// SetUp loads the scene on foot and moves the player to the point where the car's seat lets people
// out, then waits a second so the car is noticed. The single test is one continuous story: the
// horn and radio checks need the player to have got in first, and getting out comes last.
class CityKeysTest : public CitySceneFixture {
protected:
    void SetUp() override {
        CitySceneFixture::SetUp();
        dt::Engine::Instance().LoadScene(build_index::kCity);
        Frames();
        game = dt::GameObject::FindFirst<GameController>();
        ASSERT_NE(game, nullptr);
        ASSERT_FALSE(game->IsPlayerInCar());
        // At the driver's door, where "Get in" can show.
        const EnterExitCar* seat = PlayerCar::Car()->GetComponentInChildren<EnterExitCar>(true);
        ASSERT_TRUE(seat && seat->getOutPosition.get());
        PlayerCar::Player()->transform()->SetPosition(seat->getOutPosition->position());
        Seconds(1.0);  // the scans find the car beside the player
    }
    bool DoorOpen() const {
        // With no car, or a car without CarBehaviour, the door counts as closed.
        const CarBehaviour* parts =
            PlayerCar::Car() ? PlayerCar::Car()->GetComponent<CarBehaviour>() : nullptr;
        return parts && parts->IsCarPartOpened(CarPartType::DOOR_FL);
    }
    // Waits up to `seconds` for `done`.
    template <class F>
    static bool Within(double seconds, F done) {
        // The time limit becomes a whole number of frames. The condition is tested before each
        // frame, so waiting stops as soon as it holds, and once more on return to include the last
        // frame.
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && !done(); ++i) Frames();
        return done();
    }
    GameController* game = nullptr;
};

TEST_F(CityKeysTest, GettingInOpensTheDoorFirstThenGetsInAndOut) {
    PressKey(dt::Key::F);
    ASSERT_TRUE(Within(3.0, [this] { return DoorOpen(); })) << "F did not open the driver's door";
    EXPECT_FALSE(game->IsPlayerInCar());
    bool in = false;
    // A single press may come before getting in is possible, so F is tried up to 20 times with
    // half a second each, ten seconds at most. The loop has to stop on success, since F in the car
    // gets the player out again.
    for (int i = 0; i < 20 && !in; ++i) {
        PressKey(dt::Key::F);
        in = Within(0.5, [this] { return game->IsPlayerInCar(); });
    }
    ASSERT_TRUE(in) << "F did not get the player in";

    int horns = 0;
    int key = 0;
    // Only the address of key is used, never its value. The callback counts into the local horns.
    GlobalEvents::onCarHorn.Subscribe(GlobalEvents::GlobalDelegate<dt::VehicleController*>::Callable(
        &key, [&horns](dt::VehicleController*) { ++horns; }));
    // The key is held down for three frames, then released.
    dt::Input::InjectKeyDown(dt::Key::H);
    Frames(3);
    dt::Input::InjectKeyUp(dt::Key::H);
    Frames(2);
    EXPECT_GE(horns, 1) << "H did not sound the horn";

    MusicPlayer* radio = PlayerCar::Car()->GetComponentInChildren<MusicPlayer>();
    ASSERT_NE(radio, nullptr);
    // The radio may start on or off, so the test looks for a change and not for a fixed state.
    const bool playing = radio->IsPlaying();
    PressKey(dt::Key::R);
    EXPECT_TRUE(Within(1.0, [&] { return radio->IsPlaying() != playing; })) << "R did not switch the radio";

    bool out = false;
    for (int i = 0; i < 20 && !out; ++i) {
        PressKey(dt::Key::F);
        out = Within(0.5, [this] { return !game->IsPlayerInCar(); });
    }
    EXPECT_TRUE(out) << "F did not get the player out";
}

}  // namespace
}  // namespace app_test
