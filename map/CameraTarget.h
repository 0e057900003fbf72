#pragma once
// Navigation targets: on-screen markers that show where a world object is.
//
// CameraTarget sits on the world object. While it is enabled the scene's
// CameraTargetManager keeps a marker (a CameraTargetController made from its
// template) for it; disabling the target removes the marker, enabling it again
// makes a new one.
//
// CameraTargetController, each frame after the cameras have moved: takes the
// screen point of its target from the first camera, mirrors it through the
// screen's centre when the target lies behind the camera (so the marker
// points the right way), clamps it so that it keeps the title's size from
// every screen edge, and shows the distance ("{0}m" below 200 m, "{0:0.0}km"
// from there), writing the text only when the shown value changes.
//
// The text localization manager is looked up by each target when it is
// enabled and held weakly, so a target never reads a manager of a scene that
// is gone.
//
// Limits: main thread only; one manager per scene.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "localization/LocalizationManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace drivetown {

class CameraTargetController : public dt::Component {
public:
    static constexpr float KILOMETRES_FROM = 200.0f;

    dt::Ref<dt::Transform> target;
    dt::Ref<dt::Text> titleText;
    dt::Ref<dt::Text> distanceText;
    bool DisplayDistance = true;
    dt::Ref<dt::Camera> cam;
    dt::Vec3 targetScreenPos{0.0f};
    // Where the marker was put: screen x, y in pixels and the depth.
    dt::Vec3 correctScreenPos{0.0f};
    float distance = 0.0f;
    dt::Vec2 screenSize{0.0f};
    dt::Vec2 screenOffset{0.0f};
    // Whole metres as they are, tenths of kilometres as their complement.
    std::int32_t displayedDistance = INT32_MIN;

    std::string Title() const;
    void SetTitle(std::string_view title);

    // The text shown for a distance in metres.
    static std::string DistanceText(float metres);

    void OnEnable() override;
    void OnLateFrame() override;

private:
    void UpdateDistance();
};

class CameraTargetManager : public dt::Component {
public:
    dt::Template targetTemplate;
    std::vector<dt::Ref<CameraTargetController>> activeTargets;

    // A new marker for `target`, or nullptr when the template makes none.
    CameraTargetController* ProjectTransform(dt::Transform* target);
    // Destroys the marker if this manager made it; whether it did.
    bool StopProjection(CameraTargetController* marker);
};

class CameraTarget : public dt::Component {
public:
    bool localized = true;
    std::string title;
    bool displayDistance = true;
    float scale = 1.0f;
    dt::Ref<CameraTargetController> controller;
    dt::Ref<CameraTargetManager> manager;
    dt::Ref<Lexicor::TextLocalizationManager> localization;

    // Adds a target to `object` and sets its marker's title and distance display.
    static CameraTarget* AddTarget(dt::GameObject* object, std::string_view title, bool showDistance,
                                   bool localized);
    // `text` looked up in the localization when asked and found, else as it is.
    std::string Localize(std::string_view text, bool localize) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace drivetown
