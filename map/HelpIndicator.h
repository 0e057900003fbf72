#pragma once
// HelpIndicator: a hint panel shown until the player has seen it once. The
// viewed flag is stored under "<id>_viewed" (the text itself is the key) as
// an integer, 1 once viewed. MarkViewed is bound to the hint's close control.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class HelpIndicator : public dt::Component {
public:
    std::string id;
    dt::Ref<GUIGroup> group;

    std::string ViewedKey() const { return id + "_viewed"; }
    bool IsViewed() const;
    void SetViewed(bool viewed);
    void MarkViewed();

    void OnCreate() override;
    void OnEnable() override;
};

}  // namespace drivetown
