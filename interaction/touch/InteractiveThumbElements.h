#pragma once
// The small components on thumb element templates. Each names its background
// image and gives the button, respectively the toggle, on the same element
// (or below it).
//
// DefaultThumbTemplate / DefaultToggleThumbTemplate: the elements built in code
// that the canvas uses for thumbs without a template of their own: a round
// button, and a round toggle with a check-mark disc.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

class InteractiveThumbButton : public dt::Component {
public:
    // The background image; found on the element on creation when not set.
    dt::Ref<dt::Image> image;

    dt::Button* button() const;
    void OnCreate() override;
};

class InteractiveThumbToggle : public dt::Component {
public:
    dt::Ref<dt::Image> image;

    dt::Toggle* toggle() const;
    // The toggle's check mark, when it is an image.
    dt::Image* checkMark() const;
    void OnCreate() override;
};

// Side of the default elements, in canvas units.
inline constexpr float kDefaultThumbSize = 96.0f;
// The name of the round sprite the default elements use (registered on first use).
inline constexpr const char* kThumbCircleSprite = "thumb_circle";

dt::Template DefaultThumbTemplate();
dt::Template DefaultToggleThumbTemplate();

}  // namespace drivetown
