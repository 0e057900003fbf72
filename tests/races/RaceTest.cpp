// The single-player race on a small square circuit: the car swap, the held
// countdown, checkpoints and laps, the leaderboard, the reward by place, the
// best lap and leaving.
#include "tests/races/RaceFixture.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/LogCapture.h"

namespace race_test {
namespace {

// The names in track order, so that a test can compare which checkpoints show and where along the
// lap they are.
std::vector<std::string> ActiveCheckpoints(const Circuit& c) {
    std::vector<std::string> names;
    for (RaceWaypoint* checkpoint : c.checkpoints)
        if (checkpoint->gameObject()->activeSelf()) names.push_back(checkpoint->gameObject()->name());
    return names;
}

// Ordered by distance, allowing what the cars gain between two sorts (a
// sixth of a second at no more than `speed`).
bool OrderedByDistance(const BaseRace& race, float speed) {
    const auto& order = race.leaderboard();
    // Compares neighbours only, which is enough to catch a car listed well ahead of a farther one.
    // At 30 m/s the allowance is 30 / 6 + 0.5 = 5.5 m. A board with one car or none counts as
    // ordered.
    for (std::size_t i = 1; i < order.size(); ++i)
        if (order[i - 1]->GetTotalPassedDistance() < order[i]->GetTotalPassedDistance() - speed / 6.0f - 0.5f)
            return false;
    return true;
}

TEST_F(RaceTest, StartingSwapsTheOwnCarForAFreshDefaultCarAndFillsTheGridWithCatalogueCars) {
    Circuit c = MakeCircuit({10.0f, 10.0f, 10.0f});
    Start(c, 10.0f);
    ASSERT_EQ(c.race->cars.size(), 4u);
    EXPECT_FALSE(ownCar->activeSelf()) << "the own car is parked and hidden";
    RaceCar* own = c.race->playerCar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->gameObject()->name(), "coupe game") << "a fresh copy of the default car";
    EXPECT_EQ(PlayerCar::Car(), own->gameObject());
    // First out of the own car, then into the copy; nothing else may be handed over.
    EXPECT_EQ(handovers, (std::vector<bool>{false, true}));
    int players = 0;
    for (std::size_t i = 0; i < c.race->cars.size(); ++i) {
        RaceCar* car = c.race->cars[i].get();
        EXPECT_LT(glm::distance(car->transform()->position(), c.grid[i]->position()), 0.01f) << "slot " << i;
        ASSERT_NE(car->aiController.get(), nullptr);
        // The player's car has a driver component too, but with ControlCar off, so that it leaves
        // the controls alone. All the cars have the same waypoint path.
        EXPECT_EQ(car->aiController->ControlCar, !car->isPlayerCar);
        EXPECT_EQ(car->aiController->waypointsContainer.get(), c.path);
        // Counted over the whole grid, as exactly one car may be the player's.
        players += car->isPlayerCar ? 1 : 0;
        if (!car->isPlayerCar) {
            const std::string& name = car->gameObject()->name();
            EXPECT_TRUE(name == "hatch ai" || name == "coupe ai" || name == "van ai") << name;
            EXPECT_FALSE(car->gameObject()->GetComponent<EnterExitCar>()->enabled())
                << "an empty seat must not take the controls from the opponent's driver";
            EXPECT_EQ(car->transform()->parent(), c.race->transform());
            EXPECT_NE(
                std::find(AIRacer::RANDOM_NAMES.begin(), AIRacer::RANDOM_NAMES.end(), car->racer->GetName()),
                AIRacer::RANDOM_NAMES.end());
        } else {
            EXPECT_EQ(car->racer->GetName(), GameState::Nickname());
        }
    }
    EXPECT_EQ(players, 1);
    Steps(2);
    for (RaceCar* opponent : Opponents(c)) EXPECT_TRUE(opponent->car->canControl);
    EXPECT_EQ(c.race->CurrentStage, Mission::Stage::COUNTDOWN);
    EXPECT_EQ(c.race->leaderboard().size(), 4u) << "the leaderboard is made with the countdown";
}

TEST_F(RaceTest, TheCountdownHoldsEveryCarUntilOneSecondAfterGo) {
    Circuit c = MakeCircuit({15.0f, 15.0f, 15.0f});
    Start(c, 15.0f);
    std::vector<dt::Vec3> grid;
    for (const auto& car : c.race->cars) grid.push_back(car->transform()->position());
    // The first text is read before any time has passed. The half second that follows puts the
    // later readings in the middle of each second, at 1.5, 2.5 and 3.5 s, well away from the
    // moments when the text changes.
    std::vector<std::string> shown{c.panel->countdownText->text()};
    Seconds(0.5f);
    for (int second = 0; second < 3; ++second) {
        Seconds(1.0f);
        shown.push_back(c.panel->countdownText->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO"}));
    // Now at 3.9 s: GO is shown but the cars are still held until about 4 s. This is why other
    // tests let 4.1 s pass before they expect a running race.
    Seconds(0.4f);
    EXPECT_EQ(c.race->CurrentStage, Mission::Stage::COUNTDOWN);
    for (std::size_t i = 0; i < c.race->cars.size(); ++i) {
        EXPECT_EQ(c.race->cars[i]->car->input().handbrake, 1.0f);
        EXPECT_LT(glm::distance(c.race->cars[i]->transform()->position(), grid[i]), 0.01f) << "held";
    }
    EXPECT_TRUE(ActiveCheckpoints(c).empty()) << "no checkpoint before the start";
    Seconds(0.2f);
    EXPECT_EQ(c.race->CurrentStage, Mission::Stage::PLAYING);
    EXPECT_FALSE(PlayerCar::Car()->GetComponent<Gasoline>()->enabled()) << "no fuel is used in a race";
    // Half a second at 15 m/s is about 7.5 m, so more than 5 m shows that a car was really
    // released and not just nudged.
    Seconds(0.5f);
    for (std::size_t i = 0; i < c.race->cars.size(); ++i) {
        EXPECT_EQ(c.race->cars[i]->car->input().handbrake, 0.0f);
        EXPECT_GT(glm::distance(c.race->cars[i]->transform()->position(), grid[i]), 5.0f) << "released";
    }
    EXPECT_EQ(ActiveCheckpoints(c), (std::vector<std::string>{"Checkpoint 0", "Checkpoint 1"}))
        << "only the next two checkpoints show";
}

struct PlaceCase {
    const char* name;
    float playerSpeed;
    std::vector<float> opponents;
    int place;  // 0-based
    int reward;
};

TEST_F(RaceTest, ThreeLapsEndTheRaceAtTheFinishLineAndPayTheRewardOfThePlaceOnce) {
    // The speeds alone decide the place, as the cars slide through each other. The reward of 500
    // halves with each place and drops fractions: 250 for second, and for fourth 62 and not 62.5.
    const std::vector<PlaceCase> cases = {
        {"first", 30.0f, {20.0f, 22.0f, 24.0f}, 0, 500},
        {"second", 26.0f, {20.0f, 22.0f, 30.0f}, 1, 250},
        {"last", 18.0f, {20.0f, 22.0f, 24.0f}, 3, 62},
    };
    for (const PlaceCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row needs a world of its own. The first call ends the SetUp that the framework ran,
        // and the last row's SetUp is left for the framework's own TearDown; keep the three calls
        // in this order.
        TearDown();
        Restart();
        SetUp();
        Circuit c = MakeCircuit(row.opponents);
        PathMover* player = Start(c, row.playerSpeed);
        ASSERT_NE(player, nullptr);
        Seconds(4.1f);
        bool flagBeforeFinalLap = false, orderedThroughout = true;
        int frames = 0;
        // Counts steps in batches of eight, and the bound ends the loop if the race never
        // finishes.
        while (c.race->Started() && frames < 64 * 120) {
            Steps(8);
            frames += 8;
            // The final lap begins when two are completed, so before that the last checkpoint must
            // not show the finish flag.
            if (c.race->completedLaps < 2 && c.checkpoints.back()->FinishShown()) flagBeforeFinalLap = true;
            orderedThroughout = orderedThroughout && OrderedByDistance(*c.race, 30.0f);
        }
        ASSERT_FALSE(c.race->Started()) << "the race ends";
        EXPECT_TRUE(c.race->Success());
        EXPECT_EQ(c.race->completedLaps, 3);
        // Three laps of the 400 m square from a grid 10 to 18 m behind the line.
        EXPECT_GT(player->travelled, 1190.0f);
        // The way to the middle of the line is 1210 to 1218 m. The last box reaches 6 m in front
        // of it and a car's nose about 2 m more, so the race may end some 8 m early; the limits
        // leave room for that.
        EXPECT_LT(player->travelled, 1225.0f);
        EXPECT_FALSE(flagBeforeFinalLap);
        EXPECT_TRUE(orderedThroughout);
        EXPECT_EQ(c.race->PlayerPlace(), row.place);
        EXPECT_EQ(account->Money(), row.reward);
        EXPECT_EQ(c.panel->reward->text(), std::to_string(row.reward));
        EXPECT_EQ(ends, std::vector<bool>{true});
        // Runs on after the end, to catch a second payment or a car let go again.
        Seconds(2.0f);
        EXPECT_EQ(account->Money(), row.reward) << "paid once";
        for (const auto& car : c.race->cars)
            EXPECT_EQ(car->car->input().handbrake, 1.0f) << "held after the finish";
        EXPECT_TRUE(ActiveCheckpoints(c).empty());
    }
}

TEST_F(RaceTest, OnlyThePlayersCarReachesCheckpoints) {
    Circuit c = MakeCircuit({40.0f, 40.0f, 40.0f});
    // At speed 0 the player's car stays on its slot even when the handbrake is off, so a
    // checkpoint counted here could only be an opponent's doing.
    Start(c, 0.0f);
    // About 15 s at 40 m/s is 600 m, one and a half laps through the boxes.
    Seconds(4.1f + 15.0f);  // the opponents go round more than once
    EXPECT_EQ(c.race->currentWaypoint, 0);
    EXPECT_EQ(c.race->completedLaps, 0);
    EXPECT_TRUE(c.race->Started());
    EXPECT_EQ(c.race->PlayerPlace(), 3) << "the leaderboard still follows them";
}

TEST_F(RaceTest, TheBestLapIsTheFirstLapUntilAFasterOneAndIsKeptPerRace) {
    struct Case {
        const char* name;
        float stored;                  // before the race; 0: none
        std::vector<float> lapSpeeds;  // the player's speed on each lap
        int bestLap;                   // 1-based lap whose time is stored; 0: the stored one stays
    };
    const std::vector<Case> cases = {
        {"first lap stored, slower laps do not replace it", 0.0f, {25.0f, 20.0f, 15.0f}, 1},
        {"a faster later lap replaces it", 0.0f, {20.0f, 15.0f, 30.0f}, 3},
        {"a stored faster lap stays", 5.0f, {25.0f, 25.0f, 25.0f}, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TearDown();
        Restart();
        SetUp();
        // The key is the mission id followed by _best_time. It is stored before the circuit is
        // built, so that the race finds it whenever it reads it.
        if (row.stored > 0.0f) dt::Prefs::SetFloat("square_best_time", row.stored);
        Circuit c = MakeCircuit({10.0f, 10.0f, 10.0f});
        PathMover* player = Start(c, row.lapSpeeds[0]);
        Seconds(3.9f);
        // Steps singly over the last tenth of a second, so that the test's clock starts within a
        // step of the race's own.
        for (int i = 0; i < 600 && c.race->CurrentStage != Mission::Stage::PLAYING; ++i) Steps(1);
        std::vector<float> lapTimes;
        int lap = 0;
        float lapStart = 0.0f, clock = 0.0f;
        // The test keeps its own clock from the fixed steps, so the race's stored time is checked
        // against one measured independently.
        while (c.race->Started() && clock < 200.0f) {
            Steps(1);
            clock += dt::Time::fixedDeltaTime();
            if (c.race->completedLaps != lap) {
                lap = c.race->completedLaps;
                lapTimes.push_back(clock - lapStart);
                lapStart = clock;
                // The new speed applies from the line onwards. There is no entry for a lap after
                // the third, hence the check. In the second case the laps take roughly 20, 27 and
                // 13 s, so the third is the best.
                if (lap < 3) player->speed = row.lapSpeeds[static_cast<std::size_t>(lap)];
            }
        }
        ASSERT_EQ(lapTimes.size(), 3u);
        // In the last case a lap at 25 m/s takes at least 16 s and can't beat the stored 5 s, so
        // the stored time is the one expected.
        const float expected =
            row.bestLap == 0 ? row.stored : lapTimes[static_cast<std::size_t>(row.bestLap - 1)];
        // The default of -1 makes a missing entry fail the comparison.
        EXPECT_NEAR(dt::Prefs::GetFloat("square_best_time", -1.0f), expected, 0.05f);
        EXPECT_NEAR(c.race->bestTime, expected, 0.05f);
    }
}

TEST_F(RaceTest, LeavingARunningRaceFailsItFirstAndGivesTheOwnCarBackWhereTheCopyStopped) {
    struct Case {
        const char* name;
        float leaveAfter;  // seconds after the start
        bool finishedFirst;
    };
    // Two seconds fall within the countdown. Nine seconds leave about five of racing, some 110 m
    // at 22 m/s, so the single lap of 400 m is still under way.
    const std::vector<Case> cases = {
        {"during the countdown", 2.0f, false},
        {"while racing", 9.0f, false},
        {"after the finish", 0.0f, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TearDown();
        Restart();
        SetUp();
        Circuit c = MakeCircuit({20.0f, 20.0f, 20.0f}, 1);
        Start(c, 22.0f);
        if (row.finishedFirst) {
            Seconds(4.1f);
            for (int i = 0; i < 1000 && c.race->Started(); ++i) Steps(8);
            ASSERT_TRUE(c.race->Success());
        } else {
            Seconds(row.leaveAfter);
        }
        // Kept as references and not as plain pointers, because they read as null once the objects
        // are destroyed, which is what the check further down needs.
        std::vector<dt::Ref<dt::GameObject>> gone;
        for (RaceCar* opponent : Opponents(c)) gone.emplace_back(opponent->gameObject());
        ASSERT_EQ(gone.size(), 3u);
        dt::GameObject* copy = c.race->playerCar()->gameObject();
        gone.emplace_back(copy);
        // Position and money are noted before leaving, as the exit destroys the copy and must not
        // pay anything.
        const dt::Vec3 stoppedAt = copy->transform()->position();
        const int paid = account->Money();
        // Forgets the swap made at the start, so that the list compared below holds only the swap
        // back.
        handovers.clear();

        c.race->OnRaceExit();
        EXPECT_FALSE(c.race->Started()) << "no mission left started";
        EXPECT_TRUE(c.race->Finished());
        // A race left while running ends as failed; one already won keeps its success, and the
        // exit must not add a second end.
        EXPECT_EQ(c.race->Success(), row.finishedFirst);
        EXPECT_EQ(ends, std::vector<bool>{row.finishedFirst}) << "one end, failed when left running";
        EXPECT_EQ(account->Money(), paid) << "leaving pays nothing";
        EXPECT_EQ(c.race->CurrentStage, Mission::Stage::DISABLED);
        EXPECT_TRUE(c.race->cars.empty());
        EXPECT_TRUE(c.race->leaderboard().empty());
        EXPECT_EQ(c.race->playerCar(), nullptr);
        EXPECT_EQ(handovers, (std::vector<bool>{false, true}));
        EXPECT_EQ(PlayerCar::Car(), ownCar);
        EXPECT_TRUE(ownCar->activeSelf());
        // The own car returns where the copy stopped, not where it was parked before the race.
        EXPECT_LT(glm::distance(ownCar->transform()->position(), stoppedAt), 0.01f);
        EXPECT_TRUE(ownCar->GetComponent<Gasoline>()->enabled()) << "fuel is used again";
        Steps(2);  // the end of the frame takes the destroyed cars
        for (const dt::Ref<dt::GameObject>& car : gone)
            EXPECT_EQ(car.get(), nullptr) << "the opponents and the copy are gone";
        // A further second, in case something still running fills the leaderboard or shows a
        // checkpoint again.
        Seconds(1.0f);
        EXPECT_TRUE(ActiveCheckpoints(c).empty());
        EXPECT_EQ(c.race->leaderboard().size(), 0u) << "no leaderboard runs on";
    }
}

TEST(RaceRewardTest, TheRewardHalvesWithEveryPlaceAndReachesNothingFarDown) {
    struct Case {
        std::int32_t reward;
        int place;  // 0-based
        std::int32_t paid;
    };
    // A reward of 500 is down to 1 at place 8 and to 0 from place 9. Places of 32 and more are
    // listed because shifting a 32-bit number that far is undefined in C++ and may leave it
    // unchanged, which would pay the full reward. A negative place, no place at all, pays nothing.
    const std::vector<Case> cases = {
        {500, 0, 500}, {500, 1, 250},  {500, 2, 125},    {500, 3, 62},     {500, 4, 31},
        {500, 8, 1},   {500, 9, 0},    {500, 31, 0},     {500, 32, 0},     {500, 33, 0},
        {500, 64, 0},  {500, 1000, 0}, {1 << 30, 30, 1}, {1 << 30, 31, 0}, {500, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseRace::RewardForPlace(c.reward, c.place), c.paid) << c.reward << " at place " << c.place;
}

TEST(RaceLeaderboardTest, TiesEndInTheOrderTheExchangesLeave) {
    struct Case {
        std::vector<float> distances;  // of A, B, C, ... in that order
        std::string order;
    };
    // The farthest car comes first. Ties follow a fixed rule but not the original order: {1, 1, 0}
    // gives BAC, where a stable sort would give ABC, while {5, 5} keeps AB. Another sorting method
    // would therefore fail here even if it sorted correctly.
    const std::vector<Case> cases = {
        {{1, 1, 0}, "BAC"}, {{2, 1, 1, 0}, "ACBD"}, {{5, 5, 7}, "CBA"},
        {{5, 5}, "AB"},     {{0, 3, 1, 2}, "BDCA"}, {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> cars;
        // Each car is a letter, so that the key function can find its distance again with car -
        // 'A' after cars have changed places.
        for (std::size_t i = 0; i < c.distances.size(); ++i) cars.push_back(static_cast<char>('A' + i));
        BaseRace::ExchangeSort(cars,
                               [&c](char car) { return c.distances[static_cast<std::size_t>(car - 'A')]; });
        EXPECT_EQ(std::string(cars.begin(), cars.end()), c.order);
    }
}

TEST_F(RaceTest, ACarsProgressRunsOnThroughEachWaypointOfUnequalStretches) {
    dt::GameObject* root = dt::GameObject::Create("Path");
    auto* path = root->AddComponent<dt::WaypointsContainer>();
    // Stretches of 10, 40 and 5 m, then back.
    path->waypoints = {dt::Vec3(0, 0, 10), dt::Vec3(0, 0, 50), dt::Vec3(0, 0, 55), dt::Vec3(0, 0, 0)};
    path->passDistance = 1.0f;
    dt::GameObject* car = BuildCar("car", nullptr);
    // Inactive while the driver gets its path and the mover its speed, so that no component starts
    // without them.
    car->SetActive(false);
    auto* driver = car->AddComponent<RaceDriver>();
    driver->waypointsContainer = path;
    auto* raceCar = car->AddComponent<RaceCar>();
    auto* mover = car->AddComponent<PathMover>();
    mover->path = path;
    mover->speed = 8.0f;
    car->SetActive(true);
    // One step first, so that both distances have a starting value and only their growth is
    // compared.
    Steps(1);
    float last = raceCar->GetTotalPassedDistance();
    float moved = mover->travelled;
    float worst = 0.0f;
    for (int i = 0; i < 64 * 20; ++i) {
        Steps(1);
        // Compares the gain of a single step with what the car really moved in it. A jump at a
        // waypoint shows at once here, where a comparison of the totals at the end could let one
        // jump cancel another.
        const float gain = raceCar->GetTotalPassedDistance() - last;
        worst = std::max(worst, std::abs(gain - (mover->travelled - moved)));
        last = raceCar->GetTotalPassedDistance();
        moved = mover->travelled;
    }
    // Makes sure that the car passed all four waypoints; otherwise the limit below would hold
    // without having been put to the test.
    EXPECT_GE(driver->totalWaypointPassed, 4);
    // A waypoint counts as passed a pass distance before it, so the turns
    // back at 55 m and 0 m may add up to twice that; a stretch of another
    // length must add nothing.
    EXPECT_LT(worst, 2.0f * path->passDistance + 0.5f)
        << "the distance follows the car without jumps at the waypoints";
}

}  // namespace
}  // namespace race_test
