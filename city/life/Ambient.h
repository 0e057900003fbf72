#pragma once
// Small components that give the city variety and motion.
//
// RandomColorRenderer: when enabled, paints its renderer's material slot
// `material` with a colour taken at a uniformly random point of
// `randomGradient`, through the renderer's property block (the material
// itself is shared and stays as it is).
// RandomTextureRenderer: when enabled, puts a uniformly random entry of
// `textures` into the texture property `texture` of slot `materialIndex`'s
// property block.
// RandomParamStateMachineBehaviour: attached to an animator state, sets the
// int parameter `param` to a random 0..max-1 each time the state is entered
// (animation variants).
// MaterialRenderQueue: when enabled, its renderer's own material draws in
// `renderQueue`.
// WaterScript: scrolls the texture `texture` of its renderer's material
// `materialIndex` along a triangle wave, 0 to 15 and back every 30 / `speed`
// seconds of game time.
// StaticAudioZone: a non-positional sound whose volume fades with the
// listener's distance: `volume` within the source's minimum distance, none
// beyond its maximum, linear between; checked every 0.1 s of real time.
// ShipHorn / ShipHornZone: a boat's horn, sounded by a harbour zone (a
// trigger) whenever a collider on its `mask` carrying a horn among its
// children enters or leaves.
// Floating: keeps a body afloat at `surfaceHeight`: its weight borne and a
// spring with a damper towards the surface (a boat on the harbour's water,
// which has no floor to rest on).
// WaypointsMoveObject: a boat pushed along a closed route of waypoints by a
// force on its body, turning towards the next point at `angularSpeed`; it
// turns its object only while its renderer is visible (and then, with
// `rotateZ`, rolls into the turn).
#include <string>
#include <vector>

#include "core/behaviours/ColliderTrigger.h"
#include "core/behaviours/Points.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Gradient.h"

namespace drivetown {

class RandomColorRenderer final : public dt::Component {
public:
    dt::Gradient randomGradient;
    int material = 0;

    void OnEnable() override;
};

class RandomTextureRenderer final : public dt::Component {
public:
    std::string texture = "_MainTex";
    int materialIndex = 0;
    std::vector<std::shared_ptr<dt::Texture>> textures;

    void OnEnable() override;
};

struct RandomParamStateMachineBehaviour {
    std::string param = "param";
    int max = 1;

    // Sets `param` on each entry into `state` of `animator` (which has the int parameter).
    void AttachTo(dt::Animator& animator, int state) const;
};

class MaterialRenderQueue final : public dt::Component {
public:
    int renderQueue = 3000;

    void OnEnable() override;
};

class WaterScript final : public dt::Component {
public:
    int materialIndex = 0;
    std::string texture = "_MainTex";
    float speed = 3.0f;
    bool moveWater = true;
    float offset = 0.0f;

    // The offset at game time `time` (seconds) for a scroll speed of `speed`.
    static float OffsetAt(double time, float speed);

    void OnEnable() override;
    void OnLateFrame() override;

private:
    std::shared_ptr<dt::Material> material_;
    int textureId_ = 0;
};

class StaticAudioZone final : public dt::Component {
public:
    static constexpr float UPDATE_INTERVAL = 0.1f;
    float volume = 1.0f;
    dt::Ref<dt::AudioSource> source;
    float distance = 0.0f;

    // The volume heard `d` metres from the zone.
    float VolumeAt(float d) const;

    void OnCreate() override;
    void OnFixedStep() override;

private:
    dt::Ref<dt::Transform> listener_;
    double nextUpdateTime_ = 0.0;
};

class ShipHorn final : public dt::Component {
public:
    dt::AudioClipPtr clip;
    dt::Ref<dt::AudioSource> source;  // on its object, found on creation

    void OnCreate() override;
    void Play();
};

class ShipHornZone final : public ColliderTrigger {
public:
    unsigned mask = 0;

    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;

private:
    void Sound(dt::Collider& other);
};

class Floating final : public dt::Component {
public:
    float surfaceHeight = 0.0f;
    float stiffness = 4.0f;  // per second squared, times the mass
    float damping = 3.0f;    // per second, times the mass

    void OnFixedStep() override;
};

class WaypointsMoveObject final : public dt::Component {
public:
    dt::Ref<Waypoints> waypoints;
    float speed = 10.0f;
    float angularSpeed = 10.0f;
    bool rotateZ = false;
    dt::Ref<dt::Rigidbody> body;         // on its object, found on creation
    dt::Ref<dt::MeshRenderer> renderer;  // among its children, found on creation
    int waypoint = 0;
    dt::Vec3 target{0.0f};
    dt::Vec3 targetForward{0.0f, 0.0f, 1.0f};
    dt::Vec3 currentForward{0.0f, 0.0f, 1.0f};
    float distanceSqr = 0.0f;
    float directionAngle = 0.0f;

    void OnCreate() override;
    void OnEnable() override;
    void OnFixedStep() override;
    void OnFrame() override;

private:
    bool Visible() const;
    dt::Vec3 Point(int index) const;
    int Count() const;
    bool wasVisible_ = false;
};

}  // namespace drivetown
