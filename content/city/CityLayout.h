#pragma once
// The first city as plain data: what the generator makes from a seed and the
// builder turns into scene objects. Streets run on a square grid; street i
// along X lies at z = i * pitch and street i along Z at x = i * pitch, where
// pitch = block size + street width. The road surface is at y = 0; blocks
// (sidewalk rings with buildings, or the park) are raised by the kerb height.
// The harbour lies beyond the last street along X (+Z side).
//
// Limits: axis-aligned boxes only; one park (with trees) and one harbour per
// city. Lots are placed on the grid's streets and blocks; a lot whose system
// builds a house there (the car service) has its block quarter left free of
// buildings.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace drivetown {

struct CitySettings {
    std::uint64_t seed = 1;
    int blocksPerSide = 4;       // 1..16 blocks along each axis
    float blockSize = 40.0f;     // metres, kerb to kerb
    float streetWidth = 12.0f;   // metres, kerb to kerb
    float kerbHeight = 0.15f;    // metres
    float sidewalkWidth = 3.0f;  // metres, less than half the block size
};

// A world-space box, min below max on every axis.
struct CityBox {
    dt::Vec3 min{0.0f};
    dt::Vec3 max{0.0f};
    dt::Vec3 center() const { return (min + max) * 0.5f; }
    dt::Vec3 size() const { return max - min; }
    // Inside in X and Z (edges included), any height.
    bool ContainsXZ(const dt::Vec3& p) const {
        return p.x >= min.x && p.x <= max.x && p.z >= min.z && p.z <= max.z;
    }
    // Overlap in X and Z with more than touching edges.
    bool OverlapsXZ(const CityBox& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.z < o.max.z && o.min.z < max.z;
    }
};

struct CityJunction {
    dt::Vec3 center{0.0f};
};

// The street between two neighbouring junctions; `area` is its paved part
// outside both junction squares.
struct CityStreet {
    int from = 0;  // junction indices
    int to = 0;
    CityBox area;
};

// A block between four streets: `area` is kerb to kerb (its top is the
// sidewalk), `inner` is what the sidewalk ring surrounds.
struct CityBlock {
    int column = 0;
    int row = 0;
    CityBox area;
    CityBox inner;
    bool park = false;
};

struct CityBuilding {
    int block = 0;
    CityBox box;
    int style = 0;  // 0..kBuildingStyles-1, picks the facade colour
};

// A tree of the park: a trunk standing at `base` with a crown on top.
struct CityTree {
    dt::Vec3 base{0.0f};
    float height = 5.0f;
};

struct CityHarbour {
    CityBox quay;         // the paved strip between the last street and the water
    CityBox water;        // the deep-water volume, sea floor to surface
    float surfaceHeight;  // y of the water surface
};

// A point of a traffic lane. Lanes are driven on the right; `next` lists the
// points that may follow (along the lane, or across a junction into another
// street; no U-turns).
struct CityRoadPoint {
    dt::Vec3 position{0.0f};
    int street = -1;  // the street whose lane it is on
    std::vector<int> next;
};

struct CitySidewalkPoint {
    dt::Vec3 position{0.0f};
    int block = 0;
};

struct CityStreetLight {
    dt::Vec3 base{0.0f};  // foot of the pole, on the sidewalk
    float height = 6.0f;
};

struct CitySpawnPoint {
    dt::Vec3 position{0.0f};
    float yawDegrees = 0.0f;  // heading about +Y, 0 along +Z
};

// A named place of the city where a later system puts its things: a gas
// station, the car service, a pickup point. `center` is on the surface it
// stands on (the road at y = 0, a block at the kerb height), `size` its extent
// in its own axes (x across, z along `yawDegrees`, which turns +Z about +Y).
// `block` is the block it stands on or faces, `street` the street it lies on
// or opens to (-1 when none); `side` says on which side of that street, seen
// from its `from` junction towards its `to` junction: +1 right, -1 left.
struct CityLot {
    std::string name;
    dt::Vec3 center{0.0f};
    dt::Vec3 size{0.0f};
    float yawDegrees = 0.0f;
    int block = -1;
    int street = -1;
    int side = 0;

    // The lot's forward (+Z turned by the yaw) and right directions, flat.
    dt::Vec3 Forward() const;
    dt::Vec3 Right() const;
    // The lot's point at `local` (x right, y up, z forward of the centre).
    dt::Vec3 At(const dt::Vec3& local) const;
};

// A place on a race circuit where the cars should slow: entering `area`
// caps an AI driver's speed at `targetSpeed` (km/h).
struct CityBrakeZone {
    CityBox area;
    float targetSpeed = 0.0f;
};

// A closed race course on the city's streets (content/city/CityCircuits.h).
// Everything is in driving order. `waypoints` lie on lane centres; waypoint
// 0 is the first one past the start line and the last one lies just before
// it, so a car that has driven the whole loop has passed every waypoint
// once. `checkpoints` are trigger boxes across the street, the last one on
// the start line. `grid` holds the eight start places behind the line, pole
// first, facing along the street. `barriers` close every side street that
// leaves the course; `area` is the paved ground the course runs on (its
// streets, junctions and, along the harbour, the quay).
struct CityCircuit {
    std::string name;
    std::string lot;  // the start lot, named kRaceLotPrefix + name
    std::vector<dt::Vec3> waypoints;
    float passDistance = 0.0f;  // metres: a waypoint counts as passed this near
    std::vector<CityBox> checkpoints;
    std::vector<CitySpawnPoint> grid;
    std::vector<CityBrakeZone> brakeZones;
    std::vector<CityBox> barriers;
    std::vector<CityBox> area;
    std::vector<int> streets;  // street indices, in driving order

    // Metres once round the waypoints.
    float Length() const;
    // Whether `p` lies on the course's paved ground (in X and Z).
    bool Covers(const dt::Vec3& p) const;
};

struct CityLayout {
    static constexpr int kBuildingStyles = 3;
    // The lots every generated city has; the money pickup points are
    // kMoneyPickupPrefix + 1 .. kMoneyPickupCount.
    static constexpr std::string_view kGasStationLots[] = {"gas_station_1", "gas_station_2"};
    static constexpr std::string_view kCarServiceLot = "car_service";
    static constexpr std::string_view kMoneyPickupPrefix = "money_pickup_";
    static constexpr int kMoneyPickupCount = 6;
    static constexpr std::string_view kPoliceBlinkerLot = "police_blinker_pickup";
    // Where the delivery job is offered and where it is taken to.
    static constexpr std::string_view kDeliveryStartLot = "delivery_start";
    static constexpr std::string_view kDeliveryFinishLot = "delivery_finish";
    // The robberies and the trailer job: two ATMs that pay at once, the ATM
    // torn out onto a trailer and where it is taken, the jewellery store, the
    // parked car whose wheels are taken, the bandits' spot where loot is
    // brought, the trailer depot and the trailer's destination (on a street
    // parallel to the depot's, so the way there turns at least twice).
    static constexpr std::string_view kRobberyAtmLots[] = {"robbery_atm_1", "robbery_atm_2"};
    static constexpr std::string_view kAtmTheftLot = "robbery_atm_theft";
    static constexpr std::string_view kAtmTheftDropLot = "robbery_atm_drop";
    static constexpr std::string_view kJewelryStoreLot = "robbery_jewelry";
    static constexpr std::string_view kWheelTheftLot = "robbery_wheels";
    static constexpr std::string_view kBanditsLot = "robbery_bandits";
    static constexpr std::string_view kTrailerDepotLot = "trailer_depot";
    static constexpr std::string_view kTrailerDropLot = "trailer_drop";
    // The race circuits (a city of too few blocks has only those that fit)
    // and their start lots, kRaceLotPrefix + the circuit's name.
    static constexpr std::string_view kWaterfrontCircuit = "waterfront";
    static constexpr std::string_view kDowntownCircuit = "downtown";
    static constexpr std::string_view kRaceLotPrefix = "race_";
    // The police posts: kPolicePostPrefix + 1 .. kPolicePostCount, each a lane
    // of a street that runs on straight past both its junctions.
    static constexpr std::string_view kPolicePostPrefix = "police_post_";
    static constexpr int kPolicePostCount = 3;
    // The passenger job's pick-up and drop-off, the homeless man, and the
    // victim job's bandits, airport and huckster: lane lots, the people
    // standing on the sidewalk at their right.
    static constexpr std::string_view kPassengerLots[] = {"passenger_start", "passenger_end", "homeless",
                                                          "victim_bandits",  "airport",       "huckster"};

    // Pedestrian crossings span each street's ends, this long along it.
    static constexpr float kCrossingWidth = 4.0f;

    CitySettings settings;
    float pitch = 0.0f;  // block size + street width
    CityBox ground;      // the paved land: streets and quay, top at y = 0
    std::vector<CityJunction> junctions;
    std::vector<CityStreet> streets;
    std::vector<CityBlock> blocks;
    std::vector<CityBuilding> buildings;
    int parkBlock = -1;
    std::vector<CityTree> trees;  // all in the park's lawn
    CityHarbour harbour{};
    std::vector<CityRoadPoint> roadPoints;
    std::vector<CitySidewalkPoint> sidewalkPoints;
    std::vector<CityStreetLight> streetLights;
    CitySpawnPoint spawn;
    std::vector<CityLot> lots;  // names unique
    std::vector<CityCircuit> circuits;

    // The lot of that name, or null.
    const CityLot* FindLot(std::string_view name) const;
    // The lots whose names start with `prefix`, in layout order.
    std::vector<const CityLot*> LotsStartingWith(std::string_view prefix) const;
    // The circuit of that name, or null.
    const CityCircuit* FindCircuit(std::string_view name) const;

    // A hash of every position, size and link, rounded to millimetres, so
    // equal layouts hash alike on any machine.
    std::uint64_t Hash() const;
};

}  // namespace drivetown
