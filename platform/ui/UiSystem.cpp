/*
 * Lays out the canvases, finds the element under a point, feeds it input and builds the draw
 * lists. Collect sorts the shown canvases and walks each hierarchy with Visit, which flattens it
 * into a list of nodes in drawing order; HitTest reads those lists backwards and Build reads them
 * forwards, so both need a fresh Collect first. OnFrameStart turns touches into Down, Move and Up,
 * which keep one Pointer per finger. Handlers may change pointers, focus or elements, so the code
 * looks pointers up again by id and checks elements with Usable before it calls them.
 */
#include "platform/ui/UiSystem.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiFont.h"

namespace dt {

namespace {

constexpr Vec2 kDefaultScreen{1280.0f, 720.0f};

// One graphic as the layout pass found it.
struct Node {
    // A plain pointer, good only until the hierarchy changes; Collect fills the nodes anew before
    // each hit test or drawing.
    Graphic* graphic;
    UiMatrix toScreen;
    UiRect rect;
    float alpha;
    bool blocksRaycasts;
    int clip;  // index into the pass's clip rects, -1 for none
};

// Passes are reused from one Collect to the next to keep their capacity; only the first passCount
// of them are current.
struct CanvasPass {
    Canvas* canvas = nullptr;
    std::vector<Node> nodes;
};

struct Pointer {
    int id = 0;
    Vec2 position{0.0f};
    Vec2 pressPosition{0.0f};
    Ref<UiBehaviour> press;
    Ref<UiBehaviour> drag;
    Ref<UiBehaviour> hover;
    bool dragging = false;
    bool clickable = false;
};

// Rects that do not meet give an empty rect, not a negative size: x from 0 to 10 against 20 to 30
// gives lo 20 and hi raised from 10 to 20, so width 0.
UiRect Intersect(const UiRect& a, const UiRect& b) {
    const Vec2 lo = glm::max(a.min(), b.min());
    const Vec2 hi = glm::max(lo, glm::min(a.max(), b.max()));
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// The upright box around the mapped corners. A square of side 100 turned by 45 degrees gets a box
// about 141 wide, so a turned mask clips to more than its own shape.
UiRect Bounds(const UiMatrix& m, const UiRect& r) {
    const Vec2 c[4] = {m.Apply(r.min()), m.Apply({r.x, r.y + r.height}), m.Apply(r.max()),
                       m.Apply({r.x + r.width, r.y})};
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool Usable(const UiBehaviour* b) {
    return b && b->isActiveAndEnabled();
}

}  // namespace

struct UiSystem::State final : EngineSystem {
    State() : EngineSystem(SystemSlot::Interface) {}
    Vec2 screen = kDefaultScreen;
    std::vector<Ref<Canvas>> canvases;  // enabled, in enable order
    std::vector<CanvasPass> passes;
    std::vector<Canvas*> shown;  // Collect's, kept for its capacity
    std::size_t passCount = 0;
    std::vector<UiRect> clips;
    std::vector<Pointer> pointers;
    Ref<InputField> focused;
    Ref<Dropdown> expanded;

    // Declared before lists, which point to it, so that it is destroyed after them.
    ImDrawListSharedData shared;
    std::vector<std::unique_ptr<ImDrawList>> lists;
    UiDrawLists out;

    float dragThreshold() const { return UiSystem::Instance().dragThreshold; }

    // --- layout

    void Collect() {
        std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c; });
        shown.clear();
        for (const Ref<Canvas>& c : canvases)
            if (c->isShown()) shown.push_back(c.get());
        // The enable order tells every two canvases apart, so a plain sort
        // gives the stable order without a stable sort's buffer.
        std::sort(shown.begin(), shown.end(), [](const Canvas* a, const Canvas* b) {
            // Canvases that are not overlays come first, and so lie below every overlay whatever
            // their sorting order.
            const bool aOver = a->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
            const bool bOver = b->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
            if (aOver != bOver) return bOver;
            if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
            return a->enableOrder() < b->enableOrder();
        });
        if (passes.size() < shown.size()) passes.resize(shown.size());
        passCount = shown.size();
        clips.clear();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            CanvasPass& pass = passes[i];
            pass.canvas = shown[i];
            pass.nodes.clear();
            PlaceRoot(*shown[i]);
            Visit(pass, *shown[i]->transform(), shown[i]->canvasToScreen(), shown[i]->rect(), 1.0f, true, -1,
                  true);
        }
    }

    // The layout alone: every shown canvas's elements' Transforms brought in
    // line with their rects, without the lists that hit tests and drawing
    // read (no matrices, groups, masks or graphics).
    void LayOut() {
        std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c; });
        for (const Ref<Canvas>& c : canvases) {
            if (!c->isShown()) continue;
            PlaceRoot(*c);
            LayOut(*c->transform(), c->rect(), true);
        }
    }

    // The root's rect comes from its canvas; below it each element is placed in its parent's rect.
    // An element without a RectTransform hands its children an empty rect, as in Visit.
    static void LayOut(Transform& t, UiRect rect, bool root) {
        const GameObject* object = t.gameObject();
        if (!object->activeSelf()) return;
        if (!root) {
            if (RectTransform* rt = object->GetComponent<RectTransform>()) {
                rt->Place(rect);
                rect = rt->RectIn(rect.size());
            } else {
                rect = {};
            }
        }
        for (int i = 0; i < t.childCount(); ++i) LayOut(*t.GetChild(i), rect, false);
    }

    // A root canvas that is a scene root stands where its elements' world
    // positions are screen points.
    void PlaceRoot(Canvas& canvas) {
        Transform* t = canvas.transform();
        if (t->parent()) return;
        const float s = canvas.scale();
        // On a 1280 x 720 screen the root stands at (640, 360, 0). Values are written only when
        // they differ, so an unchanged layout does not touch the Transform.
        const Vec3 position(screen * 0.5f, 0.0f);
        if (t->localPosition() != position) t->SetLocalPosition(position);
        if (t->localRotation() != IdentityQuat()) t->SetLocalRotation(IdentityQuat());
        if (t->localScale() != Vec3(s, s, 1.0f)) t->SetLocalScale(Vec3(s, s, 1.0f));
    }

    // The matrix, rect, alpha, blocking and clip arrive from the parent by value, so what one
    // element changes reaches its children but not its siblings. An inactive object ends the walk
    // for its whole subtree.
    void Visit(CanvasPass& pass, Transform& t, UiMatrix m, UiRect rect, float alpha, bool blocks, int clip,
               bool root) {
        GameObject* object = t.gameObject();
        if (!object->activeSelf()) return;
        RectTransform* rt = nullptr;
        const CanvasGroup* group = nullptr;
        bool mask = false;
        const int count = object->componentCount();
        // The components are gathered first, so that a group or mask works wherever it stands
        // among them.
        for (int i = 0; i < count; ++i) {
            Component* c = object->GetComponentAt(i);
            if (IsExactly<RectTransform>(c))
                rt = static_cast<RectTransform*>(c);
            else if (IsExactly<CanvasGroup>(c))
                group = static_cast<const CanvasGroup*>(c);
            else if (IsExactly<RectMask>(c))
                mask = c->enabled();
        }
        if (!root) {
            if (rt) {
                // Layout needs the parent's rect, so the matrix is built before rect becomes the
                // element's own.
                m = m * rt->Layout(rect);
                rect = rt->RectIn(rect.size());
            } else {
                m = m * UiMatrix::OfLocalPose(t);
                rect = {};
            }
        }
        if (group && group->enabled()) {
            // NaN would pass through clamp, so it counts as 0. Nested groups multiply: 0.5 inside
            // 0.5 gives 0.25, or 0.5 when the inner one ignores its parents.
            const float a = std::isnan(group->alpha) ? 0.0f : std::clamp(group->alpha, 0.0f, 1.0f);
            alpha = (group->ignoreParentGroups ? 1.0f : alpha) * a;
            blocks = (group->ignoreParentGroups || blocks) && group->blocksRaycasts;
        }
        for (int i = 0; i < count; ++i) {
            auto* g = ComponentCast<Graphic>(object->GetComponentAt(i));
            if (g && g->isActiveAndEnabled()) pass.nodes.push_back({g, m, rect, alpha, blocks, clip});
        }
        // The object's own graphics were listed above with the outer clip; the mask cuts only its
        // children. A nested mask is narrowed to the part inside the outer one.
        if (mask) {
            const UiRect box = Bounds(m, rect);
            clips.push_back(clip >= 0 ? Intersect(clips[static_cast<std::size_t>(clip)], box) : box);
            clip = static_cast<int>(clips.size()) - 1;
        }
        for (int i = 0; i < t.childCount(); ++i)
            Visit(pass, *t.GetChild(i), m, rect, alpha, blocks, clip, false);
    }

    Graphic* HitTest(const Vec2& p) const {
        for (std::size_t i = passCount; i-- > 0;) {
            const CanvasPass& pass = passes[i];
            for (std::size_t j = pass.nodes.size(); j-- > 0;) {
                const Node& n = pass.nodes[j];
                if (!n.graphic->raycastTarget || !n.blocksRaycasts) continue;
                if (n.clip >= 0 && !clips[static_cast<std::size_t>(n.clip)].Contains(p)) continue;
                UiMatrix inverse;
                // The point is taken into the element's own space, so turned and scaled elements
                // are hit where they are drawn. An element whose matrix has no inverse, such as
                // one with zero scale, cannot be hit.
                if (n.toScreen.Invert(inverse) && n.rect.Contains(inverse.Apply(p))) return n.graphic;
            }
        }
        return nullptr;
    }

    // The nearest component from the graphic's object up to its canvas that
    // takes presses (or drags).
    static UiBehaviour* Handler(Graphic* hit, bool drag) {
        if (!hit) return nullptr;
        // Press and drag are looked up separately, so one touch can press a child and drag one of
        // its ancestors.
        for (Transform* t = hit->transform(); t; t = t->parent()) {
            GameObject* object = t->gameObject();
            for (int i = 0; i < object->componentCount(); ++i) {
                auto* b = ComponentCast<UiBehaviour>(object->GetComponentAt(i));
                if (Usable(b) && (drag ? b->TakesDrag() : b->TakesPress())) return b;
            }
            // Nothing above the root canvas takes part.
            if (const Canvas* c = object->GetComponent<Canvas>(); c && c->isRootCanvas()) break;
        }
        return nullptr;
    }

    // --- pointers

    Pointer* Find(int id) {
        for (Pointer& p : pointers)
            if (p.id == id) return &p;
        return nullptr;
    }

    PointerEventData Event(const Pointer& p, const Vec2& delta) const {
        return {p.id, p.position, delta, p.pressPosition};
    }

    void Hover(int id, UiBehaviour* target, const Vec2& delta) {
        Pointer* p = Find(id);
        if (!p || p->hover.get() == target) return;
        UiBehaviour* old = p->hover.get();
        // Set before the calls below, so that a handler leading back here with the same target
        // finds nothing to do.
        p->hover = target;
        const PointerEventData e = Event(*p, delta);
        if (Usable(old)) old->OnPointerExit(e);
        if (Usable(target)) target->OnPointerEnter(e);
    }

    void Down(int id, const Vec2& position) {
        if (Find(id)) return;
        pointers.push_back({});
        Pointer& p = pointers.back();
        p.id = id;
        p.position = p.pressPosition = position;
        p.clickable = true;
        Collect();
        Graphic* hit = HitTest(position);
        UiBehaviour* press = Handler(hit, false);
        p.press = press;
        p.drag = Handler(hit, true);
        // A press anywhere but on the focused field, empty space included, ends its edit before
        // the new element hears of the press.
        if (InputField* f = focused.get(); f && static_cast<UiBehaviour*>(f) != press)
            f->DeactivateInputField();
        Hover(id, press, Vec2(0.0f));
        // The pointer is looked up again, because the calls above can run handlers that change the
        // pointer list.
        if (Pointer* q = Find(id); q && Usable(q->press.get()))
            q->press->OnPointerDown(Event(*q, Vec2(0.0f)));
    }

    void Move(int id, const Vec2& position) {
        Pointer* p = Find(id);
        if (!p || p->position == position) return;
        const Vec2 delta = position - p->position;
        p->position = position;
        // Measured from where the finger went down, not along its path: with a threshold of 10, a
        // press at (100, 100) starts dragging at (106, 108). Without a drag taker the pointer
        // stays clickable however far it moves.
        if (!p->dragging && p->drag && glm::length(position - p->pressPosition) >= dragThreshold()) {
            p->dragging = true;
            p->clickable = false;
            if (Usable(p->drag.get())) p->drag->OnBeginDrag(Event(*p, delta));
        }
        // Looked up again after OnBeginDrag. The move that begins a drag also sends the first
        // OnDrag, with the same delta.
        p = Find(id);
        if (p && p->dragging && Usable(p->drag.get())) p->drag->OnDrag(Event(*p, delta));
        Collect();
        Hover(id, Handler(HitTest(position), false), delta);
    }

    void Up(int id, const Vec2& position) {
        // The last stretch counts as a move, so it can still begin a drag and thereby rule out the
        // click.
        Move(id, position);
        Pointer* p = Find(id);
        if (!p) return;
        Collect();
        UiBehaviour* under = Handler(HitTest(position), false);
        const PointerEventData e = Event(*p, Vec2(0.0f));
        // Copies, because the handlers below can change the pointer list that p points into.
        const Ref<UiBehaviour> press = p->press;
        const Ref<UiBehaviour> drag = p->dragging ? p->drag : Ref<UiBehaviour>();
        // A click needs the finger to lift over the same handler it pressed, with no drag begun in
        // between.
        const bool click = p->clickable && press && press.get() == under;
        if (Usable(press.get())) press->OnPointerUp(e);
        if (click && Usable(press.get())) {
            press->OnPointerClick(e);
            auto* element = dynamic_cast<Selectable*>(press.get());
            if (element && element->IsInteractable()) UiSystem::Instance().onElementClicked.Invoke(element);
        }
        if (Usable(drag.get())) drag->OnEndDrag(e);
        // Must precede the erase: Hover finds the pointer by id, and without it the element would
        // get no OnPointerExit.
        Hover(id, nullptr, Vec2(0.0f));
        std::erase_if(pointers, [id](const Pointer& q) { return q.id == id; });
    }

    // --- the frame's input

    // In the input step at the frame's start, so that what the player touched
    // acts in this frame's physics steps and calls.
    void OnFrameStart() override {
        // Every frame, so that elements' Transforms follow their layout even
        // when nothing is drawn (headless); the lists for hit tests are built
        // by the pointer events that need them, those for drawing by the renderer.
        LayOut();
        // A press whose element went away (deactivated, disabled) is over: it
        // must not click when the element is back before the finger lifts.
        for (Pointer& p : pointers)
            if (p.press && !Usable(p.press.get())) {
                p.press.Reset();
                p.clickable = false;
            }
        const int count = Input::touchCount();
        for (int i = 0; i < count; ++i) {
            const Touch t = Input::GetTouch(i);
            // Touches count y from the top: on a 720 pixel high screen, 100 becomes 620.
            const Vec2 position(t.position.x, screen.y - t.position.y);
            switch (t.phase) {
                case TouchPhase::Began:
                    Down(t.fingerId, position);
                    break;
                case TouchPhase::Moved:
                    Move(t.fingerId, position);
                    break;
                case TouchPhase::Ended:
                    Up(t.fingerId, position);
                    break;
                case TouchPhase::Stationary:
                    break;
            }
        }
        if (InputField* f = focused.get(); f && !Input::typedText().empty()) f->Append(Input::typedText());
        if (InputField* f = focused.get(); f && Input::WasKeyPressed(Key::Backspace)) f->DeleteBackward();
        if (InputField* f = focused.get(); f && Input::WasKeyPressed(Key::Enter)) f->DeactivateInputField();
        // One release closes one thing: with both a field in edit and an open list, the list stays
        // until the next.
        if (Input::BackKeyReleased()) {
            if (InputField* f = focused.get())
                f->DeactivateInputField();
            else if (Dropdown* d = expanded.get())
                d->Hide();
        }
    }

    // --- drawing

    const UiDrawLists& Build() {
        Collect();
        ImFontAtlas& atlas = UiFont::Atlas();
        shared.TexUvWhitePixel = atlas.TexUvWhitePixel;
        shared.Font = UiFont::Font();
        shared.FontSize = shared.Font->FontSize;
        shared.ClipRectFullscreen = ImVec4(0.0f, 0.0f, screen.x, screen.y);
        // Lets one list pass 65,536 vertices with 16-bit indices; the back end must then honour
        // each command's vertex offset.
        shared.InitialFlags = ImDrawListFlags_AllowVtxOffset;
        out.width = static_cast<int>(screen.x);
        out.height = static_cast<int>(screen.y);
        out.fontTexture = atlas.TexID;
        out.lists.clear();
        out.textures.clear();
        while (lists.size() < passCount) lists.push_back(std::make_unique<ImDrawList>(&shared));
        for (std::size_t i = 0; i < passCount; ++i) {
            ImDrawList& list = *lists[i];
            list._ResetForNewFrame();
            // These two entries are the ones UiDrawBuilder replaces when the clip or texture
            // changes.
            list.PushClipRectFullScreen();
            list.PushTextureID(atlas.TexID);
            UiDrawBuilder builder(list, screen.y, out.textures);
            for (const Node& n : passes[i].nodes) {
                // Skipped only here: HitTest does not look at this flag, so the graphic can still
                // be hit.
                if (n.graphic->hiddenByToggle()) continue;
                const Vec4 tint = n.graphic->tint();
                builder.SetClip(n.clip >= 0 ? &clips[static_cast<std::size_t>(n.clip)] : nullptr);
                // Group alpha scales only the tint's alpha: 0.8 under a group of 0.5 is drawn at
                // 0.4.
                builder.BeginElement(n.rect, n.toScreen, Vec4(Vec3(tint), tint.a * n.alpha));
                n.graphic->Draw(builder);
            }
            // Drops the empty command that a last change of clip or texture can leave behind.
            list._PopUnusedDrawCmd();
            out.lists.push_back(&list);
        }
        return out;
    }
};

UiSystem& UiSystem::Instance() {
    static UiSystem system;
    return system;
}

UiSystem::UiSystem() : state_(std::make_unique<State>()) {}
UiSystem::~UiSystem() = default;

Vec2 UiSystem::screenSize() const {
    return state_->screen;
}

void UiSystem::SetScreenSize(const Vec2& pixels) {
    // Written as a negated test so that NaN, which fails both comparisons, is refused as well.
    if (!(pixels.x >= 1.0f && pixels.y >= 1.0f)) {
        Log::Warning("Interface screen size refused: " + std::to_string(pixels.x) + " x " +
                     std::to_string(pixels.y));
        return;
    }
    state_->screen = pixels;
}

void UiSystem::UpdateLayout() {
    state_->Collect();
}

Graphic* UiSystem::Raycast(const Vec2& screenPoint) {
    state_->Collect();
    return state_->HitTest(screenPoint);
}

const UiDrawLists& UiSystem::BuildDrawLists() {
    return state_->Build();
}

InputField* UiSystem::focusedInputField() const {
    return state_->focused.get();
}

Dropdown* UiSystem::expandedDropdown() const {
    return state_->expanded.get();
}

// Drops pointers, focus and the open list without calling their handlers, so no element hears an
// exit, release or end of edit.
void UiSystem::ResetForTests() {
    State& s = *state_;
    s.screen = kDefaultScreen;
    s.canvases.clear();
    s.pointers.clear();
    s.focused = nullptr;
    s.expanded = nullptr;
    s.passCount = 0;
    for (CanvasPass& p : s.passes) p = {};
    dragThreshold = 10.0f;
    onElementClicked.RemoveAllListeners();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool uiSystemResetRegistered =
    TestResets::Add([] { UiSystem::Instance().ResetForTests(); });

void UiSystem::RegisterCanvas(Canvas* canvas) {
    State& s = *state_;
    if (std::find(s.canvases.begin(), s.canvases.end(), canvas) == s.canvases.end())
        s.canvases.push_back(canvas);
    // Registering again is a no-op; it also covers an engine reset that forgot the system.
    Engine::Instance().AddSystem(&s);
}

void UiSystem::UnregisterCanvas(Canvas* canvas) {
    std::erase_if(state_->canvases, [canvas](const Ref<Canvas>& c) { return !c || c == canvas; });
}

void UiSystem::SetFocus(InputField* field) {
    State& s = *state_;
    if (InputField* old = s.focused.get(); old && old != field) old->DeactivateInputField();
    s.focused = field;
}

void UiSystem::ClearFocus(InputField* field) {
    // Only the holder can clear the focus, so a late call from a former field does not take it
    // from the current one.
    if (state_->focused == field) state_->focused = nullptr;
}

void UiSystem::SetExpanded(Dropdown* dropdown) {
    state_->expanded = dropdown;
}

}  // namespace dt
