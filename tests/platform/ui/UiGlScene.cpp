// The interface drawn by UiGlTest, built apart: the render layer's headers
// name another dt::Image, so the two are not included together.
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace dt::test {

namespace {
Image* Box(Transform* parent, const char* name, const Vec2& center, const Vec2& size, const Vec4& color) {
    auto* rt = CreateUiObject(name, parent)->GetComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(center);
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->color = color;
    return image;
}
}  // namespace

// On a 320 x 240 screen: a red box around (60, 120), a green sprite around
// (160, 120), white text on black in 220..300 x 100..140.
void BuildGlTestScene() {
    Transform* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>()->transform();
    Box(canvas, "Red", {-100, 0}, {40, 40}, Vec4(1, 0, 0, 1));
    Box(canvas, "Sprite", {0, 0}, {40, 40}, Vec4(1))->sprite =
        Sprite::FromTexture("green", UiTexture::Create(1, 1, {0, 255, 0, 255}));
    Image* back = Box(canvas, "Back", {100, 0}, {80, 40}, Vec4(0, 0, 0, 1));
    auto* rt = CreateUiObject("Label", back->transform())->GetComponent<RectTransform>();
    rt->SetSizeDelta({80, 40});
    auto* label = rt->gameObject()->AddComponent<Text>("Жи");
    label->color = Vec4(1);
    label->fontSize = 32.0f;
}

}  // namespace dt::test
