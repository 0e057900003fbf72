#pragma once
// ToggleGroupSelection: remembers which of a row of toggles the player chose,
// under the preferences key `prefsTag`. The toggles are the active ones among
// its object's descendants (in hierarchy order) when it is created.
//
// When enabled, the remembered toggle is switched on and the others off; when
// disabled, the index of the first toggle that is on is stored (nothing when
// none is on). Stored indices are clamped to the toggles there are.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

class ToggleGroupSelection : public dt::Component {
public:
    std::string prefsTag;
    std::vector<dt::Ref<dt::Toggle>> toggles;

    // The stored index (default 0) clamped to [0, toggles - 1]; 0 without toggles.
    int SelectedToggle() const;
    void SetSelectedToggle(int index);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    int Clamp(int index) const;
};

}  // namespace drivetown
