#pragma once
// BaseCityLifeController: fills the city with entities (traffic cars,
// pedestrians) only around the active camera. Its sensor (CityLifeCamera)
// rides the camera and reports the spawn points it sees; each newly seen
// point gets a pooled copy of a random template, up to
// `maxEntitysAroundCamera` live ones, and entities more than twice the
// sensor's radius from the camera are put away (deactivated, back to their
// pool). Subclasses say what a new entity does.
//
// When it runs: a routine every GetUpdateTime() seconds (0.5 by default)
// finds the active camera (a destroyed or disabled one is replaced by any
// enabled camera, and the sensor moves onto it) and removes the far
// entities; the sensor's own scan, also at 2 Hz, creates the new ones.
//
// Allocation: the records are kept in vectors reserved for the maximum, so a
// cycle allocates nothing once each pool holds its copies; a pool making a
// new copy does (make them at load by warming the pools with `Prewarm`).
#include <string>
#include <vector>

#include "city/life/CityLifeCamera.h"
#include "core/behaviours/TemplatePool.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"

namespace drivetown {

class BaseCityLifeController : public dt::Component {
public:
    static constexpr float BASIC_UPDATE_TIME = 0.5f;

    dt::Ref<dt::Transform> container;  // parent of the entities; none: the scene's root
    int maxEntitysAroundCamera = 20;
    std::vector<dt::Template> entityTemplates;
    float radius = 50.0f;
    unsigned mask = 0;
    std::vector<TemplatePool> entityPools;

    struct Entry {
        dt::Ref<dt::Collider> collider;
        dt::Ref<dt::GameObject> entity;
    };
    std::vector<Entry> entitys;  // spawn point → live entity

    dt::Ref<dt::Camera> cam;
    dt::Ref<dt::Transform> camTransform;
    dt::Ref<CityLifeCamera> lifeCamera;

    int EntitysAroundCamera() const { return static_cast<int>(entitys.size()); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    virtual float GetUpdateTime() const { return BASIC_UPDATE_TIME; }
    virtual void OnEntityCreated(dt::GameObject& entity, dt::Collider& collider) = 0;
    virtual void OnDestroyEntity(dt::GameObject& entity, dt::Collider& collider) = 0;

    void LifeCamera_onEnter(dt::Collider* collider);
    void LifeCamera_onExit(dt::Collider* collider);
    void UpdateCycle();
    void UpdateActiveCamera();
    // Metres from the camera to `position`; 0 with no camera.
    float DistanceOfCamera(const dt::Vec3& position) const;
    // Makes `count` inactive copies in each pool now (at load), under `parent`
    // when given, so spawning later only reuses them.
    void Prewarm(int count, dt::Transform* parent = nullptr);

private:
    dt::Routine Cycle();
    // Makes the sensor when there is none (or it is going) and listens to it.
    void AttachSensor();
    dt::GameObject* EntityOf(const dt::Collider* collider) const;

    dt::Notification<dt::Collider*>::ListenerId enterId_ = 0;
    dt::Notification<dt::Collider*>::ListenerId exitId_ = 0;
};

}  // namespace drivetown
