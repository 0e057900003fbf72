#pragma once
// ApplicationNameText: on creation, shows the application's product name in
// the text on its object (nothing happens when the object has no text).
#include "platform/engine/Component.h"

namespace drivetown {

class ApplicationNameText : public dt::Component {
public:
    void OnCreate() override;
};

}  // namespace drivetown
