#pragma once
// The car service's garage, made in code: walls, a roof, a door that slides
// up over the entrance, a ramp over the kerb, the trigger inside that takes a
// driven car in, the service camera and the service menu. Also the lookup
// both garages use to reach a car's tuning controller.
#include "platform/engine/Math.h"
#include "service/CarService.h"
#include "service/TunedCar.h"

namespace drivetown {

// The garage with its floor centre at `floor` (on the surface it stands on)
// and its entrance facing +Z turned by `yawDegrees` about +Y. `kerbDrop`
// is how far the street in front lies below the floor (a ramp is built over
// it, `kerbDistance` metres in front of the entrance). The driving overlay,
// when given, is hidden while the service menu shows.
CarService* PlaceCarService(const dt::Vec3& floor, float yawDegrees, float kerbDrop = 0.0f,
                            float kerbDistance = 0.0f, dt::Component* overlay = nullptr);

// A car object's TuningController as a service sees it; none without one.
TunedCarLookup TunedCarFromController();

}  // namespace drivetown
