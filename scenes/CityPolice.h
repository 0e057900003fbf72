#pragma once
// The city's police posts, built after the economy (a post finds the money
// and its panel when it is created): the police panel and a post on each
// police_post_N lot of the layout, each with its limit and fines.
//
// Object names the scenarios use: "Police approach" (the panel shown in an
// approach zone), "Police limit", "Police too fast", "Police stop" (the stop
// panel), "Police fine", "Police reason", "Pay fine", "Surrender".
#include "content/city/CityLayout.h"

namespace drivetown {

// A post's limit (km/h) and fines.
struct CityPolicePostSettings {
    float limitKmh;
    int speedingFine;
    int hitFine;
};
// By post number (police_post_1 first).
inline constexpr CityPolicePostSettings kCityPolicePosts[CityLayout::kPolicePostCount] = {
    {20.0f, 100, 500},
    {30.0f, 400, 800},
    {60.0f, 200, 800},
};

void BuildCityPolice(const CityLayout& city);

}  // namespace drivetown
