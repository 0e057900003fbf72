#pragma once
// Small helpers the scene builders use to lay out interface objects made in
// code: rects placed by their bottom-left corner in canvas units, rects that
// fill their parent, texts and plain buttons.
//
// Limits: layout only; no localization (callers add it where a text needs it).
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

namespace dt {
class Button;
class Canvas;
class Dropdown;
class Slider;
class Text;
class Toggle;
}  // namespace dt

namespace drivetown {

namespace scene_ui {

inline const dt::Vec4 kInk{0.10f, 0.11f, 0.14f, 1.0f};
inline const dt::Vec4 kLight{0.95f, 0.95f, 0.92f, 1.0f};
inline const dt::Vec4 kButton{0.22f, 0.42f, 0.70f, 0.85f};
inline const dt::Vec4 kPanel{0.08f, 0.09f, 0.12f, 0.75f};

// The interface's click sound for the scene ("Click sound").
void AddClickSound();

// A canvas drawn over the scene, laid out for a 1280 x 720 reference screen.
dt::Canvas* CreateCanvas(const std::string& name, int sortingOrder = 0);

// An interface object of size (w, h) whose bottom-left corner sits at (x, y)
// from the corner of its parent named by `anchor` (0,0 bottom left .. 1,1 top right).
dt::GameObject* Place(const std::string& name, dt::Transform* parent, float x, float y, float w, float h,
                      dt::Vec2 anchor = dt::Vec2(0.0f));
// An interface object filling its parent's rect.
dt::GameObject* Fill(const std::string& name, dt::Transform* parent);

dt::Text* AddText(dt::GameObject* object, const std::string& text, float size, const dt::Vec4& color = kLight,
                  bool centred = false);
// An image with a centred label and a Button on it.
dt::Button* AddButton(dt::GameObject* object, const std::string& label, float labelSize = 24.0f,
                      const dt::Vec4& color = kButton);

// A toggle: a background image with a check mark inside its left part and a
// label to the right of the mark.
dt::Toggle* AddToggle(dt::GameObject* object, const std::string& label, float labelSize = 22.0f);
// A horizontal slider with a fill bar, range 0..1.
dt::Slider* AddSlider(dt::GameObject* object);
// A drop-down with its caption text.
dt::Dropdown* AddDropdown(dt::GameObject* object, float fontSize = 22.0f);

}  // namespace scene_ui

}  // namespace drivetown
