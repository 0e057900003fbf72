#pragma once
// CarTemplates: the process-wide registry of car object templates by name.
// The catalogue names its game, showroom and AI models; the code that makes
// the cars (content/cars) registers them here once at start-up, and the
// catalogue looks them up when it creates a car.
//
// Limits: main thread only. Registering a name again replaces the template.
// Found pointers stay valid until the same name is registered again or
// ResetForTests runs.
#include <string_view>

#include "platform/engine/GameObject.h"

namespace drivetown {

class CarTemplates {
public:
    // An unnamed template or one without a builder is refused with a warning.
    static void Register(dt::Template objectTemplate);
    // nullptr for an unknown or empty name (logs nothing: callers decide).
    static const dt::Template* Find(std::string_view name);
    static void ResetForTests();
};

}  // namespace drivetown
