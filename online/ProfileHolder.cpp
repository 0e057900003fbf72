/*
 * Builds a name label on a canvas shared by all holders and keeps it over its car on screen. Show
 * makes the board on first need, writes the nickname and sets the enabled state; OnEnable and
 * OnDisable pass that state on to the board. While frames run, OnLateFrame projects a point above
 * the car through the camera, moves the board there and decides its visibility again.
 */
#include "online/ProfileHolder.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace drivetown {
namespace {

constexpr float kLabelWidth = 220.0f;
constexpr float kLabelHeight = 34.0f;

// Looked up by name, so the first label creates the canvas and later ones share it.
dt::GameObject* LabelsCanvas() {
    for (dt::Canvas* canvas : dt::GameObject::FindAll<dt::Canvas>(true))
        if (canvas->gameObject()->name() == ProfileHolder::kLabelsCanvas) return canvas->gameObject();
    dt::GameObject* object = dt::CreateUiObject(ProfileHolder::kLabelsCanvas, nullptr);
    auto* canvas = object->AddComponent<dt::Canvas>();
    canvas->referenceResolution = dt::Vec2(1280.0f, 720.0f);
    canvas->matchWidthOrHeight = 0.5f;
    return object;
}

}  // namespace

void ProfileHolder::MakeBillboard() {
    dt::GameObject* board = dt::CreateUiObject("Name label", LabelsCanvas()->transform());
    auto* rect = board->GetComponent<dt::RectTransform>();
    // Anchored to the parent's lower-left corner, so positions count from there; OnLateFrame
    // subtracts the parent rect's minimum to match.
    rect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(0.0f));
    rect->SetPivot(dt::Vec2(0.5f, 0.0f));
    rect->SetSizeDelta(dt::Vec2(kLabelWidth, kLabelHeight));
    board->AddComponent<dt::Image>()->color = dt::Vec4(0.05f, 0.07f, 0.1f, 0.6f);
    dt::GameObject* label = dt::CreateUiObject("Nickname", board->transform());
    auto* labelRect = label->GetComponent<dt::RectTransform>();
    labelRect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(1.0f));
    labelRect->SetSizeDelta(dt::Vec2(0.0f));
    auto* text = label->AddComponent<dt::Text>();
    text->fontSize = 22.0f;
    text->color = dt::Vec4(1.0f);
    text->alignment = dt::TextAnchor::MiddleCenter;
    nicknameText = text;
    billboardCanvas = board;
    madeBillboard_ = true;
}

void ProfileHolder::OnDestroy() {
    // The board hangs under the shared canvas, not the car, so it would outlive the car. A board
    // assigned from outside leaves madeBillboard_ false and is not destroyed here.
    if (dt::GameObject* board = billboardCanvas.get(); board && madeBillboard_)
        dt::GameObject::Destroy(board);
}

void ProfileHolder::Show(const std::string& nickname, bool visible) {
    if (visible && !billboardCanvas) MakeBillboard();
    if (dt::Text* label = nicknameText.get()) {
        // Turned off before the text is set, so markup typed into a nickname shows as plain
        // characters.
        label->richText = false;
        label->SetText(nickname);
    }
    SetEnabled(visible);
    // Sets the board directly as well, since SetEnabled may change nothing when the holder already
    // has that state.
    if (dt::GameObject* board = billboardCanvas.get()) board->SetActive(visible && isActiveAndEnabled());
}

void ProfileHolder::OnEnable() {
    if (dt::GameObject* board = billboardCanvas.get()) board->SetActive(true);
}

void ProfileHolder::OnDisable() {
    if (dt::GameObject* board = billboardCanvas.get()) board->SetActive(false);
}

void ProfileHolder::OnLateFrame() {
    dt::GameObject* board = billboardCanvas.get();
    dt::Camera* camera = facing ? facing.get() : dt::Camera::First();
    if (!board || !camera) return;
    auto* rect = board->GetComponent<dt::RectTransform>();
    auto* parent = board->transform()->parent()
                       ? board->transform()->parent()->gameObject()->GetComponent<dt::RectTransform>()
                       : nullptr;
    if (!rect || !parent) return;
    const dt::Vec3 screen =
        camera->WorldToScreenPoint(transform()->position() + dt::Vec3(0.0f, height, 0.0f));
    dt::Vec2 local;
    const bool inFront = screen.z > 0.0f;
    // Local points count from the parent's pivot. With a centred 1280 by 720 parent the minimum is
    // (-640, -360), so local (0, 0) becomes (640, 360). If the conversion fails, the board keeps
    // its last position.
    if (inFront && parent->ScreenPointToLocalPoint(dt::Vec2(screen.x, screen.y), local))
        rect->SetAnchoredPosition(local - parent->rect().min());
    board->SetActive(inFront);
}

}  // namespace drivetown
