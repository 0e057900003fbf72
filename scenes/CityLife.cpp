#include "scenes/CityLife.h"

#include "city/life/CityNavMesh.h"

namespace drivetown {

void BuildCityLife(const CityLayout& city) {
    CityNavMesh::Load(city);
}

}  // namespace drivetown
