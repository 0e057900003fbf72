/*
 * Builds the fallback thumb elements in code and finds the button, toggle and check mark on an
 * element. Each template factory returns a name with a build function; running it under a parent
 * creates a root, draws a white disc on it through AddDisc, adds the control and then the thumb
 * component that points at the disc. The discs share one sprite, drawn pixel by pixel when it is
 * not yet registered. The accessors search the element at each call and store nothing, so callers
 * must expect null.
 */
#include "interaction/touch/InteractiveThumbElements.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace drivetown {

dt::Button* InteractiveThumbButton::button() const {
    return gameObject()->GetComponentInChildren<dt::Button>(true);
}

void InteractiveThumbButton::OnCreate() {
    if (!image) image = gameObject()->GetComponent<dt::Image>();
}

dt::Toggle* InteractiveThumbToggle::toggle() const {
    return gameObject()->GetComponentInChildren<dt::Toggle>(true);
}

// Null when there is no toggle, and also when its graphic is not an image, since the cast then
// fails.
dt::Image* InteractiveThumbToggle::checkMark() const {
    dt::Toggle* t = toggle();
    return t ? dynamic_cast<dt::Image*>(t->graphic()) : nullptr;
}

void InteractiveThumbToggle::OnCreate() {
    if (!image) image = gameObject()->GetComponent<dt::Image>();
}

namespace {

// A white disc with a one-pixel soft edge, registered once by name (again
// after the sprite table was cleared).
dt::Sprite CircleSprite() {
    if (const dt::Sprite* known = dt::Sprites::Find(kThumbCircleSprite)) return *known;
    constexpr int kSize = 64;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
    // Pixel indices run from 0 to 63, so the middle lies at 31.5, between two pixels.
    const float centre = (kSize - 1) * 0.5f;
    const float radius = kSize * 0.5f - 1.0f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float d = std::hypot(x - centre, y - centre);
            // Coverage falls from 1 at d = 30.5 to 0 at d = 31.5; a pixel at d = 31 gets 0.5 and
            // so alpha 128.
            const float coverage = std::fmin(1.0f, std::fmax(0.0f, radius - d + 0.5f));
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
        }
    }
    dt::Sprite sprite =
        dt::Sprite::FromTexture(kThumbCircleSprite, dt::UiTexture::Create(kSize, kSize, std::move(rgba)));
    dt::Sprites::Register(sprite);
    return sprite;
}

dt::Image* AddDisc(dt::GameObject* object, float size, const dt::Vec4& color) {
    object->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(size, size));
    auto* image = object->AddComponent<dt::Image>();
    image->sprite = CircleSprite();
    image->color = color;
    return image;
}

}  // namespace

dt::Template DefaultThumbTemplate() {
    return {"InteractiveThumbButton", [](dt::Transform* parent) {
                dt::GameObject* root = dt::CreateUiObject("InteractiveThumbButton", parent);
                dt::Image* background = AddDisc(root, kDefaultThumbSize, dt::Vec4(1.0f));
                auto* button = root->AddComponent<dt::Button>();
                button->SetTargetGraphic(background);
                // The disc sits on the root itself, so the component's own search in OnCreate
                // finds the same image as this assignment.
                root->AddComponent<InteractiveThumbButton>()->image = background;
                return root;
            }};
}

dt::Template DefaultToggleThumbTemplate() {
    return {"InteractiveThumbToggle", [](dt::Transform* parent) {
                dt::GameObject* root = dt::CreateUiObject("InteractiveThumbToggle", parent);
                dt::Image* background = AddDisc(root, kDefaultThumbSize, dt::Vec4(1.0f));
                dt::GameObject* mark = dt::CreateUiObject("Checkmark", root->transform());
                dt::Image* checkMark = AddDisc(mark, kDefaultThumbSize * 0.5f, dt::Vec4(1.0f));
                // Keeps the mark out of pointer hit tests, so a press on it reaches the background
                // disc.
                checkMark->raycastTarget = false;
                auto* toggle = root->AddComponent<dt::Toggle>();
                toggle->SetTargetGraphic(background);
                toggle->SetGraphic(checkMark);
                root->AddComponent<InteractiveThumbToggle>()->image = background;
                return root;
            }};
}

}  // namespace drivetown
