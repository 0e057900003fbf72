#pragma once
// LocalizedFormatText: when enabled, fills the localized format text
// `formatId` ("Version {0}") with `arg` and shows it on the dt::Text of its
// object; without a text localization manager or a text for the id it shows
// `arg` itself.
#include <string>

#include "platform/engine/Component.h"

namespace drivetown {

class LocalizedFormatText : public dt::Component {
public:
    std::string formatId;
    std::string arg;

    void OnEnable() override;
};

}  // namespace drivetown
