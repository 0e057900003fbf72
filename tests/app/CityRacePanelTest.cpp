// The race panel over the city's overlay, laid out on screens of a few
// shapes: while a race is driven, none of its rows and buttons covers one of
// the overlay's controls in the car (the switches along the top, the car's
// buttons, the fuel gauge and its refill, the settings, the hints switch and
// the pause button down the right edge, the map; shown or not at the moment).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/controller/GameController.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "scenes/BuildList.h"
#include "tests/app/SceneTestFixture.h"

using namespace drivetown;

namespace app_test {
namespace {

class CityRacePanelTest : public CitySceneFixture {};

dt::RectTransform* Named(const std::string& name) {
    for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>(true))
        if (rect->gameObject()->name() == name) return rect;
    return nullptr;
}

bool Overlap(const dt::UiRect& a, const dt::UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(CityRacePanelTest, WhileARaceIsDrivenThePanelCoversNoControlOfTheOverlay) {
    dt::Prefs::SetInt(GameController::PLAYER_IN_CAR_KEY, 1);
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames();
    ASSERT_NE(dt::GameObject::FindFirst<GameController>(), nullptr);
    // What a running race shows.
    for (const char* shown : {"Race game", "Race running"}) {
        dt::RectTransform* rect = Named(shown);
        ASSERT_NE(rect, nullptr) << shown;
        rect->gameObject()->SetActive(true);
    }
    std::vector<std::string> panel = {"Leave race", "Give up race", "Race clock"};
    for (int row = 1; row <= 8; ++row) panel.push_back("Race row " + std::to_string(row));
    const char* overlay[] = {"Settings button", "Hints",     "Pause button", "Exit button",
                             "Camera button",   "Left",      "Hazard",       "Right",
                             "Lights",          "Horn",      "Fuel gauge",   "AcceptButton",
                             "Minimap frame",   "Map button"};
    for (const dt::Vec2 screen :
         {dt::Vec2(1280, 720), dt::Vec2(1920, 1080), dt::Vec2(1600, 720), dt::Vec2(1024, 768)}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + " x " +
                     std::to_string(static_cast<int>(screen.y)));
        dt::UiSystem::Instance().SetScreenSize(screen);
        Frames(2);
        for (const std::string& part : panel) {
            dt::RectTransform* mine = Named(part);
            ASSERT_NE(mine, nullptr) << part;
            for (const char* control : overlay) {
                dt::RectTransform* theirs = Named(control);
                ASSERT_NE(theirs, nullptr) << control;
                EXPECT_FALSE(Overlap(mine->screenRect(), theirs->screenRect()))
                    << part << " covers " << control;
            }
        }
    }
}

}  // namespace
}  // namespace app_test
