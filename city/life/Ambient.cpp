/*
 * Drives small independent effects on scene objects, each fed by its own object's components. The
 * random and render-queue ones act once on enabling or on entering an animator state, while water,
 * sound, floating and boats work step by step. The boat splits its work: OnFixedStep picks the
 * target and pushes the body along currentForward, and OnFrame turns that heading towards the
 * target and shows it on the object. Most of them do nothing when a component they need is absent.
 */
#include "city/life/Ambient.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Physics.h"
#include "tuning/MaterialPainter.h"

namespace drivetown {

void RandomColorRenderer::OnEnable() {
    auto* renderer = gameObject()->GetComponent<dt::MeshRenderer>();
    if (!renderer) return;
    const std::vector<std::shared_ptr<dt::Material>> shared = renderer->sharedMaterials();
    if (material < 0 || static_cast<std::size_t>(material) >= shared.size() || !shared[material]) return;
    // The slot's current block is read, changed and written back, so other values already set in
    // it are kept.
    dt::MaterialPropertyBlock block = renderer->GetPropertyBlock(material);
    const dt::Vec4 colour = randomGradient.Evaluate(dt::Random::Shared().Value());
    MaterialPainter::ApplyColor(block, shared[material]->shader(), colour);
    renderer->SetPropertyBlock(block, material);
}

void RandomTextureRenderer::OnEnable() {
    auto* renderer = gameObject()->GetComponent<dt::MeshRenderer>();
    // An empty list must stop here, because the draw below needs at least one entry to index.
    if (!renderer || textures.empty() || materialIndex < 0) return;
    dt::MaterialPropertyBlock block = renderer->GetPropertyBlock(materialIndex);
    block.SetTexture(
        dt::Material::PropertyToId(texture),
        textures[static_cast<std::size_t>(dt::Random::Shared().Int(0, static_cast<int>(textures.size())))]);
    renderer->SetPropertyBlock(block, materialIndex);
}

// The id and count are captured by value, so the callback does not depend on this struct living
// on, and later changes to param or max have no effect on it. A max below 1 counts as 1, which
// always sets 0.
void RandomParamStateMachineBehaviour::AttachTo(dt::Animator& animator, int state) const {
    const std::uint32_t id = dt::Animator::Hash(param);
    const int count = std::max(max, 1);
    animator.OnStateEnter(
        state, [id, count](dt::Animator& a, int) { a.SetInteger(id, dt::Random::Shared().Int(0, count)); });
}

void MaterialRenderQueue::OnEnable() {
    auto* renderer = gameObject()->GetComponent<dt::MeshRenderer>();
    if (!renderer) return;
    for (const std::shared_ptr<dt::Material>& m : renderer->materials())
        if (m) m->SetRenderQueue(renderQueue);
}

float WaterScript::OffsetAt(double time, float speed) {
    // The remainder is taken in double before narrowing, so the scroll stays smooth after hours of
    // play. Time 7 at speed 3 gives 21, and 15 - |21 - 15| = 9. A negative speed gives a negative
    // remainder, which the clamp turns into offset 0.
    const float t = static_cast<float>(std::fmod(time * static_cast<double>(speed), 30.0));
    return 15.0f - std::abs(std::clamp(t, 0.0f, 30.0f) - 15.0f);
}

void WaterScript::OnEnable() {
    // Cleared first, so an absent renderer or a bad index leaves nothing to scroll and OnLateFrame
    // returns early.
    material_.reset();
    textureId_ = dt::Material::PropertyToId(texture);
    auto* renderer = gameObject()->GetComponent<dt::MeshRenderer>();
    if (!renderer) return;
    std::vector<std::shared_ptr<dt::Material>> own = renderer->materials();
    if (materialIndex >= 0 && static_cast<std::size_t>(materialIndex) < own.size())
        material_ = own[static_cast<std::size_t>(materialIndex)];
}

void WaterScript::OnLateFrame() {
    if (!material_ || !moveWater) return;
    // Computed from the clock, not added up, so after a pause through moveWater the texture jumps
    // to where it would have been.
    offset = OffsetAt(dt::Time::time(), speed);
    material_->SetTextureOffset(textureId_, dt::Vec2(offset, offset));
}

void StaticAudioZone::OnCreate() {
    if (!source) source = dt::Ref<dt::AudioSource>(gameObject()->GetComponent<dt::AudioSource>());
    // With no spatial blend the distance fade comes from VolumeAt alone.
    if (dt::AudioSource* s = source.get()) s->spatialBlend = 0.0f;
}

float StaticAudioZone::VolumeAt(float d) const {
    const dt::AudioSource* s = source.get();
    if (!s) return 0.0f;
    // Tested before the span, so a source with equal minimum and maximum distance plays in full up
    // to that distance and is silent beyond it. With distances 10 and 50 and volume 0.8, a
    // listener at 30 hears 0.4.
    if (d <= s->minDistance) return volume;
    const float span = s->maxDistance - s->minDistance;
    if (span <= 0.0f) return 0.0f;
    return volume * (1.0f - std::clamp((d - s->minDistance) / span, 0.0f, 1.0f));
}

void StaticAudioZone::OnFixedStep() {
    const double now = dt::Time::unscaledTime();
    if (now < nextUpdateTime_) return;
    nextUpdateTime_ = now + UPDATE_INTERVAL;
    dt::Transform* heard = listener_.get();
    // The listener is cached between checks, and the search through the scene runs only when it is
    // gone or inactive.
    if (!heard || !heard->gameObject()->activeInHierarchy()) {
        // The listener rides the active camera; find it again when it is gone.
        listener_.Reset();
        for (dt::AudioListenerComponent* l : dt::GameObject::FindAll<dt::AudioListenerComponent>())
            if (l->isActiveAndEnabled()) {
                listener_ = dt::Ref<dt::Transform>(l->transform());
                break;
            }
        heard = listener_.get();
    }
    dt::AudioSource* s = source.get();
    // Without a listener the last volume stays, and the next check searches again.
    if (!heard || !s) return;
    distance = glm::length(heard->position() - transform()->position());
    s->volume = VolumeAt(distance);
}

void ShipHorn::OnCreate() {
    if (!source) source = dt::Ref<dt::AudioSource>(gameObject()->GetComponent<dt::AudioSource>());
}

void ShipHorn::Play() {
    if (dt::AudioSource* s = source.get(); s && clip) s->PlayOneShot(clip);
}

// The base class handles the event first; the horn is an addition to it, here and on exit.
void ShipHornZone::OnTriggerEnter(dt::Collider& other) {
    ColliderTrigger::OnTriggerEnter(other);
    Sound(other);
}

void ShipHornZone::OnTriggerExit(dt::Collider& other) {
    ColliderTrigger::OnTriggerExit(other);
    Sound(other);
}

void ShipHornZone::Sound(dt::Collider& other) {
    // The mask has one bit per layer: layer 8 is tested against 256. The default mask of 0 lets no
    // horn sound.
    if ((mask & (1u << static_cast<unsigned>(other.gameObject()->layer()))) == 0) return;
    if (ShipHorn* horn = other.gameObject()->GetComponentInChildren<ShipHorn>()) horn->Play();
}

void Floating::OnFixedStep() {
    dt::Rigidbody* body = gameObject()->GetComponent<dt::Rigidbody>();
    if (!body || body->isKinematic()) return;
    const float m = body->mass();
    const float depth = surfaceHeight - transform()->position().y;
    // Each term scales with the mass, so heavy and light boats bob alike. With the default
    // constants, a resting body 0.5 below the surface gets its weight plus 2 units of upward
    // acceleration; above the surface depth is negative and the spring pulls down.
    const float lift =
        -dt::Physics::gravity().y * m + stiffness * m * depth - damping * m * body->velocity().y;
    body->AddForce(dt::Vec3(0.0f, lift, 0.0f));
}

void WaypointsMoveObject::OnCreate() {
    if (!body) body = dt::Ref<dt::Rigidbody>(gameObject()->GetComponent<dt::Rigidbody>());
    if (!renderer)
        renderer = dt::Ref<dt::MeshRenderer>(gameObject()->GetComponentInChildren<dt::MeshRenderer>(true));
}

// A missing route counts as empty. Check for 0 before calling Point, which uses the route and the
// index unchecked.
int WaypointsMoveObject::Count() const {
    const Waypoints* list = waypoints.get();
    return list ? static_cast<int>(list->points.size()) : 0;
}

dt::Vec3 WaypointsMoveObject::Point(int index) const {
    const dt::Transform* t = waypoints->points[static_cast<std::size_t>(index)].get();
    // A missing waypoint stands in as the boat's own position, so it counts as reached and the
    // route moves on.
    return t ? t->position() : transform()->position();
}

bool WaypointsMoveObject::Visible() const {
    const dt::MeshRenderer* r = renderer.get();
    return r && r->isVisible();
}

void WaypointsMoveObject::OnEnable() {
    const int count = Count();
    if (count == 0) return;
    // Starts at a random point, facing the next: with 4 points and a draw of 3 the target is point
    // 0. From the end of this method on, waypoint is the index of the target.
    waypoint = dt::Random::Shared().Int(0, count);
    transform()->SetPosition(Point(waypoint));
    target = Point((waypoint + 1) % count);
    dt::Vec3 ahead = target - transform()->position();
    ahead.y = 0.0f;
    if (glm::length(ahead) > 1e-4f) {
        targetForward = ahead;
        currentForward = glm::normalize(ahead);
        transform()->SetRotation(dt::LookRotation(currentForward));
    }
    waypoint = (waypoint + 1) % count;
    // Makes the first visible frame snap to the heading.
    wasVisible_ = false;
}

void WaypointsMoveObject::OnFixedStep() {
    const int count = Count();
    if (count == 0) return;
    targetForward = target - transform()->position();
    distanceSqr = glm::dot(targetForward, targetForward);
    // A point counts as reached within `speed` units of it, 10 by default; comparing squares
    // avoids a root.
    if (distanceSqr < speed * speed) {
        waypoint = (waypoint + 1) % count;
        target = Point(waypoint);
    }
    // The push follows the current heading, not the target direction, so the boat sails a curve as
    // OnFrame turns it.
    if (dt::Rigidbody* b = body.get()) b->AddForce(currentForward * dt::Time::deltaTime() * speed * 10000.0f);
}

void WaypointsMoveObject::OnFrame() {
    const float length = glm::length(targetForward);
    if (length < 1e-4f) return;
    const dt::Vec3 wanted = targetForward / length;
    const bool visible = Visible();
    // Seen again: it faces where it goes at once instead of swinging round in view.
    if (visible && !wasVisible_) currentForward = wanted;
    wasVisible_ = visible;
    // Capped at 1 so that a long frame cannot turn past the wanted direction.
    const float rate = std::clamp(dt::Time::deltaTime() * angularSpeed, 0.0f, 1.0f);
    const dt::Vec3 turned = currentForward + (wanted - currentForward) * rate;
    // Opposite directions can cancel to nearly zero, which cannot be normalised; the old heading
    // then stays.
    if (glm::length(turned) > 1e-4f) currentForward = glm::normalize(turned);
    // The heading is updated before this return because the physics step steers by it even out of
    // view.
    if (!visible) return;
    dt::Vec3 flat(currentForward.x, 0.0f, currentForward.z);
    if (glm::length(flat) < 1e-4f) return;
    dt::Vec3 euler = dt::EulerFromQuat(dt::LookRotation(glm::normalize(flat)));
    if (rotateZ) {
        const dt::Vec3 right = transform()->right();
        const float cosine = glm::dot(wanted, right);
        // Zero when the target lies straight ahead. A target 30 degrees to the right has cosine
        // 0.5, so 60 - 90 = -30.
        const float angle = std::abs(cosine) <= 1.0f ? glm::degrees(std::acos(cosine)) - 90.0f : -90.0f;
        directionAngle += (angle - directionAngle) * rate;
        euler.z = directionAngle;
    }
    transform()->SetEulerAngles(euler);
}

}  // namespace drivetown
