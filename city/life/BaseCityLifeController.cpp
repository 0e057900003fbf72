/*
 * Fills the surroundings of the active camera with pooled entities, one for each spawn point a
 * sensor reports. The sensor rides the camera; its enter event takes a copy from a random pool and
 * records it with the point's collider, and its exit event or the periodic cycle retires copies
 * that are too far off. Each pass of the cycle settles the camera and sensor before measuring
 * distances. The entitys list ties it together, as it tells which points are taken.
 */
#include "city/life/BaseCityLifeController.h"

#include <algorithm>

#include "city/life/CityLifeCamera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"

namespace drivetown {

void BaseCityLifeController::OnCreate() {
    entityPools = TemplatePool::CreatePoolArray(entityTemplates);
    // A negative limit cast to size_t would ask for an enormous reservation, hence the floor of 0.
    entitys.reserve(static_cast<std::size_t>(std::max(0, maxEntitysAroundCamera)));
}

void BaseCityLifeController::OnEnable() {
    AttachSensor();
    StartRoutine(Cycle());
}

// A sensor already assigned keeps its own radius and mask; only one created here takes the
// controller's. Placing it on the camera is left to UpdateActiveCamera.
void BaseCityLifeController::AttachSensor() {
    CityLifeCamera* sensor = lifeCamera.get();
    if (!sensor || sensor->isDestroying()) {
        dt::GameObject* object = dt::GameObject::Create("LifeCamera of " + gameObject()->name());
        sensor = object->AddComponent<CityLifeCamera>();
        sensor->radius = radius;
        sensor->mask = mask;
        lifeCamera = dt::Ref<CityLifeCamera>(sensor);
    }
    enterId_ = sensor->onEnter.AddListener([this](dt::Collider* c) { LifeCamera_onEnter(c); });
    exitId_ = sensor->onExit.AddListener([this](dt::Collider* c) { LifeCamera_onExit(c); });
}

// Removes what OnEnable added, since enabling again would otherwise leave two sets of listeners
// and handle each point twice. The sensor itself and the recorded entities stay.
void BaseCityLifeController::OnDisable() {
    if (CityLifeCamera* sensor = lifeCamera.get()) {
        sensor->onEnter.RemoveListener(enterId_);
        sensor->onExit.RemoveListener(exitId_);
    }
}

dt::Routine BaseCityLifeController::Cycle() {
    co_await dt::NextFrame();
    for (;;) {
        UpdateActiveCamera();
        UpdateCycle();
        // The interval is asked for anew on each pass, so it can vary while the game runs.
        co_await dt::WaitSeconds(GetUpdateTime());
    }
}

void BaseCityLifeController::UpdateActiveCamera() {
    // The sensor went with a destroyed camera: a new one, listened to as
    // before. The entities stay recorded; the new sensor reports their points
    // as new, and finds them taken.
    if (CityLifeCamera* sensor = lifeCamera.get(); !sensor || sensor->isDestroying()) {
        if (sensor) {
            // A sensor on its way out can still be reached; its listeners go before AttachSensor
            // overwrites the ids needed to remove them.
            sensor->onEnter.RemoveListener(enterId_);
            sensor->onExit.RemoveListener(exitId_);
        }
        AttachSensor();
        // Forgetting the camera makes the check below fail, which is what leads to the new sensor
        // being parented.
        cam = {};
    }
    dt::Camera* current = cam.get();
    const bool usable = current && !current->isDestroying() && current->enabled() &&
                        current->gameObject()->activeSelf() && current->gameObject()->activeInHierarchy();
    if (usable) return;
    dt::Camera* found = dt::Camera::First();
    // With no camera to be found the old references stay, and the next pass tries again.
    if (!found) return;
    cam = dt::Ref<dt::Camera>(found);
    camTransform = dt::Ref<dt::Transform>(found->transform());
    if (CityLifeCamera* sensor = lifeCamera.get()) {
        sensor->transform()->SetParent(found->transform(), false);
        // Zero offset and identity rotation centre the sensor on the camera, whatever its place
        // under a former one.
        sensor->transform()->SetLocalPosition(dt::Vec3(0.0f));
        sensor->transform()->SetLocalRotation(dt::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

float BaseCityLifeController::DistanceOfCamera(const dt::Vec3& position) const {
    const dt::Transform* t = camTransform.get();
    // Without a camera the distance is 0, so everything counts as near and no living entity is
    // retired.
    return t ? glm::distance(t->position(), position) : 0.0f;
}

dt::GameObject* BaseCityLifeController::EntityOf(const dt::Collider* collider) const {
    for (const Entry& e : entitys)
        if (e.collider.get() == collider) return e.entity.get();
    // Null means either that the point has no entry or that its entity has been destroyed.
    return nullptr;
}

void BaseCityLifeController::LifeCamera_onEnter(dt::Collider* collider) {
    // The limit and the taken check come before the pool is touched, so a refused point draws no
    // copy.
    if (!collider || EntitysAroundCamera() >= maxEntitysAroundCamera || EntityOf(collider)) return;
    if (entityPools.empty()) return;
    TemplatePool& pool = entityPools[static_cast<std::size_t>(
        dt::Random::Shared().Int(0, static_cast<int>(entityPools.size())))];
    dt::GameObject* entity = pool.GetObject();
    if (!entity) {
        dt::Log::Warning("City life [" + gameObject()->name() + "]: the template " +
                         pool.objectTemplate.name.substr(0, 100) + " builds nothing");
        return;
    }
    // Kept inactive while it is moved, so components that act on being enabled find it at its
    // final place.
    if (entity->activeSelf()) entity->SetActive(false);
    entity->transform()->SetParent(container.get(), false);
    entity->transform()->SetPosition(collider->transform()->position());
    entity->transform()->SetEulerAngles(dt::Vec3(0.0f, dt::Random::Shared().Float(0.0f, 360.0f), 0.0f));
    entity->SetActive(true);
    // Recorded before the hook runs, so code called from there already sees the point as taken.
    entitys.push_back({dt::Ref<dt::Collider>(collider), dt::Ref<dt::GameObject>(entity)});
    OnEntityCreated(*entity, *collider);
}

void BaseCityLifeController::LifeCamera_onExit(dt::Collider* collider) {
    auto it = std::find_if(entitys.begin(), entitys.end(),
                           [collider](const Entry& e) { return e.collider.get() == collider; });
    if (it == entitys.end()) return;
    dt::GameObject* entity = it->entity.get();
    // An entity may have wandered from its point, so its own distance decides. With a radius of 50
    // it stays until it is more than 100 away, and UpdateCycle retires it later.
    if (entity && DistanceOfCamera(entity->transform()->position()) <= radius * 2.0f) return;
    // The entity pointer was copied out above because erasing invalidates the iterator.
    entitys.erase(it);
    if (!entity) return;
    entity->SetActive(false);
    OnDestroyEntity(*entity, *collider);
}

void BaseCityLifeController::UpdateCycle() {
    CityLifeCamera* sensor = lifeCamera.get();
    // The predicate also does the retiring: returning false keeps an entry, and true drops it
    // after its entity is switched off and its point forgotten by the sensor.
    std::erase_if(entitys, [&](const Entry& e) {
        dt::GameObject* entity = e.entity.get();
        // An entity destroyed elsewhere frees its point.
        if (entity && DistanceOfCamera(entity->transform()->position()) <= radius * 2.0f) return false;
        // Switching a copy off is what makes it available to its pool again.
        if (entity) entity->SetActive(false);
        if (sensor) sensor->Forget(e.collider.get());
        return true;
    });
}

// Makes up to count copies per template, so 3 templates and a count of 4 give at most 12. Call it
// after OnCreate, as there are no pools before that.
void BaseCityLifeController::Prewarm(int count, dt::Transform* parent) {
    // Each copy stays active until all are made, or the pool would hand out the same one again.
    std::vector<dt::GameObject*> made;
    for (TemplatePool& pool : entityPools) {
        made.clear();
        for (int i = 0; i < count; ++i)
            if (dt::GameObject* copy = pool.GetObject()) {
                if (parent) copy->transform()->SetParent(parent, false);
                copy->SetActive(true);
                made.push_back(copy);
            }
        for (dt::GameObject* copy : made) copy->SetActive(false);
    }
}

}  // namespace drivetown
