#pragma once
// NetworkRaceCar: a race car of the online race, one per player's networked
// car on every client. The owner's own car measures its progress along the
// race's waypoint path (as every race car does) and publishes it as the
// player property "passed_distance" at most every DISTANCE_UPDATE_TIME
// seconds, and only when it changed; everybody else's copy reads that
// property of its owner.
//
// Mended, compared with a plain reading of the progress rule:
//   - a distance below 0 (a car still behind the first waypoint on the grid)
//     is published as 0: the server refuses a negative distance, and a client
//     refused often enough is disconnected;
//   - a received distance that is not finite or is negative is ignored: the
//     car keeps the last good one (0 until there is one), logged once per car.
//
// Limits: main thread only.
#include <cstdint>
#include <optional>

#include "online/PlayerHolder.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/net/NetworkView.h"
#include "races/RaceCar.h"

namespace drivetown {

class NetworkRaceCar : public RaceCar {
public:
    static constexpr float DISTANCE_UPDATE_TIME = 0.2f;

    // The owner of the car's network view (set when enabled while connected).
    PlayerHolder player;
    // Progress updates published so far.
    int publishedUpdates = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    float GetTotalPassedDistance() const override;

    // Whether this is the local player's own car (its view is ours).
    bool IsOwn() const;
    dt::NetworkView* view() const { return view_.get(); }

protected:
    // Sends one progress update; virtual so a test can watch it.
    virtual void Publish(float distance);

private:
    dt::Routine Progress();

    dt::Ref<dt::NetworkView> view_;
    dt::RoutineHandle progress_;
    std::optional<float> lastSent_;
    mutable float lastGood_ = 0.0f;
    mutable bool badLogged_ = false;
};

}  // namespace drivetown
