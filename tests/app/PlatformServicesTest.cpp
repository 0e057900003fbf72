// The platform services in the game's scenes: an achievement a mission
// unlocks in the city shows on the menu's achievements screen after a
// restart; the analytics reporter hears the city's mission.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SceneTestFixture.h"
#include "missions/DeliveryMission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/analytics/Analytics.h"
#include "platform/games_service/GamesService.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"
#include "scenes/CityServices.h"
#include "services/GamesService.h"

namespace {

using app_test::CitySceneFixture;

class PlatformServicesTest : public CitySceneFixture {
protected:
    void SetUp() override {
        CitySceneFixture::SetUp();
        folder = std::filesystem::path(::testing::TempDir()) / "platform_services";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        dt::GamesService::SetFolder(folder);
        dt::Analytics::SetFolder(folder);
    }
    void TearDown() override {
        CitySceneFixture::TearDown();
        std::filesystem::remove_all(folder);
    }

    // Taps the middle of the named interface element.
    static void TapNamed(const char* name) {
        dt::RectTransform* target = nullptr;
        for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>())
            if (rect->gameObject()->name() == name) target = rect;
        ASSERT_NE(target, nullptr) << name;
        const dt::Vec2 centre = target->screenRect().center();
        Tap(dt::Vec2(centre.x, static_cast<float>(dt::Screen::height()) - centre.y));
    }

    std::filesystem::path folder;
};

TEST_F(PlatformServicesTest, AnAchievementAMissionUnlockedShowsOnTheAchievementsScreenAfterARestart) {
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames(2);
    auto* delivery = dt::GameObject::FindFirst<DeliveryMission>();
    ASSERT_NE(delivery, nullptr);
    delivery->StartMission();
    Frames(1);
    delivery->FinishMission(true);
    Frames(1);
    ASSERT_TRUE(dt::GamesService::IsUnlocked(kDeliveryAchievement));

    // A restart: the run's objects and the signed-in state go; the profile stays on disk.
    dt::Engine::Instance().ResetForTests();
    dt::GamesService::SignOut();
    RegisterBuildList(dt::Engine::Instance());
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    Frames(2);
    auto* screen = dt::GameObject::FindFirst<AchievementsScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->panel->activeSelf());
    TapNamed("Achievements button");
    EXPECT_TRUE(screen->panel->activeSelf());
    EXPECT_TRUE(screen->ShowsUnlocked(kDeliveryAchievement));
    EXPECT_FALSE(screen->ShowsUnlocked(kRefuelAchievement));

    // The mission's start and end were reported as they happened.
    std::ifstream in(dt::Analytics::FilePath());
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto start = all.find("\"event\":\"mission_start\"");
    const auto end = all.find("\"event\":\"mission_complete\"");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(start, end);
}

}  // namespace
