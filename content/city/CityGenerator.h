#pragma once
// Makes a CityLayout from CitySettings. The same settings give the same
// layout on every machine: the seeded source is our own integer generator,
// not the standard library's distributions, whose results differ between
// library versions.
//
// Settings out of range (too few or too many blocks, sizes not above 0, a
// sidewalk too wide for its block) are logged and replaced by the defaults.
#include "content/city/CityLayout.h"

namespace drivetown {

class CityGenerator {
public:
    static CityLayout Generate(const CitySettings& settings);
};

}  // namespace drivetown
