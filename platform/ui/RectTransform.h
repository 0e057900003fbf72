#pragma once
// RectTransform: the rectangle of an interface object, laid out in its
// parent's rectangle.
//
// Units: canvas units, which are screen pixels divided by the canvas's scale.
// Screen points are pixels from the bottom-left corner of the screen, x to the
// right and y up (as camera screen points are).
//
// Layout, per axis: the anchors are fractions of the parent's rectangle
// (anchorMin == anchorMax pins the rect to one point of the parent; apart,
// the rect stretches with the parent). The rect's size is the anchors' span
// plus sizeDelta; the pivot, a fraction of the rect, sits at the anchor
// reference point (the anchors' span at the pivot's fraction) plus
// anchoredPosition. The pivot is the object's local origin: rect() is given
// relative to it, and scale and rotation turn about it.
//
// The object's Transform carries the result: its local position follows the
// anchored position (every setter here writes it at once; the interface's
// layout pass rewrites it when a parent's rect changed). Code that moves the
// Transform directly (a world position, a reparenting that keeps the world
// pose) is picked up: the next read or layout derives the anchored position
// from it. The Transform's local scale and its rotation about the view axis
// apply to the drawn and hit-tested rect; z and tilts are ignored.
//
// The object of a root canvas is laid out by the canvas (the whole screen,
// pivot at its centre); its own anchors and size are not used, and a root
// canvas that is a scene root has its Transform placed so that world positions
// of its elements are screen points.
//
// Limits: an object without a RectTransform inside a canvas counts as an empty
// rect at its Transform's position.
#include <array>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace dt {

class Canvas;
class GameObject;
class Transform;

struct UiRect {
    float x = 0.0f;  // left
    float y = 0.0f;  // bottom
    float width = 0.0f;
    float height = 0.0f;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included.
    bool Contains(const Vec2& p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    bool operator==(const UiRect&) const = default;
};

// A 2D affine map: p -> x * p.x + y * p.y + origin.
struct UiMatrix {
    Vec2 x{1.0f, 0.0f};
    Vec2 y{0.0f, 1.0f};
    Vec2 origin{0.0f, 0.0f};

    Vec2 Apply(const Vec2& p) const { return x * p.x + y * p.y + origin; }
    Vec2 ApplyVector(const Vec2& v) const { return x * v.x + y * v.y; }
    UiMatrix operator*(const UiMatrix& inner) const {
        return {ApplyVector(inner.x), ApplyVector(inner.y), Apply(inner.origin)};
    }
    // False when the map squashes the plane (a zero scale).
    bool Invert(UiMatrix& out) const;
    // The map of a Transform's local pose, seen from the front.
    static UiMatrix OfLocalPose(const Transform& transform);
};

class RectTransform final : public Component {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    // Keep the anchored position (so the rect moves with the new anchors or pivot).
    void SetAnchorMin(const Vec2& anchor);
    void SetAnchorMax(const Vec2& anchor);
    void SetAnchors(const Vec2& min, const Vec2& max);
    void SetPivot(const Vec2& pivot);
    void SetSizeDelta(const Vec2& sizeDelta);
    // Sets sizeDelta so that the rect has this size under the current anchors and parent.
    void SetSize(const Vec2& size);

    Vec2 anchoredPosition();
    void SetAnchoredPosition(const Vec2& position);

    // The Transform's local pose, for code that thinks in it.
    Vec3 localPosition() const;
    void SetLocalPosition(const Vec3& position);
    Vec3 localScale() const;
    void SetLocalScale(const Vec3& scale);

    // In this object's local units, relative to the pivot.
    UiRect rect() const;
    // The rect's corners in screen points: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> screenCorners();
    // The screen-aligned bounds of the corners.
    UiRect screenRect();
    // The local point (relative to the pivot) under a screen point; false when
    // the object is not under a canvas or is squashed to nothing.
    bool ScreenPointToLocalPoint(const Vec2& screenPoint, Vec2& localPoint);
    // Moves the object so that its pivot lies on the screen point (no-op
    // outside a canvas).
    void SetScreenPosition(const Vec2& screenPoint);
    // The root canvas this object is drawn by, or nullptr.
    Canvas* canvas() const;
    // This object's local units -> screen points.
    UiMatrix localToScreen();
    // The parent's local units -> screen points.
    UiMatrix parentToScreen();

    // For the layout pass: brings the Transform in line with the anchored
    // position inside `parentRect` and returns the local pose's map.
    UiMatrix Layout(const UiRect& parentRect);
    // The same without the map: only the Transform is brought in line.
    void Place(const UiRect& parentRect);
    // The rect for a parent rect of that size.
    UiRect RectIn(const Vec2& parentSize) const;

private:
    // The parent's rect and the parent's map to the screen, laid out down from
    // the root canvas; false when there is no root canvas above.
    bool Chain(UiRect& parentRect, UiMatrix& parentToScreen);
    // Lays out this object in its parent, when it is not a root canvas's.
    void Sync();
    Vec2 AnchorReference(const UiRect& parentRect) const;
    // The parent's rect, without writing anything.
    UiRect ParentRect() const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100.0f, 100.0f};
    Vec2 anchoredPosition_{0.0f, 0.0f};
    // The local x, y last written to the Transform; a differing value means
    // someone else moved it. Until the first sync the Transform's is adopted.
    Vec2 written_{0.0f, 0.0f};
    bool synced_ = false;
};

// An empty interface object with a RectTransform, under `parent` (which may be
// a canvas's object or another interface object).
GameObject* CreateUiObject(std::string name, Transform* parent);

}  // namespace dt
