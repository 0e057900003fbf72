/*
 * Builds interface objects in code and returns the component or object that the caller goes on to
 * wire up. CreateCanvas starts a tree, Place and Fill make rects inside it, and the functions that
 * add texts and controls work on an object the caller has already made, giving it child objects
 * for labels, marks and fill bars where needed. The only state kept between calls is the click
 * clip.
 */
#include "scenes/SceneUi.h"

#include "content/sounds/SynthesizedSounds.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ui/ClickSound.h"

namespace drivetown {

namespace scene_ui {

void AddClickSound() {
    // Made once: every scene's click is the same short tick.
    static const dt::AudioClipPtr clip = SynthesizedSounds::InterfaceClick();
    // Each call makes a new object, while the clip is shared between them.
    dt::GameObject::Create("Click sound")->AddComponent<ClickSound>()->clip = clip;
}

dt::Canvas* CreateCanvas(const std::string& name, int sortingOrder) {
    dt::GameObject* object = dt::CreateUiObject(name, nullptr);
    auto* canvas = object->AddComponent<dt::Canvas>();
    canvas->referenceResolution = dt::Vec2(1280.0f, 720.0f);
    canvas->matchWidthOrHeight = 0.5f;
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

dt::GameObject* Place(const std::string& name, dt::Transform* parent, float x, float y, float w, float h,
                      dt::Vec2 anchor) {
    dt::GameObject* object = dt::CreateUiObject(name, parent);
    auto* rect = object->GetComponent<dt::RectTransform>();
    // Both anchors sit on one point, so the size delta is the size itself, and the zero pivot
    // makes (x, y) the bottom-left corner. With an anchor of (1, 1), an object 100 wide needs an x
    // of -100 or less to stay inside its parent.
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(dt::Vec2(0.0f));
    rect->SetSizeDelta(dt::Vec2(w, h));
    rect->SetAnchoredPosition(dt::Vec2(x, y));
    return object;
}

dt::GameObject* Fill(const std::string& name, dt::Transform* parent) {
    dt::GameObject* object = dt::CreateUiObject(name, parent);
    auto* rect = object->GetComponent<dt::RectTransform>();
    // With the anchors on opposite corners the size delta is a difference from the parent's size,
    // so zero matches it and keeps following it.
    rect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(1.0f));
    rect->SetSizeDelta(dt::Vec2(0.0f));
    rect->SetAnchoredPosition(dt::Vec2(0.0f));
    return object;
}

dt::Text* AddText(dt::GameObject* object, const std::string& text, float size, const dt::Vec4& color,
                  bool centred) {
    auto* t = object->AddComponent<dt::Text>(text);
    t->fontSize = size;
    t->color = color;
    t->richText = false;
    t->alignment = centred ? dt::TextAnchor::MiddleCenter : dt::TextAnchor::MiddleLeft;
    return t;
}

dt::Button* AddButton(dt::GameObject* object, const std::string& label, float labelSize,
                      const dt::Vec4& color) {
    object->AddComponent<dt::Image>()->color = color;
    auto* button = object->AddComponent<dt::Button>();
    // An empty label makes no child at all, which leaves room for a caller to add a label of its
    // own.
    if (!label.empty()) AddText(Fill("Label", object->transform()), label, labelSize, kLight, true);
    return button;
}

dt::Toggle* AddToggle(dt::GameObject* object, const std::string& label, float labelSize) {
    auto* background = object->AddComponent<dt::Image>();
    background->color = kButton;
    auto* toggle = object->AddComponent<dt::Toggle>();
    toggle->SetTargetGraphic(background);
    // The mark is a square inset at the left end of the toggle.
    dt::GameObject* mark = dt::CreateUiObject("Checkmark", object->transform());
    auto* rect = mark->GetComponent<dt::RectTransform>();
    rect->SetAnchors(dt::Vec2(0.0f, 0.5f), dt::Vec2(0.0f, 0.5f));
    rect->SetPivot(dt::Vec2(0.0f, 0.5f));
    rect->SetSizeDelta(dt::Vec2(labelSize, labelSize));
    // The mark starts half a label size from the left edge: at size 22 it covers 11 to 33.
    rect->SetAnchoredPosition(dt::Vec2(labelSize * 0.5f, 0.0f));
    auto* check = mark->AddComponent<dt::Image>();
    check->color = dt::Vec4(1.0f, 0.92f, 0.02f, 1.0f);
    toggle->SetGraphic(check);
    if (!label.empty()) {
        dt::GameObject* text = dt::CreateUiObject("Label", object->transform());
        auto* textRect = text->GetComponent<dt::RectTransform>();
        textRect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(1.0f));
        // The label is narrower than the toggle by two label sizes and shifted right by one. With
        // a centred pivot and size 22, it starts at 44, clear of the mark, and ends at the
        // toggle's right edge.
        textRect->SetSizeDelta(dt::Vec2(-labelSize * 2.0f, 0.0f));
        textRect->SetAnchoredPosition(dt::Vec2(labelSize, 0.0f));
        AddText(text, label, labelSize);
    }
    return toggle;
}

dt::Slider* AddSlider(dt::GameObject* object) {
    object->AddComponent<dt::Image>()->color = dt::Vec4(0.25f, 0.27f, 0.32f, 1.0f);
    auto* slider = object->AddComponent<dt::Slider>();
    dt::GameObject* fill = Fill("Fill", object->transform());
    fill->AddComponent<dt::Image>()->color = kButton;
    slider->SetFillRect(fill->GetComponent<dt::RectTransform>());
    return slider;
}

dt::Dropdown* AddDropdown(dt::GameObject* object, float fontSize) {
    object->AddComponent<dt::Image>()->color = kButton;
    auto* dropdown = object->AddComponent<dt::Dropdown>();
    // The caption starts empty and shares its font size with the items in the list.
    dropdown->captionText = AddText(Fill("Caption", object->transform()), "", fontSize, kLight, true);
    dropdown->itemFontSize = fontSize;
    return dropdown;
}

}  // namespace scene_ui

}  // namespace drivetown
