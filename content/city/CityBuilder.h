#pragma once
// Turns a CityLayout into scene objects under one "City" root: the paved
// ground (streets and quay), raised blocks whose edges are the kerbs, the park
// lawn with its paths, buildings with their details (window rows by storey,
// piers between the bays, an entrance with a canopy, shop fronts with awnings
// on the street faces of the downtown blocks (the shop's dark interior only:
// the display glass is a breakable pane the scene puts at each ShopFront), a parapet and a plant room on
// the roof), street furniture (benches and bins along the kerbs, street signs
// at the corners the lamps leave free, none near a named lot), street lights
// (a pole with a foot and an arm over the street, a point light in the head
// at its end), trees, the quay's deck, edge and bollards,
// the sea floor, the water surface and the deep-water trigger volume on its
// own layer. The districts are dressed apart: shop fronts downtown, pitched
// tiled roofs and hedges on the homes, roller doors, metal piers and chimneys
// in the industrial estate and the harbour's warehouses, containers in the
// warehouses' yards and cranes on the quay. Every mesh is static so renderers of one material batch (the
// materials come from ModelMaterials, one per look); every solid part has a
// static box collider, so the kerbs are real steps. Details and furniture
// have none: they stand within a building's box or on the sidewalk's edge.
//
// Limits: builds on the main thread at a frame boundary (in a scene builder);
// the road and sidewalk points stay plain data in the layout for the traffic
// and pedestrian systems to use.
#include <vector>

#include "content/city/CityLayout.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

class CityBuilder {
public:
    // The layer of the deep-water volume (a trigger), apart from solid ground.
    static constexpr int kWaterLayer = 4;

    // Builds the city and returns its root object.
    static dt::GameObject* Build(const CityLayout& layout);

    // The display window of a shop front: `center` on the glazed rectangle
    // (`width` along `along`, `height` up), `normal` out to the street.
    struct ShopFront {
        dt::Vec3 center{0.0f};
        dt::Vec3 normal{0.0f, 0.0f, 1.0f};
        dt::Vec3 along{1.0f, 0.0f, 0.0f};
        float width = 0.0f;
        float height = 0.0f;
        int building = 0;
    };
    // How far in front of the facade the display glass stands, metres.
    static constexpr float kShopGlassOut = 0.05f;
    // The blocks around the middle of the grid, where the shops are.
    static bool IsDowntown(const CityLayout& layout, const CityBlock& block);

    // What part of town a block is, from where it lies (the layout's draws
    // stay as they are): the park; downtown in the middle; the harbour's
    // warehouses along the last row, by the quay; the industrial estate down
    // the last column; homes everywhere else.
    enum class District { Downtown, Residential, Industrial, Harbour, Park };
    static District DistrictOf(const CityLayout& layout, const CityBlock& block);

    // A car parked at the kerb: `position` on the road, heading `yawDegrees`.
    struct ParkingSpot {
        dt::Vec3 position{0.0f};
        float yawDegrees = 0.0f;
    };
    // How far a parked car's centre stands out from the kerb, metres.
    static constexpr float kParkingFromKerb = 0.95f;
    // Spots along the kerbs of the homes and the industrial estate: one every
    // 22 m, none within 9 m of a junction, 6 m of a named lot or 20 m of the
    // spawn point (where the player's car stands).
    static std::vector<ParkingSpot> ParkingSpots(const CityLayout& layout);

    // Every shop front's display window, in building order.
    static std::vector<ShopFront> ShopFronts(const CityLayout& layout);
};

}  // namespace drivetown
