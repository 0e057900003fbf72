#include "scenes/CityLife.h"

#include <memory>
#include <string>
#include <vector>

#include "city/life/CityNavMesh.h"
#include "city/life/Traffic.h"
#include "content/shapes/ModelMaterials.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/CityLayers.h"

namespace drivetown {

namespace {

constexpr int kTrafficCars = 20;
// A small town car: 1.8 m wide, 1.4 m high, 4 m long.
const dt::Vec3 kCarSize(1.8f, 1.4f, 4.0f);

void Draw(dt::GameObject* object, const std::shared_ptr<dt::Mesh>& mesh,
          const std::shared_ptr<dt::Material>& material) {
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->SetSharedMaterial(material);
}

// The traffic car's looks, made once and shared by every copy of one colour.
struct TrafficLooks {
    std::shared_ptr<dt::Mesh> box = dt::Mesh::Box(dt::Vec3(1.0f));
    std::shared_ptr<dt::Mesh> wheel = dt::Mesh::Cylinder(0.5f, 1.0f, 12);
    std::shared_ptr<dt::Material> tyre = ModelMaterials::Make(ModelLook::Rubber, "Traffic tyre");
    std::shared_ptr<dt::Material> glass = ModelMaterials::Make(ModelLook::Glass, "Traffic glass");
    std::shared_ptr<dt::Material> paint;
};

dt::GameObject* BuildTrafficCar(dt::Transform* parent, const TrafficLooks& looks) {
    dt::GameObject* car = dt::GameObject::Create("Traffic car", parent);
    car->SetActive(false);
    car->SetLayer(city_layers::kCar);
    // Light and not driven by the physics: a kinematic box the player's car hits.
    car->AddComponent<dt::Rigidbody>()->SetKinematic(true);
    auto* box = car->AddComponent<dt::BoxCollider>();
    box->SetSize(kCarSize);
    box->SetCenter(dt::Vec3(0.0f, kCarSize.y * 0.5f + 0.15f, 0.0f));

    auto* agent = car->AddComponent<dt::NavMeshAgent>();
    agent->SetRadius(1.0f);
    agent->SetHeight(kCarSize.y);
    agent->SetAcceleration(4.0f);
    agent->SetAngularSpeed(120.0f);
    agent->SetStoppingDistance(0.5f);
    agent->SetAreaMask(dt::NavAreaBit(dt::NavArea::Road) | dt::NavAreaBit(dt::NavArea::Crossing));
    auto* obstacle = car->AddComponent<dt::NavMeshObstacle>();
    obstacle->size = kCarSize;

    dt::GameObject* body = dt::GameObject::Create("Body", car->transform());
    body->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.75f, 0.0f));
    dt::GameObject* shell = dt::GameObject::Create("Shell", body->transform());
    shell->transform()->SetLocalScale(dt::Vec3(kCarSize.x, 0.7f, kCarSize.z));
    Draw(shell, looks.box, looks.paint);
    dt::GameObject* cabin = dt::GameObject::Create("Cabin", body->transform());
    cabin->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.6f, -0.3f));
    cabin->transform()->SetLocalScale(dt::Vec3(kCarSize.x * 0.9f, 0.55f, kCarSize.z * 0.5f));
    Draw(cabin, looks.box, looks.glass);

    for (int i = 0; i < 4; ++i) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const bool front = i < 2;
        dt::GameObject* pivot = dt::GameObject::Create("Wheel " + std::to_string(i), car->transform());
        pivot->transform()->SetLocalPosition(dt::Vec3(side * 0.8f, 0.35f, front ? 1.3f : -1.3f));
        auto* wheel = pivot->AddComponent<TrafficCarWheel>();
        wheel->applySteering = front;
        dt::GameObject* tyre = dt::GameObject::Create("Tyre", pivot->transform());
        // The cylinder stands along Y: turned onto the axle.
        tyre->transform()->SetLocalEulerAngles(dt::Vec3(0.0f, 0.0f, 90.0f));
        tyre->transform()->SetLocalScale(dt::Vec3(0.7f, 0.25f, 0.7f));
        Draw(tyre, looks.wheel, looks.tyre);
    }

    auto* traffic = car->AddComponent<TrafficCar>();
    traffic->chasis = dt::Ref<dt::Transform>(body->transform());
    traffic->maxCarSpeed = 6.0f;
    traffic->rayWidth = 8.0f;
    traffic->collisionMask = city_layers::Mask(city_layers::kCar) | city_layers::Mask(city_layers::kPlayer);
    traffic->roadMask = city_layers::Mask(city_layers::kWorld);
    return car;
}

void BuildTraffic(const CityLayout& city) {
    // Road points are only looked for by the sensor's query: they touch nothing,
    // so cars driving through them make no pairs.
    for (int layer = 0; layer < 32; ++layer)
        dt::Physics::IgnoreLayerCollision(city_layers::kTrafficPoints, layer);
    dt::GameObject* root = dt::GameObject::Create("Traffic");
    dt::GameObject* pointsRoot = dt::GameObject::Create("Road points", root->transform());
    std::vector<TrafficRoadPoint*> points;
    points.reserve(city.roadPoints.size());
    for (std::size_t i = 0; i < city.roadPoints.size(); ++i) {
        dt::GameObject* object =
            dt::GameObject::Create("Road point " + std::to_string(i), pointsRoot->transform());
        object->SetLayer(city_layers::kTrafficPoints);
        object->transform()->SetPosition(city.roadPoints[i].position);
        points.push_back(object->AddComponent<TrafficRoadPoint>());
    }
    for (std::size_t i = 0; i < city.roadPoints.size(); ++i)
        for (const int next : city.roadPoints[i].next)
            if (next >= 0 && static_cast<std::size_t>(next) < points.size())
                points[i]->nextPoints.emplace_back(points[static_cast<std::size_t>(next)]);

    dt::GameObject* cars = dt::GameObject::Create("Traffic cars", root->transform());
    root->SetActive(false);
    auto* controller = root->AddComponent<TrafficController>();
    controller->container = dt::Ref<dt::Transform>(cars->transform());
    controller->maxEntitysAroundCamera = kTrafficCars;
    controller->mask = city_layers::Mask(city_layers::kTrafficPoints);
    const dt::Vec4 colours[] = {{0.75f, 0.1f, 0.1f, 1.0f},
                                {0.15f, 0.3f, 0.7f, 1.0f},
                                {0.85f, 0.85f, 0.8f, 1.0f},
                                {0.2f, 0.2f, 0.22f, 1.0f}};
    for (const dt::Vec4& colour : colours) {
        auto looks = std::make_shared<TrafficLooks>();
        looks->paint = ModelMaterials::Make(ModelLook::PaintedMetal, "Traffic paint", colour);
        controller->entityTemplates.push_back(
            {"Traffic car", [looks](dt::Transform* parent) { return BuildTrafficCar(parent, *looks); }});
    }
    root->SetActive(true);
    // Every copy made now, under its container: spawning later only reuses them.
    controller->Prewarm(kTrafficCars, cars->transform());
}

}  // namespace

void BuildCityLife(const CityLayout& city) {
    // Without a mesh the cars could only stand in their lanes.
    if (CityNavMesh::Load(city) != dt::Navigation::Source::None && cityTrafficEnabled) BuildTraffic(city);
}

}  // namespace drivetown
