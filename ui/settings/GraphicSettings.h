#pragma once
// GraphicSettings: the graphics quality choice. `toggles` (one per quality
// level among its descendants, inactive ones included, found on creation;
// index = level) show the engine's level; a toggle switched on sets the level
// and raises GlobalEvents::OnQualitylevelChanged. The level itself is kept by
// dt::QualitySettings.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

class GraphicSettings : public dt::Component {
public:
    std::vector<dt::Ref<dt::Toggle>> toggles;

    // Sets the engine's level (clamped to the known levels) and raises the event.
    void SetQualitySettings(int quality);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<dt::Notification<bool>::ListenerId> listeners_;
};

}  // namespace drivetown
