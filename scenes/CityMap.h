#pragma once
// The city's map and minimap. The map picture is drawn from the city layout
// when the scene loads (DrawCityMap), so it always shows the streets that were
// built; both maps share it.
//
// The minimap sits on the left of the screen ("Minimap") with a "Map button"
// beside it; the button opens the full map ("City map": "Zoom in", "Zoom out",
// "Close map", the zoom text "Map zoom" as "x{0}", a legend, the drag area
// "Map window"). The places of the layout show by family (gas stations, the
// car service, missions' start lots, police posts: whatever lots exist), the
// player's car while the player is not in it, and the player's arrow.
//
// Object names the scenarios use: "Map button", "City map", "Map window",
// "Zoom in", "Zoom out", "Close map", "Map zoom", "Minimap".
#include <string_view>

#include "content/city/CityLayout.h"
#include "platform/engine/Math.h"
#include "platform/render/Texture.h"

namespace drivetown {

// The world area a map picture shows: the city's ground and harbour with a
// margin, made square (the picture is square).
CityBox CityMapArea(const CityLayout& city);

// The map picture of `city`, `pixels` a side, covering CityMapArea: water,
// land, streets, sidewalks, the park and the buildings from above. Rows from
// the top: the top row is the area's north (largest z) edge.
dt::Picture DrawCityMap(const CityLayout& city, int pixels);

// The map colours, for the picture and its checks.
namespace city_map {
inline const dt::Vec4 kLand{0.62f, 0.66f, 0.58f, 1.0f};
inline const dt::Vec4 kWater{0.22f, 0.42f, 0.66f, 1.0f};
inline const dt::Vec4 kStreet{0.30f, 0.31f, 0.34f, 1.0f};
inline const dt::Vec4 kSidewalk{0.74f, 0.73f, 0.70f, 1.0f};
inline const dt::Vec4 kPark{0.36f, 0.60f, 0.32f, 1.0f};
inline const dt::Vec4 kBuilding{0.86f, 0.80f, 0.68f, 1.0f};

// The family a lot's icon belongs to, by the lot's name; none for lots the
// maps do not show (pickups).
enum class PlaceFamily { None, GasStation, CarService, Mission, Police };
PlaceFamily FamilyOfLot(std::string_view lotName);
}  // namespace city_map

void BuildCityMap(const CityLayout& city);

}  // namespace drivetown
