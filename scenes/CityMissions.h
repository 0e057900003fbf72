#pragma once
// The city's missions, built after the economy (a mission finds the money and
// the sun when it is created): the mission manager, the mission panel, the
// navigation markers' canvas, and the delivery job from the delivery_start lot
// to the delivery_finish lot.
//
// Object names the scenarios use: "Mission offer" (the panel shown in a start
// trigger), "Start mission" (its button), "Mission locked" (the lock timer
// shown instead while the job is locked), "Mission timer", "Give up mission",
// "Mission done", "Mission failed", "Delivery mission", "Target marker".
#include <string>

#include "content/city/CityLayout.h"
#include "missions/MissionTrigger.h"
#include "missions/MissionUI.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

// What the delivery job pays, and its time and lock.
inline constexpr int kCityDeliveryReward = 500;
inline constexpr float kCityDeliverySeconds = 240.0f;
inline constexpr float kCityDeliveryLockMinutes = 30.0f;

void BuildCityMissions(const CityLayout& city);

class Mission;

// What sets one job's mission panel apart; the look is the same for every job.
struct CityMissionPanelOptions {
    const char* canvasName = "Mission panel";
    const char* titleId = "";  // localization ids
    const char* offerId = "";
    const char* startId = "missions_start";  // the start button's label; none: left blank
    const char* doneId = "missions_success";
    float offerY = 440.0f;  // the offer's bottom edge on the reference screen
    bool timer = true;      // a "Mission timer" while the job runs
};

// A new canvas for a mission panel, its sorting order over the overlays.
dt::GameObject* CreateCityMissionCanvas(const char* name);
// The panel's offer, running, timer and result objects under its canvas, wired
// to `panel` (a component on that canvas).
void FillCityMissionPanel(MissionUI& panel, const CityMissionPanelOptions& options);

// A mission panel of the delivery's look; `Panel` is MissionUI or a job's own kind of it.
template <class Panel = MissionUI>
Panel* BuildCityMissionPanel(const CityMissionPanelOptions& options) {
    auto* panel = CreateCityMissionCanvas(options.canvasName)->AddComponent<Panel>();
    FillCityMissionPanel(*panel, options);
    return panel;
}

// A job's start or finish volume of `size` under `mission`, standing on `lot` and
// turned with it, that the player's car sets off once stopped inside.
MissionTrigger* AddCityMissionTrigger(const std::string& name, dt::Transform* mission, const CityLot& lot,
                                      MissionTrigger::Type type, const dt::Vec3& size);

// The job's result stays on screen for a moment, then hides.
void HideCityMissionResultLater(Mission& mission, MissionUI& panel);

}  // namespace drivetown
