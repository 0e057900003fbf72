#pragma once
// The city on a map picture, shown two ways by the same component:
// InteractiveMap in STATIC mode is the full map, panned by a finger and zoomed
// in powers of two; in DYNAMIC mode it is the minimap, which moves its picture
// so that the tracked object stays in its centre.
//
// World positions become map positions (local units of the map picture,
// relative to its pivot) through two reference points whose world and map
// positions are both known (bottomLeft and topRight). Anything that wants an
// icon on the maps carries a MapProjectable; CarMapProjectable hides the icon
// of the car the player sits in (the player's arrow stands for it).
//
// The maps follow the player by themselves (PlayerCar): the car while the
// player drives, else the walking player; `followPlayerCar` off leaves
// `target` to whoever sets it.
//
// Guards: reference points that coincide along an axis make that axis map to
// the reference's map coordinate (no division by a zero distance, one warning
// a map); the zoom stays within 1 .. 2^maxZoomFactor whatever the pinch asks
// (maxZoomFactor itself within 0 .. MAX_ZOOM_POWER), so the icons' inverse
// scale and the pan never divide by zero; icons held in the map are clamped
// to the window's rim as seen on screen, at every zoom.
//
// Limits: main thread only. Icons live under `container`, which is expected to
// be a child of the map picture (they move and scale with it).
#include <string>
#include <utility>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Gradient.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace drivetown {

class MapProjectable;

// A reference point: a marker in the world and the matching marker on the map
// picture (whose local position is used).
struct GPSPoint {
    dt::Ref<dt::Transform> pos3dTransform;
    dt::Ref<dt::Transform> pos2dTransform;
};

class InteractiveMap : public dt::Component {
public:
    enum class MapType : int { STATIC = 0, DYNAMIC = 1 };
    // The highest zoom power a map accepts, whatever maxZoomFactor says.
    static constexpr int MAX_ZOOM_POWER = 16;

    dt::Ref<dt::Transform> target;
    MapType type = MapType::STATIC;
    GPSPoint bottomLeft;
    GPSPoint topRight;
    dt::Vec3 rotationOffset{0.0f};
    dt::Ref<dt::RectTransform> maskRect;      // the visible window
    dt::Ref<dt::RectTransform> minimapRect;   // the map picture, moved and scaled
    dt::Ref<dt::RectTransform> positionRect;  // the player's arrow
    std::vector<dt::Ref<dt::Transform>> legendIcons;
    dt::Ref<dt::Transform> container;  // parent of the object icons
    dt::Template objectTemplate;
    int maxZoomFactor = 10;
    int defaultZoomFactor = 0;
    float zoomSpeed = 1.0f;
    float moveSpeed = 1.0f;
    float maxOffset = 200.0f;
    float zoomTime = 0.2f;
    dt::Vec2 offset{0.0f};
    bool calculateOnPhysicsStep = false;
    bool followPlayerCar = true;
    // Two fingers on the window zoom it: spreading them to twice their
    // distance doubles the zoom (with zoomSpeed 1). One-finger drags do not
    // pan while two fingers are down.
    bool pinchToZoom = false;

    // Derived when enabled.
    dt::Vec3 bottomRight3d{0.0f};
    dt::Vec3 bottomRight2d{0.0f};
    float xDistance3d = 0.0f;
    float yDistance3d = 0.0f;
    float xDistance2d = 0.0f;
    float yDistance2d = 0.0f;

    float zoomFactor = 1.0f;
    float legendZoomFactor = 1.0f;
    dt::Vec3 mapScale{1.0f};
    dt::Vec3 legendScale{1.0f};
    float targetZoom = 1.0f;
    int zoomPow = 0;
    bool moveToPlayerPosition = false;

    // Raised after every change of the zoom factor.
    dt::Notification<float> onZoomChanged;

    // Bound to the map's buttons and drag area.
    void ZoomIn();
    void ZoomOut();
    void OnDrag(const dt::PointerEventData& drag);
    // A pinch: the zoom grows by zoomSpeed x delta (within the limits).
    void Gesture_onZoom(float delta);
    // A swipe in the map window's units.
    void Gesture_onMove(dt::Vec2 swipe);

    float ZoomFactor() const { return zoomFactor; }
    // Within 1 .. 2^maxZoomFactor; NaN is ignored.
    void SetZoomFactor(float zoom);
    // The lowest and highest zoom this map takes.
    float MinZoom() const { return 1.0f; }
    float MaxZoom() const;

    // The icon of `projectable`, made from objectTemplate under container when it has none.
    dt::GameObject* ProjectTransform(MapProjectable& projectable);
    // Destroys the icon; whether there was one.
    bool StopTransformProjection(MapProjectable& projectable);
    // The icon of `projectable` on this map, or nullptr.
    dt::GameObject* IconOf(const MapProjectable& projectable) const;
    // The map position (x, y, 0) of a world position; only x and z are used.
    dt::Vec3 CalculateScreenPosition(const dt::Vec3& world) const;

    // Moves the picture, the arrow and the icons (each frame, or each physics step).
    void Refresh();
    // Takes the reference points again (done when enabled).
    void CalculateReferences();

    void OnCreate() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnFixedStep() override;

private:
    dt::Routine ZoomRoutine();
    void FollowPlayerCar();
    void SetZoom(float zoom);
    int ZoomPowerLimit() const;
    void ReadPinch();

    std::vector<std::pair<dt::Ref<MapProjectable>, dt::Ref<dt::GameObject>>> mapObjects_;
    dt::Notification<>::ListenerId playerCarListener_ = 0;
    bool warnedReferences_ = false;
    float pinchDistance_ = 0.0f;  // between the two fingers last frame; 0 while no pinch
};

// On anything shown on the maps.
class MapProjectable : public dt::Component {
public:
    dt::Ref<InteractiveMap> mainMap;
    std::vector<dt::Ref<InteractiveMap>> additionalMaps;
    dt::Gradient color;
    dt::Sprite icon;
    bool holdInMap = false;
    float scale = 1.0f;

    bool IsProjeted() const { return projected_; }
    // The world object whose position the icon shows.
    dt::Transform* tracked() const { return tracked_.get(); }

    void Project();
    void StopProjection();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    void ForEachMap(void (*call)(InteractiveMap&, MapProjectable&));

    bool projected_ = false;
    dt::Ref<dt::Transform> tracked_;
};

// A place on the maps: a gas station, the car service, a mission's goal.
class PlaceMapProjectable : public MapProjectable {};

// On a drivable car: shown on every map while the player is not in it.
class CarMapProjectable : public MapProjectable {
public:
    // This car's enter/exit component, compared with the bus's argument.
    const EnterExitCar* car = nullptr;

    void OnEnable() override;
    void OnDisable() override;
    void OnPlayerInCarStateChanged(bool playerInCar, EnterExitCar* changed);

private:
    using Listener = GlobalEvents::GlobalDelegate<bool, EnterExitCar*>;
};

// Shows the zoom factor of the map among its parents.
class MapText : public dt::Component {
public:
    enum class DisplayingValue : int { ZOOM = 0 };

    DisplayingValue valueToDisplay = DisplayingValue::ZOOM;
    std::string format = "{0}";
    dt::Ref<dt::Text> text;
    dt::Ref<InteractiveMap> map;
    bool hasShown = false;
    float shownZoom = 0.0f;
    std::string shownFormat;

    void OnCreate() override;
    void OnEnable() override { hasShown = false; }
    void OnLateFrame() override;
};

// Turns its object, each physics step, to look from mainTransform (the custom
// transform when useCustomTransform, else its own) towards lookTransform.
class BillboardObject : public dt::Component {
public:
    bool useCustomTransform = false;
    dt::Ref<dt::Transform> customTransform;
    dt::Ref<dt::Transform> lookTransform;

    dt::Transform* mainTransform() const;
    void OnFixedStep() override;
};

// The simple linear minimap: the target's world position scaled and offset
// onto the picture (STATIC_MAP moves the arrow, DYNAMIC_MAP the picture).
class MinimapController : public dt::Component {
public:
    enum class MapType : int { STATIC_MAP = 0, DYNAMIC_MAP = 1 };

    dt::Ref<dt::Transform> target;
    MapType mapType = MapType::STATIC_MAP;
    dt::Ref<dt::RectTransform> minimapRect;
    dt::Ref<dt::RectTransform> positionRect;
    dt::Vec3 rotationOffset{0.0f};
    dt::Vec3 positionOffset{0.0f};
    float scaleFactor = 0.261f;

    void OnLateFrame() override;

private:
    bool started_ = false;
};

}  // namespace drivetown
