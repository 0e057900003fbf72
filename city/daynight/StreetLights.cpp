/*
 * Fades and switches street lamp flares and scales a camera's cull distances by layer. Two
 * independent switches decide whether a flare shows: the controller activates or deactivates the
 * flare's object, while the lamp renderer's visibility, passed on by RenderVisibility, enables or
 * disables the flare component and with it the lens flare. While enabled, each flare updates its
 * brightness in the late frame, preferring the controller's camera and otherwise finding its own.
 * LayerCullDistances works apart from the lamps and reacts to quality changes.
 */
#include "city/daynight/StreetLights.h"

#include <algorithm>

#include "core/events/GlobalEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/RenderSettings.h"

namespace drivetown {

namespace {

// A camera kept while it is enabled on an active object.
bool Usable(const dt::Camera* camera) {
    return camera && camera->enabled() && camera->gameObject()->activeSelf() &&
           camera->gameObject()->activeInHierarchy();
}

}  // namespace

// ---- RenderVisibility

bool RenderVisibility::IsVisible() const {
    const dt::MeshRenderer* renderer = renderer_.get();
    return renderer && renderer->isVisible();
}

void RenderVisibility::OnCreate() {
    renderer_ = dt::Ref<dt::MeshRenderer>(gameObject()->GetComponent<dt::MeshRenderer>());
}

void RenderVisibility::OnBecameVisible() {
    // Asks the renderer instead of passing true, so listeners get the same answer as a direct
    // IsVisible call.
    onVisibilityChanged.Invoke(IsVisible());
}

void RenderVisibility::OnBecameInvisible() {
    onVisibilityChanged.Invoke(IsVisible());
}

// ---- StreetLightsController

dt::Transform* StreetLightsController::activeCameraTransform() const {
    const dt::Camera* camera = camera_.get();
    return camera ? camera->transform() : nullptr;
}

// The list is never gathered again, so a flare added under the controller after the first call is
// not switched. A change to enableFaders takes effect at the next call.
void StreetLightsController::SetLightsEnabled(bool on) {
    // Gathered once: switching at dusk and dawn allocates nothing.
    if (!gathered_) {
        for (StreetLightFlare* flare : gameObject()->GetComponentsInChildren<StreetLightFlare>(true))
            flares_.emplace_back(flare);
        gathered_ = true;
    }
    for (const dt::Ref<StreetLightFlare>& ref : flares_)
        if (StreetLightFlare* flare = ref.get()) {
            flare->gameObject()->SetActive(on && enableFaders);
            // Refreshed when switching off too; a flare whose OnCreate has not run holds no lens
            // flare yet, and RefreshFlare returns early.
            flare->RefreshFlare();
        }
}

void StreetLightsController::UpdateCamera() {
    if (!Usable(camera_.get())) camera_ = dt::Ref<dt::Camera>(dt::Camera::First());
}

void StreetLightsController::OnCreate() {
    SetLightsEnabled(false);
    UpdateCamera();
}

void StreetLightsController::OnEnable() {
    SetLightsEnabled(true);
}

void StreetLightsController::OnDisable() {
    SetLightsEnabled(false);
}

void StreetLightsController::OnFixedStep() {
    UpdateCamera();
}

// ---- StreetLightFlare

void StreetLightFlare::OnCreate() {
    flare_ = dt::Ref<dt::LensFlare>(gameObject()->GetComponent<dt::LensFlare>());
    if (dt::LensFlare* f = flare_.get()) {
        f->SetEnabled(false);
        f->brightness = brightness;
    }
    controller_ =
        dt::Ref<StreetLightsController>(gameObject()->GetComponentInParent<StreetLightsController>(true));
    // Comes after controller_ is set, because the controller's camera is tried first.
    UpdateCamera();
    const dt::Transform* parent = transform()->parent();
    dt::MeshRenderer* renderer =
        parent ? parent->gameObject()->GetComponentInParent<dt::MeshRenderer>(true) : nullptr;
    // Without a renderer above it the flare has no listener, and its enabled state is left as it
    // was.
    if (!renderer) return;
    RenderVisibility* visibility = renderer->gameObject()->GetComponent<RenderVisibility>();
    // Lamps sharing one renderer share one RenderVisibility, each with its own listener.
    if (!visibility) visibility = renderer->gameObject()->AddComponent<RenderVisibility>();
    visibility_ = dt::Ref<RenderVisibility>(visibility);
    listener_ =
        visibility->onVisibilityChanged.AddListener([this](bool visible) { VisibilityChanged(visible); });
    // A lamp not drawn yet waits for its first sight.
    VisibilityChanged(renderer->isVisible());
}

void StreetLightFlare::OnDestroy() {
    // The listener captures this, so it must not outlive the flare; the renderer's object may
    // already be gone.
    if (RenderVisibility* visibility = visibility_.get())
        visibility->onVisibilityChanged.RemoveListener(listener_);
}

void StreetLightFlare::VisibilityChanged(bool visible) {
    visible_ = visible;
    // Changing the enabled state leads to OnEnable or OnDisable, which switch the lens flare
    // itself.
    SetEnabled(visible);
}

void StreetLightFlare::OnEnable() {
    if (dt::LensFlare* f = flare_.get()) f->SetEnabled(true);
}

void StreetLightFlare::OnDisable() {
    if (dt::LensFlare* f = flare_.get()) f->SetEnabled(false);
}

void StreetLightFlare::UpdateCamera() {
    if (const StreetLightsController* c = controller_.get(); c && Usable(c->activeCamera())) {
        camera_ = dt::Ref<dt::Camera>(c->activeCamera());
        return;
    }
    if (!Usable(camera_.get())) camera_ = dt::Ref<dt::Camera>(dt::Camera::First());
}

void StreetLightFlare::RefreshFlare() {
    dt::LensFlare* f = flare_.get();
    const dt::Camera* camera = camera_.get();
    if (!f || !camera) return;
    distance = glm::distance(transform()->position(), camera->transform()->position());
    // With maxDistance 200 and distance 50 the share is 0.25, leaving 0.75 of brightness. A
    // maxDistance of zero or less gives share 1, a dark flare, and avoids the division.
    const float share = maxDistance > 0.0f ? std::clamp(distance / maxDistance, 0.0f, 1.0f) : 1.0f;
    // Computed from the component's own full brightness, so repeated refreshes do not compound the
    // fade.
    f->brightness = (1.0f - share) * brightness;
}

void StreetLightFlare::OnLateFrame() {
    if (!fade) return;
    UpdateCamera();
    RefreshFlare();
}

// ---- LayerCullDistances

void LayerCullDistances::UpdateCamera() {
    dt::Camera* camera = gameObject()->GetComponent<dt::Camera>();
    if (!camera) return;
    const float bias = dt::QualitySettings::lodBias();
    for (const LayerDistance& record : layerDistances)
        for (int layer = 0; layer < dt::Camera::kLayerCount; ++layer)
            if (record.mask & (1u << static_cast<unsigned>(layer)))
                camera->layerCullDistances[static_cast<std::size_t>(layer)] =
                    bias * static_cast<float>(record.distance);
}

void LayerCullDistances::QualityLevelChanged(int) {
    UpdateCamera();
}

void LayerCullDistances::OnEnable() {
    // Applied at once, since the subscription only reports later changes.
    UpdateCamera();
    GlobalEvents::onQualityLevelChanged.Subscribe(
        GlobalEvents::GlobalDelegate<int>::Bind<&LayerCullDistances::QualityLevelChanged>(this));
}

void LayerCullDistances::OnDisable() {
    GlobalEvents::onQualityLevelChanged.Unsubscribe(
        GlobalEvents::GlobalDelegate<int>::Bind<&LayerCullDistances::QualityLevelChanged>(this));
}

}  // namespace drivetown
