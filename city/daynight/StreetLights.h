#pragma once
// Street lamps at night and the cameras' cull distances.
//
// StreetLightsController (on the root of a group of lamps) switches the
// lamps' flares: SetLightsEnabled(on) activates every StreetLightFlare object
// among its children (inactive ones too) exactly when on and enableFaders,
// and refreshes each flare (the flares among its children when it first
// switches them, that is when it is made). Made, it switches them off;
// enabled, on; disabled, off. Bind it to Sun::onLightsStateChanged so the lamps follow dusk and dawn.
// Each physics step it keeps its camera while that camera's object is active,
// else takes the first enabled camera.
//
// StreetLightFlare (on a lamp's flare, with a dt::LensFlare) fades the flare
// with the distance to the camera: brightness x (1 - distance / maxDistance),
// full at the camera, dark from maxDistance on. It follows the visibility of
// the renderer among its parents (through a RenderVisibility it adds there):
// while the lamp is not drawn, the component is off and so is its flare, and
// nothing is updated. A lamp never drawn (a headless run) keeps it off.
//
// RenderVisibility (on a renderer's object) raises onVisibilityChanged with
// the renderer's visibility whenever it becomes visible or invisible.
//
// LayerCullDistances (on a camera) sets the camera's per-layer cull distance
// of every layer in each record's mask to the quality level's bias x the
// record's distance (later records win for the same layer), when enabled and
// whenever GlobalEvents::onQualityLevelChanged is raised.
//
// Limits: main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

class RenderVisibility final : public dt::Component {
public:
    dt::Notification<bool> onVisibilityChanged;

    bool IsVisible() const;

    void OnCreate() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

private:
    dt::Ref<dt::MeshRenderer> renderer_;
};

class StreetLightFlare;

class StreetLightsController final : public dt::Component {
public:
    bool enableFaders = true;

    dt::Camera* activeCamera() const { return camera_.get(); }
    dt::Transform* activeCameraTransform() const;

    void SetLightsEnabled(bool on);
    // Keeps the camera while its object is active, else takes the first enabled one.
    void UpdateCamera();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFixedStep() override;

private:
    dt::Ref<dt::Camera> camera_;
    std::vector<dt::Ref<StreetLightFlare>> flares_;
    bool gathered_ = false;
};

class StreetLightFlare final : public dt::Component {
public:
    bool fade = true;
    float brightness = 1.0f;
    float maxDistance = 200.0f;
    float distance = 0.0f;  // to the camera, at the last refresh

    bool IsVisible() const { return visible_; }
    StreetLightsController* controller() const { return controller_.get(); }
    dt::LensFlare* flare() const { return flare_.get(); }

    // The flare's brightness by its distance to the camera.
    void RefreshFlare();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnLateFrame() override;

private:
    void UpdateCamera();
    void VisibilityChanged(bool visible);

    dt::Ref<dt::LensFlare> flare_;
    dt::Ref<StreetLightsController> controller_;
    dt::Ref<RenderVisibility> visibility_;
    dt::Ref<dt::Camera> camera_;
    dt::Notification<bool>::ListenerId listener_ = 0;
    bool visible_ = false;
};

class LayerCullDistances final : public dt::Component {
public:
    struct LayerDistance {
        std::string name = "name";
        std::uint32_t mask = 0;
        int distance = 500;
    };
    std::vector<LayerDistance> layerDistances;

    void UpdateCamera();

    void OnEnable() override;
    void OnDisable() override;

private:
    void QualityLevelChanged(int level);
};

}  // namespace drivetown
