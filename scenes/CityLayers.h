#pragma once
// The physics layers of the city scene. Layer 0 is the city's solid ground,
// kerbs and buildings; the others keep apart what the scans and the water
// volumes look for.
//
//   0  the static city (default layer)
//   4  the deep water of the harbour and its drowning volumes (CityBuilder::kWaterLayer)
//   9  cars: the chassis and their parts (CarModels::kCarLayer)
//  10  touch controls: the thumbs' trigger spheres (CarAssembly::kThumbLayer)
//  11  the walking player's trigger capsule
//  12  the dashboard's touch controls, seen only by the driver's scan (CarAssembly::kCabinThumbLayer)
//  13  the trigger volumes of pickups and gas pumps
//  14  the traffic's road points (trigger spheres the city-life sensor looks for)
//  16  traffic cars (kept off the car layer: the jobs', pickups' and posts' volumes are the player's)
//  24  breakable shop windows and their fragments
//  25  the pedestrians' sidewalk points (trigger spheres, as the road points)
//  26  pedestrians
//  27  the harbour's boats
#include "content/cars/CarAssembly.h"
#include "content/cars/CarModels.h"
#include "content/city/CityBuilder.h"

namespace drivetown {

namespace city_layers {
inline constexpr int kWorld = 0;
inline constexpr int kWater = CityBuilder::kWaterLayer;
inline constexpr int kCar = CarModels::kCarLayer;
inline constexpr int kPlayer = 11;
inline constexpr int kThumbs = CarAssembly::kThumbLayer;
inline constexpr int kCabinThumbs = CarAssembly::kCabinThumbLayer;
inline constexpr int kPickups = 13;
inline constexpr int kTrafficPoints = 14;
inline constexpr int kTraffic = 16;
inline constexpr int kBreakables = 24;
inline constexpr int kPedestrianPoints = 25;
inline constexpr int kPedestrians = 26;
inline constexpr int kBoats = 27;

inline constexpr unsigned Mask(int layer) {
    return 1u << static_cast<unsigned>(layer);
}

static_assert(kPlayer != kCar && kPlayer != kThumbs && kPlayer != kWater && kCar != kThumbs &&
                  kCabinThumbs != kThumbs && kCabinThumbs != kPlayer && kCabinThumbs != kCar &&
                  kPickups != kWorld && kPickups != kWater && kPickups != kCar && kPickups != kPlayer &&
                  kPickups != kThumbs && kPickups != kCabinThumbs && kTraffic != kCar &&
                  kTraffic != kTrafficPoints && kTraffic != kPlayer,
              "each kind of collider keeps its own layer");
}  // namespace city_layers

}  // namespace drivetown
