#pragma once
// CityLayoutHolder: keeps the layout the city scene was built from on the
// city's root object, so that what drives or walks through the city (the
// headless autopilot now, traffic and pedestrians later) can read its road
// points and sidewalk points.
#include "content/city/CityLayout.h"
#include "platform/engine/Component.h"

namespace drivetown {

class CityLayoutHolder : public dt::Component {
public:
    CityLayout layout;
};

}  // namespace drivetown
