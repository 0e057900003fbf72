#pragma once
// UiSystem: the interface's per-frame work. It keeps the enabled canvases,
// lays them out, finds the element under a screen point, hands the player's
// input to the elements and builds the draw lists that the drawing back end
// uploads.
//
// When in the frame: in the input step at the frame's start
// (EngineSystem::OnFrameStart, slot Interface: after dt::Input has taken the
// frame's events) it dispatches the frame's input, in this order: touches
// (each finger's down, move or up; the mouse is finger 0), typed text and
// Backspace to the focused input field, Enter (ends the edit), the back key
// (ends the edit, else closes an open drop-down list). Listeners thus run
// before the frame's physics steps and calls, so a pressed on-screen pedal
// acts in this frame's steps. Input positions (pixels, top-left origin)
// become screen points (bottom-left origin) with the screen size below.
// Headless runs and tests go the same way: inject touches and text into
// dt::Input, run a frame. The shown canvases are laid out every frame, before
// the input, so that elements' Transforms follow their layout headless too;
// the lists of laid-out graphics that hit tests and drawing read are built
// only when a pointer event, Raycast or the renderer (BuildDrawLists) needs
// them, so a run without a renderer and without touches does no drawing work.
//
// Screen: the drawable size in pixels, set by the drawing back end every frame;
// 1280 x 720 until then, and headless.
//
// Layout, hit testing and draw-list building need no GL; the GL upload is the
// separate dt_ui_gl library (platform/ui/gl).
//
// Limits: main thread only; one process-wide instance; pointers other than the
// mouse are independent fingers (no gestures here).
#include <memory>

#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/ui/UiDraw.h"

namespace dt {

class Canvas;
class Dropdown;
class Graphic;
class InputField;
class Selectable;

class UiSystem {
public:
    static UiSystem& Instance();

    Vec2 screenSize() const;
    // Sizes below one pixel (and NaN) are refused.
    void SetScreenSize(const Vec2& pixels);
    // How far (pixels) a pointer moves from where it went down before a drag begins.
    float dragThreshold = 10.0f;

    // Lays out every shown canvas now; input handling and drawing do it too.
    void UpdateLayout();
    // The topmost raycast target under a screen point: canvases top first,
    // then the last drawn element; skips graphics below a canvas group that
    // does not block raycasts, outside their masks, disabled or inactive.
    Graphic* Raycast(const Vec2& screenPoint);
    // Builds one draw list per shown canvas, bottom first, at the screen size.
    const UiDrawLists& BuildDrawLists();

    InputField* focusedInputField() const;
    Dropdown* expandedDropdown() const;

    // Raised after the player clicks an interactable element (a button, a
    // toggle, a drop-down...), with that element: the interface's click sound.
    Notification<Selectable*> onElementClicked;

    // Forgets canvases, pointers, focus and the screen size. Only for tests.
    void ResetForTests();

    // --- for the elements
    void RegisterCanvas(Canvas* canvas);
    void UnregisterCanvas(Canvas* canvas);
    // Ends the previous field's edit.
    void SetFocus(InputField* field);
    void ClearFocus(InputField* field);
    void SetExpanded(Dropdown* dropdown);

    struct State;

private:
    UiSystem();
    ~UiSystem();
    std::unique_ptr<State> state_;
};

}  // namespace dt
