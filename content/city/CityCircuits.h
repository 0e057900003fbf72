#pragma once
// The city's race circuits, made from the street grid and its road graph:
// the waterfront circuit round three blocks of the row along the harbour
// quay, and the longer downtown circuit, which leaves the industrial side (the
// streets farthest from the harbour) up one side of the downtown blocks,
// crosses above them and comes back down the other side. Both are driven the
// same way round, each corner turned away from the lane's side. The generator adds them, with their start
// lots, after all other lots.
//
// A circuit is drawn as a loop of junctions of the grid. Its waypoints are
// the road points of the lanes it drives; its start is the first long
// straight whose grid keeps clear of the lots already placed (or, when none
// does, the first long straight, with a warning). Brake zones cover the last
// metres before every corner and the junction itself, lower for a corner
// turned to the side of the lane (the tight one); barriers stand across the
// mouth of every street that leaves a junction of the course, the sidewalks
// included, and along every edge of its paving where the land ends (the
// city's rim, the quay's edge over the water, and across the quay where the
// course leaves it).
//
// Limits: the waterfront circuit needs at least 2 blocks a side, the
// downtown one at least 4; a smaller city has only what fits. Corners are
// only the wide kind, so kTightCornerSpeed serves a circuit drawn the other
// way round.
#include "content/city/CityLayout.h"

namespace drivetown {

class CityCircuits {
public:
    static constexpr int kGridSlots = 8;
    static constexpr float kPassDistance = 6.0f;          // metres
    static constexpr float kTightCornerSpeed = 30.0f;     // km/h
    static constexpr float kWideCornerSpeed = 40.0f;      // km/h
    static constexpr float kBrakeZoneLength = 28.0f;      // metres of street before the junction
    static constexpr float kBarrierHeight = 2.0f;         // metres
    static constexpr float kEdgeBarrierThickness = 0.6f;  // metres, outside the land's edge
    static constexpr float kCheckpointDepth = 3.0f;       // metres along the street
    static constexpr float kCheckpointHeight = 4.0f;      // metres

    // Adds the circuits that fit to `city.circuits` and their start lots to `city.lots`.
    static void Add(CityLayout& city);
};

}  // namespace drivetown
