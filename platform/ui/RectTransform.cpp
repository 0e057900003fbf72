/*
 * Turns anchors, pivot and anchored position into the Transform's local position and back, and
 * composes the 2D maps that lead from local units to the screen. Place is the core: it first
 * adopts a move made on the Transform from outside, then writes the position the layout wants.
 * Setters that affect the position reach it through Sync. Maps to the screen are built by Chain
 * from the topmost canvas down, laying out each ancestor on the way, so asking for screen corners
 * can write to Transforms.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"

namespace dt {

namespace {

// The root canvas on this object, if it carries one.
Canvas* RootCanvasOn(const GameObject* object) {
    Canvas* c = object->GetComponent<Canvas>();
    return c && c->enabled() && c->isRootCanvas() ? c : nullptr;
}

// The rect of a parent object: a root canvas's, a RectTransform's, or empty.
UiRect RectOf(const GameObject* object) {
    if (Canvas* c = RootCanvasOn(object)) return c->rect();
    if (const RectTransform* rt = object->GetComponent<RectTransform>()) return rt->rect();
    return {};
}

// Lays out the objects from below `root` down to `t`, carrying the map to the
// screen and the rect of the last one. Depth is that of the interface tree.
void LayOutDown(Transform* t, const Transform* root, UiMatrix& m, UiRect& r) {
    if (t == root) return;
    // Recurses before doing its own work, so parents are laid out first and `r` holds the parent's
    // rect when this object needs it.
    LayOutDown(t->parent(), root, m, r);
    if (RectTransform* rt = t->gameObject()->GetComponent<RectTransform>()) {
        // Layout has to come before `r` is replaced: it needs the parent's rect, while the next
        // line leaves this object's rect for the child.
        m = m * rt->Layout(r);
        r = rt->RectIn(r.size());
    } else {
        m = m * UiMatrix::OfLocalPose(*t);
        r = {};
    }
}

}  // namespace

bool UiMatrix::Invert(UiMatrix& out) const {
    const float det = x.x * y.y - y.x * x.y;
    // Written as a negated comparison so that a NaN determinant fails too.
    if (!(std::fabs(det) > 1e-12f)) return false;
    const float inv = 1.0f / det;
    out.x = Vec2(y.y * inv, -x.y * inv);
    out.y = Vec2(-y.x * inv, x.x * inv);
    // Chosen so that the original map's origin goes back to (0, 0).
    out.origin = -(out.x * origin.x + out.y * origin.y);
    return true;
}

UiMatrix UiMatrix::OfLocalPose(const Transform& t) {
    const Quat q = t.localRotation();
    const Vec3 s = t.localScale();
    // Only x and y of the turned axes are kept below: a turn about the view axis comes through
    // whole, while a 60 degree tilt about y halves the x axis.
    const Vec3 ax = q * Vec3(s.x, 0.0f, 0.0f);
    const Vec3 ay = q * Vec3(0.0f, s.y, 0.0f);
    const Vec3 p = t.localPosition();
    return {Vec2(ax), Vec2(ay), Vec2(p)};
}

Vec2 RectTransform::AnchorReference(const UiRect& parentRect) const {
    // For a parent from x = -200, 400 wide, with anchors 0.25 and 0.75, pivot 0.5 gives -200 + 400
    // * 0.5 = 0 and pivot 0 gives -100.
    return parentRect.min() + parentRect.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
}

UiRect RectTransform::RectIn(const Vec2& parentSize) const {
    // Anchors 0 and 1 in a parent 400 wide with a sizeDelta of -20 give a width of 380; with pivot
    // 0.5 the rect then starts at x = -190.
    const Vec2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

UiRect RectTransform::ParentRect() const {
    const Transform* parent = transform()->parent();
    return parent ? RectOf(parent->gameObject()) : UiRect{};
}

UiRect RectTransform::rect() const {
    if (Canvas* c = RootCanvasOn(gameObject())) return c->rect();
    return RectIn(ParentRect().size());
}

UiMatrix RectTransform::Layout(const UiRect& parentRect) {
    Place(parentRect);
    return UiMatrix::OfLocalPose(*transform());
}

void RectTransform::Place(const UiRect& parentRect) {
    Transform* t = transform();
    const Vec3 local = t->localPosition();
    const Vec2 reference = AnchorReference(parentRect);
    // With the reference at 100 and an anchored position of 20, written_ is 120. If the Transform
    // is then found at 150, the anchored position becomes 50 and the move is kept instead of being
    // undone.
    if (!synced_ || local.x != written_.x || local.y != written_.y) {
        anchoredPosition_ = Vec2(local) - reference;
        synced_ = true;
    }
    const Vec2 wanted = reference + anchoredPosition_;
    if (wanted.x != local.x || wanted.y != local.y) t->SetLocalPosition(Vec3(wanted, local.z));
    written_ = wanted;
}

void RectTransform::Sync() {
    if (!RootCanvasOn(gameObject())) Layout(ParentRect());
}

void RectTransform::SetAnchorMin(const Vec2& anchor) {
    // The first Sync adopts an outside move while the old anchors still hold; measured against the
    // new ones it would give a wrong anchored position. The second moves the Transform to the new
    // reference point. The other anchor setters and SetPivot follow the same order.
    Sync();
    anchorMin_ = anchor;
    Sync();
}

void RectTransform::SetAnchorMax(const Vec2& anchor) {
    Sync();
    anchorMax_ = anchor;
    Sync();
}

void RectTransform::SetAnchors(const Vec2& min, const Vec2& max) {
    Sync();
    anchorMin_ = min;
    anchorMax_ = max;
    Sync();
}

void RectTransform::SetPivot(const Vec2& pivot) {
    Sync();
    pivot_ = pivot;
    Sync();
}

void RectTransform::SetSizeDelta(const Vec2& sizeDelta) {
    // The size plays no part in where the pivot lies, so the Transform needs no rewrite here.
    sizeDelta_ = sizeDelta;
}

void RectTransform::SetSize(const Vec2& size) {
    sizeDelta_ = size - ParentRect().size() * (anchorMax_ - anchorMin_);
}

Vec2 RectTransform::anchoredPosition() {
    Sync();
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(const Vec2& position) {
    Sync();
    anchoredPosition_ = position;
    Sync();
}

Vec3 RectTransform::localPosition() const {
    return transform()->localPosition();
}

void RectTransform::SetLocalPosition(const Vec3& position) {
    transform()->SetLocalPosition(position);
    // Sync sees a position other than the one last written and derives the anchored position from
    // it.
    Sync();
}

Vec3 RectTransform::localScale() const {
    return transform()->localScale();
}

void RectTransform::SetLocalScale(const Vec3& scale) {
    transform()->SetLocalScale(scale);
}

Canvas* RectTransform::canvas() const {
    // Overwritten at each enabled canvas on the way up, so the topmost one wins and disabled ones
    // are passed over.
    Canvas* root = nullptr;
    for (const Transform* t = transform(); t; t = t->parent()) {
        Canvas* c = t->gameObject()->GetComponent<Canvas>();
        if (c && c->enabled()) root = c;
    }
    return root;
}

bool RectTransform::Chain(UiRect& parentRect, UiMatrix& parentToScreen) {
    // The topmost enabled canvas above; the objects between are then laid out
    // from it down, without a list of them (this runs for every moved element
    // every frame).
    Canvas* root = nullptr;
    for (Transform* t = transform(); t; t = t->parent()) {
        Canvas* c = t->gameObject()->GetComponent<Canvas>();
        if (c && c->enabled()) root = c;
    }
    // A root canvas's own object has no chain to lay out. The outputs are left untouched on
    // failure, which callers rely on.
    if (!root || root->transform() == transform()) return false;
    UiMatrix m = root->canvasToScreen();
    UiRect r = root->rect();
    LayOutDown(transform()->parent(), root->transform(), m, r);
    parentRect = r;
    parentToScreen = m;
    return true;
}

UiMatrix RectTransform::localToScreen() {
    if (Canvas* c = RootCanvasOn(gameObject())) return c->canvasToScreen();
    UiRect parentRect;
    UiMatrix parent;
    if (!Chain(parentRect, parent)) return UiMatrix::OfLocalPose(*transform());
    return parent * Layout(parentRect);
}

UiMatrix RectTransform::parentToScreen() {
    UiRect parentRect;
    UiMatrix parent;
    // The result can be ignored: without a canvas above, `parent` stays the identity map.
    Chain(parentRect, parent);
    return parent;
}

std::array<Vec2, 4> RectTransform::screenCorners() {
    const UiMatrix m = localToScreen();
    const UiRect r = rect();
    return {m.Apply(r.min()), m.Apply({r.x, r.y + r.height}), m.Apply(r.max()),
            m.Apply({r.x + r.width, r.y})};
}

UiRect RectTransform::screenRect() {
    const auto corners = screenCorners();
    Vec2 lo = corners[0];
    Vec2 hi = corners[0];
    for (const Vec2& c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ScreenPointToLocalPoint(const Vec2& screenPoint, Vec2& localPoint) {
    // Without a canvas localToScreen gives just the local pose, which says nothing about the
    // screen.
    if (!canvas()) return false;
    UiMatrix inverse;
    if (!localToScreen().Invert(inverse)) return false;
    localPoint = inverse.Apply(screenPoint);
    return true;
}

void RectTransform::SetScreenPosition(const Vec2& screenPoint) {
    if (RootCanvasOn(gameObject())) return;
    UiRect parentRect;
    UiMatrix parent;
    UiMatrix inverse;
    if (!Chain(parentRect, parent) || !parent.Invert(inverse)) return;
    // Brings written_ in line with the Transform before the anchored position is assigned.
    // Otherwise the Layout below could take an outside move, or a first sync, as newer and
    // overwrite the assigned value.
    Layout(parentRect);
    anchoredPosition_ = inverse.Apply(screenPoint) - AnchorReference(parentRect);
    Layout(parentRect);
}

GameObject* CreateUiObject(std::string name, Transform* parent) {
    GameObject* object = GameObject::Create(std::move(name), parent);
    object->AddComponent<RectTransform>();
    return object;
}

}  // namespace dt
