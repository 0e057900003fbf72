#pragma once
// A fresh engine and interface for every test, a canvas builder, and pointer
// input injected through dt::Input the way the window feeds it (pixels from
// the top left), given here in screen points (from the bottom left).
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {

class UiTest : public EngineTest {
protected:
    static constexpr float kWidth = 800.0f;
    static constexpr float kHeight = 600.0f;

    void SetUp() override {
        EngineTest::SetUp();
        Input::ResetForTests();
        Sprites::ResetForTests();
        UiSystem::Instance().ResetForTests();
        UiSystem::Instance().SetScreenSize({kWidth, kHeight});
    }
    void TearDown() override {
        EngineTest::TearDown();
        Input::ResetForTests();
        UiSystem::Instance().ResetForTests();
    }

    Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        auto* canvas = GameObject::Create(name)->AddComponent<Canvas>();
        canvas->sortingOrder = sortingOrder;
        return canvas;
    }

    // An object pinned by its centre at `center` (canvas units from the parent's
    // centre) with that size.
    RectTransform* Place(Transform* parent, const std::string& name, const Vec2& center, const Vec2& size) {
        auto* rt = CreateUiObject(name, parent)->GetComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(center);
        return rt;
    }

    // A flat coloured image placed as above.
    Image* Box(Transform* parent, const std::string& name, const Vec2& center, const Vec2& size,
               const Vec4& color = Vec4(1.0f)) {
        auto* image = Place(parent, name, center, size)->gameObject()->AddComponent<Image>();
        image->color = color;
        return image;
    }

    // --- pointers, in screen points; each call runs one frame
    static Vec2 Pixels(const Vec2& screen) { return {screen.x, kHeight - screen.y}; }
    void Down(const Vec2& p, int finger = 0) {
        Input::InjectTouchDown(finger, Pixels(p));
        Frames();
    }
    void MoveTo(const Vec2& p, int finger = 0) {
        Input::InjectTouchMove(finger, Pixels(p));
        Frames();
    }
    void Up(const Vec2& p, int finger = 0) {
        Input::InjectTouchUp(finger, Pixels(p));
        Frames();
    }
    void Tap(const Vec2& p) {
        Down(p);
        Up(p);
    }
    // Down at `from`, moves in `steps` equal moves, up at `to`.
    void Drag(const Vec2& from, const Vec2& to, int steps = 4) {
        Down(from);
        for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
        Up(to);
    }
    static Vec2 CenterOf(RectTransform* rt) { return rt->screenRect().center(); }
    static Vec2 CenterOf(Component* c) { return CenterOf(c->gameObject()->GetComponent<RectTransform>()); }
};

}  // namespace dt::test
