/*
 * Maps world positions onto a map picture that can be zoomed and panned, and keeps the picture,
 * the player's arrow and the object icons in place. Enabling a map derives its axis distances from
 * the two reference points and resets zoom and pan. Gestures and the zoom routine then only change
 * shared fields (zoom, scales, pan offset), which Refresh reads on the frame or the physics step
 * to write the transforms. Projectables ask a map for an icon when enabled, Refresh moves it, and
 * disabling them destroys it. The label, billboard and linear minimap at the end are small
 * separate components.
 */
#include "map/InteractiveMap.h"

#include <algorithm>
#include <cmath>

#include "core/player/PlayerCar.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

namespace {

// Below this a reference distance counts as none.
constexpr float kNoDistance = 1e-6f;

// The scale along one axis: map units per world unit, 0 when the world
// distance is none (the axis then shows the reference's coordinate).
float AxisScale(float mapDistance, float worldDistance) {
    // Both distances come in as absolute values, so the sign of a result comes from the coordinate
    // difference it is multiplied with. 500 map units across 2000 world units give 0.25.
    return worldDistance > kNoDistance ? mapDistance / worldDistance : 0.0f;
}

}  // namespace

// ---- InteractiveMap: set-up

int InteractiveMap::ZoomPowerLimit() const {
    // maxZoomFactor is an exponent, not a factor: 3 allows zooms up to 8, 20 is cut to 16, and a
    // negative value gives 0, which fixes the zoom at 1.
    return std::clamp(maxZoomFactor, 0, MAX_ZOOM_POWER);
}

float InteractiveMap::MaxZoom() const {
    return std::ldexp(1.0f, ZoomPowerLimit());
}

void InteractiveMap::OnCreate() {
    // The listener lives from creation to destruction, not from enable to disable. Its id is kept
    // because OnDestroy needs it to unsubscribe.
    if (followPlayerCar) playerCarListener_ = PlayerCar::Follow<&InteractiveMap::FollowPlayerCar>(this);
}

void InteractiveMap::OnDestroy() {
    // Goes by the stored id and not by followPlayerCar, so switching the flag after creation still
    // ends the subscription.
    if (playerCarListener_ != 0) PlayerCar::Unfollow(playerCarListener_);
    playerCarListener_ = 0;
}

void InteractiveMap::FollowPlayerCar() {
    dt::GameObject* tracked = PlayerCar::InCar() ? PlayerCar::Car() : PlayerCar::Player();
    // With no tracked object the target becomes null, and Refresh then leaves the map as it
    // stands.
    target = tracked ? tracked->transform() : nullptr;
}

// Needs all four markers. If one is missing, the derived values keep what they held before. The
// warning flag is shared by both messages, so a map logs at most one of them.
void InteractiveMap::CalculateReferences() {
    const dt::Transform* bl3 = bottomLeft.pos3dTransform.get();
    const dt::Transform* tr3 = topRight.pos3dTransform.get();
    const dt::Transform* bl2 = bottomLeft.pos2dTransform.get();
    const dt::Transform* tr2 = topRight.pos2dTransform.get();
    if (!bl3 || !tr3 || !bl2 || !tr2) {
        if (!warnedReferences_)
            dt::Log::Warning("Map '" + gameObject()->name().substr(0, 100) +
                             "': a reference point is missing");
        warnedReferences_ = true;
        return;
    }
    const dt::Vec3 bl = bl3->position();
    const dt::Vec3 tr = tr3->position();
    const dt::Vec3 bl2d = bl2->localPosition();
    const dt::Vec3 tr2d = tr2->localPosition();
    // The third corner mixes the two given ones: x from the top right, depth from the bottom left.
    // World z plays the part of map y, hence z here and y on the next line.
    bottomRight3d = dt::Vec3(tr.x, tr.y, bl.z);
    bottomRight2d = dt::Vec3(tr2d.x, bl2d.y, bl2d.z);
    // Absolute lengths drop the direction, so the projection relies on world and map running the
    // same way along each axis.
    xDistance3d = std::abs(bottomRight3d.x - bl.x);
    yDistance3d = std::abs(tr.z - bottomRight3d.z);
    xDistance2d = std::abs(bottomRight2d.x - bl2d.x);
    yDistance2d = std::abs(tr2d.y - bottomRight2d.y);
    if ((xDistance3d <= kNoDistance || yDistance3d <= kNoDistance) && !warnedReferences_) {
        dt::Log::Warning("Map '" + gameObject()->name().substr(0, 100) +
                         "': its reference points coincide along an axis; that axis shows one line");
        warnedReferences_ = true;
    }
}

void InteractiveMap::OnEnable() {
    // A map first shown after the player's last change takes the player now.
    if (followPlayerCar) FollowPlayerCar();
    CalculateReferences();
    zoomPow = std::clamp(defaultZoomFactor, 0, ZoomPowerLimit());
    // This also raises onZoomChanged, so listeners hear the starting zoom on every enabling.
    SetZoom(std::ldexp(1.0f, zoomPow));
    targetZoom = zoomFactor;
    offset = dt::Vec2(0.0f);
    // Centring is left to the next Refresh that has a target, because there may be none yet.
    moveToPlayerPosition = true;
    pinchDistance_ = 0.0f;
}

// ---- zoom

void InteractiveMap::SetZoom(float zoom) {
    // Must come before the clamp, which would let NaN through. An infinite zoom needs no such
    // test: it lands on a limit.
    if (std::isnan(zoom)) return;
    zoom = std::clamp(zoom, MinZoom(), MaxZoom());
    zoomFactor = zoom;
    mapScale = dt::Vec3(zoom);
    // Icons are scaled by the inverse to keep their screen size: at zoom 4 the picture grows
    // fourfold and the icons shrink to 0.25.
    legendZoomFactor = 1.0f / zoom;
    legendScale = dt::Vec3(legendZoomFactor);
    onZoomChanged.Invoke(zoom);
}

void InteractiveMap::SetZoomFactor(float zoom) {
    SetZoom(zoom);
}

// Steps the power and eases to it: power 2 becomes 3, target 8. A running ease is stopped first,
// so two routines never write the zoom in turn; the new one starts from wherever the zoom has got
// to.
void InteractiveMap::ZoomIn() {
    zoomPow = std::clamp(zoomPow + 1, 0, ZoomPowerLimit());
    targetZoom = std::ldexp(1.0f, zoomPow);
    StopAllRoutines();
    if (isActiveAndEnabled()) StartRoutine(ZoomRoutine());
}

// At power 0 the target stays 1 and the routine still runs, which brings a pinched map back to 1.
void InteractiveMap::ZoomOut() {
    zoomPow = std::clamp(zoomPow - 1, 0, ZoomPowerLimit());
    targetZoom = std::ldexp(1.0f, zoomPow);
    StopAllRoutines();
    if (isActiveAndEnabled()) StartRoutine(ZoomRoutine());
}

dt::Routine InteractiveMap::ZoomRoutine() {
    co_await dt::NextFrame();
    // Taken after the wait, so it is the zoom at the moment the easing begins.
    const float start = zoomFactor;
    // No time to ease over: the zoom lands at once.
    if (!(zoomTime > 0.0f)) {
        SetZoom(targetZoom);
        co_return;
    }
    for (float timer = zoomTime; timer >= 0.0f;) {
        // Linear from start to target as the timer runs down. From 1 to 2 with zoomTime 0.2, a
        // timer of 0.1 gives 2 + (1 - 2) * 0.5 = 1.5.
        SetZoom(targetZoom + (start - targetZoom) * std::clamp(timer / zoomTime, 0.0f, 1.0f));
        co_await dt::NextFixedStep();
        timer -= dt::Time::fixedDeltaTime();
    }
    // The steps' sum of rounded lengths may stop a hair short of the target.
    SetZoom(targetZoom);
}

void InteractiveMap::Gesture_onZoom(float delta) {
    if (!std::isfinite(delta)) return;
    SetZoom(zoomFactor + zoomSpeed * delta);
}

// ---- pan

void InteractiveMap::ReadPinch() {
    // Counting stops at three fingers, since only exactly two make a pinch. Without a mask no
    // finger counts.
    dt::RectTransform* mask = maskRect.get();
    int fingers = 0;
    dt::Vec2 points[2];
    if (mask) {
        const dt::UiRect window = mask->screenRect();
        const float screenHeight = static_cast<float>(dt::Screen::height());
        for (int i = 0; i < dt::Input::touchCount() && fingers < 3; ++i) {
            const dt::Touch touch = dt::Input::GetTouch(i);
            if (touch.phase == dt::TouchPhase::Ended) continue;
            // Touches are from the top left, the window from the bottom left.
            const dt::Vec2 p(touch.position.x, screenHeight - touch.position.y);
            if (!window.Contains(p)) continue;
            if (fingers < 2) points[fingers] = p;
            ++fingers;
        }
    }
    // Forgetting the distance makes the next pinch start from its own first measurement instead of
    // jumping by the gap to an old one.
    if (fingers != 2) {
        pinchDistance_ = 0.0f;
        return;
    }
    // The ratio to the last distance is turned into an additive delta. From 100 to 150 pixels at
    // zoom 2, the delta is 0.5 * 2 = 1, so with zoomSpeed 1 the zoom becomes 3, which is 2 * 1.5.
    const float distance = glm::length(points[1] - points[0]);
    if (pinchDistance_ > 0.0f && distance > 0.0f)
        Gesture_onZoom((distance / pinchDistance_ - 1.0f) * zoomFactor);
    pinchDistance_ = distance;
}

void InteractiveMap::OnDrag(const dt::PointerEventData& drag) {
    // ReadPinch keeps this distance above zero while two separate fingers rest on the window.
    if (pinchDistance_ > 0.0f) return;
    // Screen points to the window's canvas units.
    float scale = 1.0f;
    if (dt::RectTransform* mask = maskRect.get())
        if (dt::Canvas* canvas = mask->canvas()) scale = canvas->scale();
    Gesture_onMove(scale > 0.0f ? drag.delta / scale : drag.delta);
}

void InteractiveMap::Gesture_onMove(dt::Vec2 swipe) {
    if (!std::isfinite(swipe.x) || !std::isfinite(swipe.y)) return;
    // The offset is kept in unzoomed map units and Refresh multiplies the zoom back in. At zoom 4
    // a swipe of 40 adds 10, and the picture still moves 40, as far as the finger (with moveSpeed
    // 1).
    offset += swipe * moveSpeed / zoomFactor;
    const float length = glm::length(offset);
    const float limit = std::max(maxOffset, 0.0f);
    // Keeps the offset within a circle and preserves its direction: with a limit of 200, (240,
    // 180) has length 300 and becomes (160, 120).
    if (length > limit) offset = length > 0.0f ? offset * (limit / length) : dt::Vec2(0.0f);
}

// ---- projection

dt::Vec3 InteractiveMap::CalculateScreenPosition(const dt::Vec3& p) const {
    // Linear along each axis from the bottom-right reference: a point east of
    // it lands east of it on the map (a distance without its sign would fold
    // it back west), and the references' height plays no part.
    const float x = bottomRight2d.x - (bottomRight3d.x - p.x) * AxisScale(xDistance2d, xDistance3d);
    // With the corner at map y -250 and world z -1000 and a scale of 0.25, a world z of -600 gives
    // -250 + 400 * 0.25 = -150.
    const float y = bottomRight2d.y + (p.z - bottomRight3d.z) * AxisScale(yDistance2d, yDistance3d);
    return dt::Vec3(x, y, 0.0f);
}

dt::GameObject* InteractiveMap::IconOf(const MapProjectable& projectable) const {
    for (const auto& [owner, icon] : mapObjects_)
        if (owner.get() == &projectable) return icon.get();
    return nullptr;
}

dt::GameObject* InteractiveMap::ProjectTransform(MapProjectable& projectable) {
    // Asking again returns the existing icon, so a projectable does not get a second one.
    if (dt::GameObject* icon = IconOf(projectable)) return icon;
    // Icons of projectables that are gone go first.
    std::erase_if(mapObjects_, [](const auto& entry) {
        if (entry.first.get()) return false;
        if (dt::GameObject* icon = entry.second.get()) dt::GameObject::Destroy(icon);
        return true;
    });
    dt::Transform* parent = container.get();
    if (!parent || !objectTemplate.build) return nullptr;
    dt::GameObject* icon = dt::GameObject::Instantiate(objectTemplate, parent);
    if (!icon) return nullptr;
    mapObjects_.emplace_back(&projectable, icon);
    return icon;
}

bool InteractiveMap::StopTransformProjection(MapProjectable& projectable) {
    for (auto it = mapObjects_.begin(); it != mapObjects_.end(); ++it) {
        if (it->first.get() != &projectable) continue;
        if (dt::GameObject* icon = it->second.get()) dt::GameObject::Destroy(icon);
        // Erasing invalidates the iterator, so the loop must be left straight away.
        mapObjects_.erase(it);
        return true;
    }
    return false;
}

// ---- refresh

void InteractiveMap::OnFrame() {
    // Read before the refresh, so a pinch shows in the same frame. It runs here even when the
    // refresh is on the physics step.
    if (pinchToZoom) ReadPinch();
    if (!calculateOnPhysicsStep) Refresh();
}

void InteractiveMap::OnFixedStep() {
    if (calculateOnPhysicsStep) Refresh();
}

void InteractiveMap::Refresh() {
    dt::RectTransform* picture = minimapRect.get();
    dt::Transform* tracked = target.get();
    // Returning here leaves moveToPlayerPosition set, so the centring waits for a target.
    if (!picture || !tracked) return;
    const dt::Vec3 t = CalculateScreenPosition(tracked->position());
    if (moveToPlayerPosition) {
        offset = -dt::Vec2(t.x, t.y);
        moveToPlayerPosition = false;
    }
    picture->SetLocalScale(mapScale);
    dt::RectTransform* arrow = positionRect.get();
    if (type == MapType::STATIC) {
        // The arrow's position carries the zoom and pan itself. With the target at (30, 10),
        // offset (-20, 0) and zoom 2, the picture goes to (-40, 0) and the arrow to (20, 20). Just
        // after centring, the offset is the negated target and the arrow sits at zero.
        picture->SetLocalPosition(dt::Vec3(zoomFactor * offset, 0.0f));
        if (arrow) arrow->SetLocalPosition(dt::Vec3(zoomFactor * (dt::Vec2(t.x, t.y) + offset), 0.0f));
    } else {
        // Moving the picture by the negated, zoomed target position keeps the target under the
        // arrow at zero.
        picture->SetLocalPosition(dt::Vec3(-zoomFactor * dt::Vec2(t.x, t.y), 0.0f));
        if (arrow) arrow->SetLocalPosition(dt::Vec3(0.0f));
    }
    if (arrow) {
        // The heading about the world's vertical becomes a turn in the picture's plane with the
        // sign reversed: heading 90 with an offset of 10 gives -100.
        const float heading = tracked->eulerAngles().y;
        arrow->transform()->SetLocalEulerAngles(dt::Vec3(0.0f, 0.0f, -(heading + rotationOffset.y)));
    }
    for (const dt::Ref<dt::Transform>& legend : legendIcons)
        if (dt::Transform* icon = legend.get()) icon->SetLocalScale(legendScale);

    // Read after the picture was moved above; an earlier value would hold icons to last refresh's
    // rim.
    const dt::Vec3 picturePosition = picture->localPosition();
    float maskHalfWidth = 0.0f;
    if (dt::RectTransform* mask = maskRect.get()) maskHalfWidth = mask->rect().width * 0.5f;
    for (const auto& [owner, iconRef] : mapObjects_) {
        MapProjectable* projectable = owner.get();
        dt::GameObject* icon = iconRef.get();
        if (!projectable || !icon || !projectable->tracked()) continue;
        const dt::Vec3 q = CalculateScreenPosition(projectable->tracked()->position());
        dt::Vec3 local(q.x, q.y, 0.0f);
        if (projectable->holdInMap) {
            // On the window, as drawn: the picture's position plus the icon's
            // position scaled by the zoom. The icon keeps its screen size
            // (projectable scale times the legend scale, which undoes the zoom).
            auto* iconRect = icon->GetComponent<dt::RectTransform>();
            const float iconHalfWidth = iconRect ? iconRect->rect().width * 0.5f * projectable->scale : 0.0f;
            // The rim is a circle sized by the window's width, pulled in by half the icon so that
            // it stays whole: a window of 200 and an icon of 20 give 90.
            const float rim = std::max(maskHalfWidth - iconHalfWidth, 0.0f);
            dt::Vec2 w = dt::Vec2(q.x, q.y) * zoomFactor + dt::Vec2(picturePosition.x, picturePosition.y);
            const float length = glm::length(w);
            if (length > rim) w = length > 0.0f ? w * (rim / length) : dt::Vec2(0.0f);
            // Undoes the picture's shift and zoom to get back to container units. With the picture
            // at x -100 and zoom 2, a rim point of 90 becomes (90 + 100) / 2 = 95.
            const dt::Vec2 back = (w - dt::Vec2(picturePosition.x, picturePosition.y)) / zoomFactor;
            local = dt::Vec3(back, 0.0f);
        }
        icon->transform()->SetLocalPosition(local);
        icon->transform()->SetLocalScale(legendScale * projectable->scale);
    }
}

// ---- MapProjectable

void MapProjectable::OnCreate() {
    if (!mainMap.get()) mainMap = dt::GameObject::FindFirst<InteractiveMap>();
    tracked_ = transform();
}

// The main map is skipped among the additional ones, so listing it twice does not call it twice.
// Maps that are gone are passed over.
void MapProjectable::ForEachMap(void (*call)(InteractiveMap&, MapProjectable&)) {
    if (InteractiveMap* map = mainMap.get()) call(*map, *this);
    for (const dt::Ref<InteractiveMap>& extra : additionalMaps)
        if (InteractiveMap* map = extra.get(); map && map != mainMap.get()) call(*map, *this);
}

void MapProjectable::Project() {
    ForEachMap([](InteractiveMap& map, MapProjectable& self) {
        dt::GameObject* icon = map.ProjectTransform(self);
        if (!icon) return;
        // A starting size; Refresh replaces it with one that also undoes the zoom.
        icon->transform()->SetLocalScale(dt::Vec3(self.scale));
        auto* image = icon->GetOrAddComponent<dt::Image>();
        image->color = self.color.Evaluate(1.0f);
        // An empty icon leaves the template's own sprite in place.
        if (!self.icon.empty()) image->sprite = self.icon;
    });
    projected_ = true;
}

void MapProjectable::StopProjection() {
    ForEachMap([](InteractiveMap& map, MapProjectable& self) { map.StopTransformProjection(self); });
    projected_ = false;
}

void MapProjectable::OnEnable() {
    Project();
}

void MapProjectable::OnDisable() {
    StopProjection();
}

// ---- CarMapProjectable

void CarMapProjectable::OnEnable() {
    // Replaces the base behaviour: the maps are gathered afresh on each enabling, all as
    // additional ones, with no main map.
    mainMap = nullptr;
    additionalMaps.clear();
    for (InteractiveMap* map : dt::GameObject::FindAll<InteractiveMap>(true))
        additionalMaps.emplace_back(map);
    // The event reports only changes, so the state at enabling has to be checked here.
    if (!(PlayerCar::InCar() && PlayerCar::Car() == gameObject())) Project();
    GlobalEvents::onPlayerInCarStateChanged.Subscribe(
        Listener::Bind<&CarMapProjectable::OnPlayerInCarStateChanged>(this));
}

void CarMapProjectable::OnDisable() {
    if (projected_) StopProjection();
    // The delegate is bound the same way as in OnEnable; the two must be changed together to
    // match.
    GlobalEvents::onPlayerInCarStateChanged.Unsubscribe(
        Listener::Bind<&CarMapProjectable::OnPlayerInCarStateChanged>(this));
}

void CarMapProjectable::OnPlayerInCarStateChanged(bool playerInCar, EnterExitCar* changed) {
    // The event concerns any car, so others are filtered out. The projected_ checks below make a
    // repeated event do nothing.
    if (!car || changed != car) return;
    if (playerInCar && projected_) StopProjection();
    if (!playerInCar && !projected_) Project();
}

// ---- MapText

void MapText::OnCreate() {
    if (!map.get()) map = gameObject()->GetComponentInParent<InteractiveMap>(true);
}

void MapText::OnLateFrame() {
    const InteractiveMap* shownMap = map.get();
    dt::Text* label = text.get();
    if (!shownMap || !label || valueToDisplay != DisplayingValue::ZOOM) return;
    const float zoom = shownMap->ZoomFactor();
    // Skips formatting while nothing changed. Exact comparison is enough because shownZoom is a
    // plain copy; enabling clears hasShown, which forces a new write.
    if (hasShown && zoom == shownZoom && format == shownFormat) return;
    label->SetText(dt::FormatText(format, zoom));
    hasShown = true;
    shownZoom = zoom;
    shownFormat = format;
}

// ---- BillboardObject

dt::Transform* BillboardObject::mainTransform() const {
    // An unset custom transform yields null, and the physics step then leaves the rotation alone.
    return useCustomTransform ? customTransform.get() : transform();
}

void BillboardObject::OnFixedStep() {
    const dt::Transform* look = lookTransform.get();
    const dt::Transform* from = mainTransform();
    if (!look || !from) return;
    // Measured from mainTransform, though the rotation is applied to this object. The test below
    // uses the squared length, so 1e-12 means a distance of 1e-6.
    const dt::Vec3 direction = look->position() - from->position();
    // On the spot: no direction to look along.
    if (glm::dot(direction, direction) < 1e-12f) return;
    transform()->SetRotation(dt::LookRotation(direction));
}

// ---- MinimapController

void MinimapController::OnLateFrame() {
    const dt::Transform* tracked = target.get();
    dt::RectTransform* picture = minimapRect.get();
    if (!tracked || !picture) return;
    if (!started_) {
        if (auto* image = picture->gameObject()->GetComponent<dt::Image>()) image->preserveAspect = true;
        started_ = true;
    }
    // Scaling comes before the offset, so the offset is in picture units: at scale 0.261, a
    // coordinate of 100 becomes 26.1 plus the offset.
    const dt::Vec3 p = positionOffset + scaleFactor * tracked->position();
    dt::RectTransform* arrow = positionRect.get();
    if (mapType == MapType::STATIC_MAP) {
        // y and z swap places because the ground plane is x and z in the world but x and y on the
        // picture.
        if (arrow) arrow->SetLocalPosition(dt::Vec3(p.x, p.z, p.y));
    } else {
        picture->SetLocalPosition(dt::Vec3(p.x, p.z, p.y));
    }
    if (arrow)
        arrow->transform()->SetLocalEulerAngles(
            dt::Vec3(0.0f, 0.0f, -(tracked->eulerAngles().y + rotationOffset.y)));
}

}  // namespace drivetown
