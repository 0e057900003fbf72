/*
 * Fills the built city with life: boats, surf and scrolling water in the harbour, then parked
 * cars, traffic and pedestrians when a navigation mesh loads. Traffic and pedestrians are set up
 * the same way: points on a layer of their own, then a controller that gets its container, limits
 * and templates while its root is switched off, and is prewarmed once the root is on. The
 * templates build inactive copies that share meshes and materials. Boats are built once each and
 * switched on at once.
 */
#include "scenes/CityLife.h"

#include <memory>
#include <string>
#include <vector>

#include "city/life/Ambient.h"
#include "city/life/CityNavMesh.h"
#include "city/life/Civilian.h"
#include "city/life/Traffic.h"
#include "content/city/CityBuilder.h"
#include "content/shapes/ModelMaterials.h"
#include "content/sounds/SynthesizedSounds.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Clips.h"
#include "platform/animation/Figure.h"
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

// Serves both as the controller's limit and as the number of copies prewarmed, so the two stay
// equal. The pedestrians' count is used the same way.
constexpr int kTrafficCars = 20;
constexpr int kPedestrians = 20;
// A small town car: 1.8 m wide, 1.4 m high, 4 m long.
const dt::Vec3 kCarSize(1.8f, 1.4f, 4.0f);

void Draw(dt::GameObject* object, const std::shared_ptr<dt::Mesh>& mesh,
          const std::shared_ptr<dt::Material>& material) {
    // The material is set as a shared one, so a change to it shows on everything drawn with it.
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->SetSharedMaterial(material);
}

// The traffic car's looks, made once and shared by every copy of one colour.
struct TrafficLooks {
    // A unit cube: each part gets its real size from its transform's scale, so one mesh serves
    // both shell and cabin.
    std::shared_ptr<dt::Mesh> box = dt::Mesh::Box(dt::Vec3(1.0f));
    std::shared_ptr<dt::Mesh> wheel = dt::Mesh::Cylinder(0.5f, 1.0f, 12);
    std::shared_ptr<dt::Material> tyre = ModelMaterials::Make(ModelLook::Rubber, "Traffic tyre");
    std::shared_ptr<dt::Material> glass = ModelMaterials::Make(ModelLook::Glass, "Traffic glass");
    // Empty until BuildTraffic fills it, once for each colour; it has to be set before a car is
    // built from these looks.
    std::shared_ptr<dt::Material> paint;
};

dt::GameObject* BuildTrafficCar(dt::Transform* parent, const TrafficLooks& looks) {
    dt::GameObject* car = dt::GameObject::Create("Traffic car", parent);
    // Switched off before its components are added, and returned that way: nothing in this
    // function turns the car on.
    car->SetActive(false);
    car->SetLayer(city_layers::kTraffic);
    // Light and not driven by the physics: a kinematic box the player's car hits.
    car->AddComponent<dt::Rigidbody>()->SetKinematic(true);
    auto* box = car->AddComponent<dt::BoxCollider>();
    box->SetSize(kCarSize);
    // The centre lies at 1.4 * 0.5 + 0.15 = 0.85, so the box spans 0.15 to 1.55 above the car's
    // origin and its underside stays clear of the road.
    box->SetCenter(dt::Vec3(0.0f, kCarSize.y * 0.5f + 0.15f, 0.0f));

    auto* agent = car->AddComponent<dt::NavMeshAgent>();
    agent->SetRadius(1.0f);
    agent->SetHeight(kCarSize.y);
    agent->SetAcceleration(4.0f);
    agent->SetAngularSpeed(120.0f);
    agent->SetStoppingDistance(0.5f);
    // Sidewalks and parks are left out, so the agent's paths stay on the carriageway and the
    // crossings.
    agent->SetAreaMask(dt::NavAreaBit(dt::NavArea::Road) | dt::NavAreaBit(dt::NavArea::Crossing));
    auto* obstacle = car->AddComponent<dt::NavMeshObstacle>();
    obstacle->size = kCarSize;

    dt::GameObject* body = dt::GameObject::Create("Body", car->transform());
    // The shell and cabin hang from this object, which TrafficCar gets as its chassis, while the
    // wheels hang from the car itself. Moving the chassis therefore leaves the wheels where they
    // are.
    body->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.75f, 0.0f));
    dt::GameObject* shell = dt::GameObject::Create("Shell", body->transform());
    shell->transform()->SetLocalScale(dt::Vec3(kCarSize.x, 0.7f, kCarSize.z));
    Draw(shell, looks.box, looks.paint);
    dt::GameObject* cabin = dt::GameObject::Create("Cabin", body->transform());
    // With the body at 0.75, the shell spans 0.4 to 1.1 and the cabin 1.075 to 1.625 above the
    // car's origin. The small overlap leaves no gap between them.
    cabin->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.6f, -0.3f));
    cabin->transform()->SetLocalScale(dt::Vec3(kCarSize.x * 0.9f, 0.55f, kCarSize.z * 0.5f));
    Draw(cabin, looks.box, looks.glass);

    for (int i = 0; i < 4; ++i) {
        // Even numbers are on the left and the first two are in front: wheel 3 gets side 1 and
        // front false, so it sits at (0.8, 0.35, -1.3) and does not steer.
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const bool front = i < 2;
        dt::GameObject* pivot = dt::GameObject::Create("Wheel " + std::to_string(i), car->transform());
        pivot->transform()->SetLocalPosition(dt::Vec3(side * 0.8f, 0.35f, front ? 1.3f : -1.3f));
        auto* wheel = pivot->AddComponent<TrafficCarWheel>();
        wheel->applySteering = front;
        // The tyre is a child of the pivot so that its fixed quarter turn stays apart from any
        // rotation given to the pivot.
        dt::GameObject* tyre = dt::GameObject::Create("Tyre", pivot->transform());
        // The cylinder stands along Y: turned onto the axle.
        tyre->transform()->SetLocalEulerAngles(dt::Vec3(0.0f, 0.0f, 90.0f));
        // Scaled by 0.7, the cylinder's radius of 0.5 becomes 0.35, which is also the pivot's
        // height, so the tyre just reaches the level of the car's origin. The Y scale of 0.25
        // becomes the tyre's width once it is turned.
        tyre->transform()->SetLocalScale(dt::Vec3(0.7f, 0.25f, 0.7f));
        Draw(tyre, looks.wheel, looks.tyre);
    }

    auto* traffic = car->AddComponent<TrafficCar>();
    traffic->chassis = dt::Ref<dt::Transform>(body->transform());
    traffic->maxCarSpeed = 6.0f;
    traffic->rayWidth = 8.0f;
    // What a traffic car has to look out for. The car layer also holds the parked cars, so those
    // count as well; the ground is left to the separate road mask.
    traffic->collisionMask = city_layers::Mask(city_layers::kCar) | city_layers::Mask(city_layers::kTraffic) |
                             city_layers::Mask(city_layers::kPlayer) |
                             city_layers::Mask(city_layers::kPedestrians);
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
    // Kept in the same order as the layout's road points, because the layout links points by their
    // index.
    std::vector<TrafficRoadPoint*> points;
    points.reserve(city.roadPoints.size());
    for (std::size_t i = 0; i < city.roadPoints.size(); ++i) {
        dt::GameObject* object =
            dt::GameObject::Create("Road point " + std::to_string(i), pointsRoot->transform());
        object->SetLayer(city_layers::kTrafficPoints);
        object->transform()->SetPosition(city.roadPoints[i].position);
        points.push_back(object->AddComponent<TrafficRoadPoint>());
    }
    // A second pass, because a link may name a point further down the list that does not exist
    // during the first. Links outside the list, negative ones included, are dropped.
    for (std::size_t i = 0; i < city.roadPoints.size(); ++i)
        for (const int next : city.roadPoints[i].next)
            if (next >= 0 && static_cast<std::size_t>(next) < points.size())
                points[i]->nextPoints.emplace_back(points[static_cast<std::size_t>(next)]);

    dt::GameObject* cars = dt::GameObject::Create("Traffic cars", root->transform());
    // The root stays off until the controller has its container, mask and templates, so that it
    // does not run half set up. Both the points and the cars lie under this root.
    root->SetActive(false);
    auto* controller = root->AddComponent<TrafficController>();
    controller->container = dt::Ref<dt::Transform>(cars->transform());
    controller->maxEntitysAroundCamera = kTrafficCars;
    // Must name the layer the road points were put on above, or the controller's search finds none
    // of them.
    controller->mask = city_layers::Mask(city_layers::kTrafficPoints);
    const dt::Vec4 colours[] = {{0.75f, 0.1f, 0.1f, 1.0f},
                                {0.15f, 0.3f, 0.7f, 1.0f},
                                {0.85f, 0.85f, 0.8f, 1.0f},
                                {0.2f, 0.2f, 0.22f, 1.0f}};
    for (const dt::Vec4& colour : colours) {
        // Each colour has its own looks and its own template, so all cars of one colour share one
        // paint.
        auto looks = std::make_shared<TrafficLooks>();
        looks->paint = ModelMaterials::Make(ModelLook::PaintedMetal, "Traffic paint", colour);
        // The lambda holds the looks by shared pointer, since the controller can call it long
        // after this function has returned.
        controller->entityTemplates.push_back(
            {"Traffic car", [looks](dt::Transform* parent) { return BuildTrafficCar(parent, *looks); }});
    }
    root->SetActive(true);
    // Every copy made now, under its container: spawning later only reuses them.
    controller->Prewarm(kTrafficCars, cars->transform());
}

// A pedestrian's looks: clothes of one colour set, shared by every copy of it.
struct PedestrianLooks {
    std::shared_ptr<dt::Mesh> box = dt::Mesh::Box(dt::Vec3(1.0f));
    std::shared_ptr<dt::Mesh> head = dt::Mesh::Sphere(0.5f, 10, 6);
    // These three are empty until BuildPedestrians gives them the colours of one clothes row.
    std::shared_ptr<dt::Material> skin;
    std::shared_ptr<dt::Material> top;
    std::shared_ptr<dt::Material> legs;
};

// A box hanging from `joint` (or standing on it, `up`), `length` long.
void Limb(dt::Transform* joint, const std::shared_ptr<dt::Mesh>& mesh,
          const std::shared_ptr<dt::Material>& look, const dt::Vec3& width, float length, bool up = false) {
    // Only the x and z of the width are used; the length takes the place of y, which the callers
    // leave at zero.
    dt::GameObject* part = dt::GameObject::Create("Shape", joint);
    // The box is centred on its own origin, so it is moved by half its length to put one end on
    // the joint. A length of 0.6 puts the centre 0.3 below the joint and the far end 0.6 below, or
    // the same distances above it with `up`.
    part->transform()->SetLocalPosition(dt::Vec3(0.0f, (up ? 0.5f : -0.5f) * length, 0.0f));
    part->transform()->SetLocalScale(dt::Vec3(width.x, length, width.z));
    Draw(part, mesh, look);
}

// The animator behind "stage" and "speed": standing and walking by the speed,
// knocked over at stage -1, getting up when it is 0 again.
void BuildPedestrianAnimator(dt::Animator& animator) {
    animator.AddInt("stage");
    animator.AddFloat("speed");
    // The conditions below refer to a parameter by the hash of its name, so these strings must
    // match the ones just added.
    const std::uint32_t stage = dt::Animator::Hash("stage");
    const std::uint32_t speed = dt::Animator::Hash("speed");
    const int idle = animator.AddState("idle", dt::clips::Idle());
    const int walk = animator.AddState("walk", dt::clips::Walk(), 1.0f, speed);
    const int fall = animator.AddState("fall", dt::clips::Fall());
    const int getUp = animator.AddState("get up", dt::clips::GetUp());
    using Op = dt::Animator::Condition::Op;
    // Starts from any state, so a person can be knocked over while standing, walking or still
    // getting up.
    animator.AddTransition({dt::Animator::kAnyState, fall, {{stage, Op::Equals, -1.0f}}, 0.1f});
    animator.AddTransition({fall, getUp, {{stage, Op::Equals, 0.0f}}, 0.2f});
    // Has no condition: nobody has to change a parameter for the person to go back to standing.
    animator.AddTransition({getUp, idle, {}, 0.2f, 1.0f});
    // The two thresholds differ on purpose of steadiness: at a speed of 0.07 a walker keeps
    // walking and a standing person keeps standing, so a speed wavering around one value does not
    // flip the animation back and forth.
    animator.AddTransition({idle, walk, {{speed, Op::Greater, 0.1f}}, 0.2f});
    animator.AddTransition({walk, idle, {{speed, Op::Less, 0.05f}}, 0.3f});
}

dt::GameObject* BuildPedestrian(dt::Transform* parent, const PedestrianLooks& looks) {
    dt::GameObject* person = dt::GameObject::Create("Pedestrian", parent);
    // Built and returned switched off, as the traffic cars are.
    person->SetActive(false);
    person->SetLayer(city_layers::kPedestrians);
    // Moved by its agent; a kinematic capsule the player's car runs into.
    person->AddComponent<dt::Rigidbody>()->SetKinematic(true);
    auto* capsule = person->AddComponent<dt::CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.75f);
    // Half the height of 1.75, so the capsule's lower end is at the person's origin, at the feet.
    capsule->SetCenter(dt::Vec3(0.0f, 0.875f, 0.0f));

    auto* agent = person->AddComponent<dt::NavMeshAgent>();
    agent->SetRadius(0.3f);
    agent->SetHeight(1.75f);
    agent->SetSpeed(1.4f);
    agent->SetAcceleration(4.0f);
    agent->SetAngularSpeed(240.0f);
    agent->SetStoppingDistance(0.3f);
    // The road is left out, so the crossings are the only way from one side of a street to the
    // other.
    agent->SetAreaMask(dt::NavAreaBit(dt::NavArea::Sidewalk) | dt::NavAreaBit(dt::NavArea::Crossing) |
                       dt::NavAreaBit(dt::NavArea::Park));

    dt::GameObject* body = dt::GameObject::Create("Figure", person->transform());
    auto* figure = body->AddComponent<dt::JointedFigure>();
    // Has to come before the limbs: the height they are measured by and the joints they hang from
    // are read from the built figure.
    figure->Build(1.75f);
    const float h = figure->height();
    // The one limb built upwards, because the torso rises from the spine's joint while arms and
    // legs hang down.
    Limb(figure->joint(dt::Joint::Spine), looks.box, looks.top, dt::Vec3(0.36f, 0.0f, 0.2f), h * 0.3f, true);
    dt::GameObject* head = dt::GameObject::Create("Shape", figure->joint(dt::Joint::Head));
    head->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.07f, 0.0f));
    head->transform()->SetLocalScale(dt::Vec3(0.2f, 0.24f, 0.22f));
    Draw(head, looks.head, looks.skin);
    // A box per whole arm and leg, hanging from the shoulder and the hip: few
    // draws for a crowd (the forearms and shins swing inside them).
    for (dt::Joint j : {dt::Joint::UpperArmLeft, dt::Joint::UpperArmRight})
        Limb(figure->joint(j), looks.box, looks.top, dt::Vec3(0.09f, 0.0f, 0.09f), h * 0.33f);
    for (dt::Joint j : {dt::Joint::ThighLeft, dt::Joint::ThighRight})
        Limb(figure->joint(j), looks.box, looks.legs, dt::Vec3(0.13f, 0.0f, 0.13f), h * 0.5f);
    auto* animator = body->AddComponent<dt::Animator>();
    // The animator needs the figure whose joints its clips move, so both sit on the same object.
    animator->SetFigure(figure);
    BuildPedestrianAnimator(*animator);

    auto* civilian = person->AddComponent<Civilian>();
    // Has to stay the layer BuildPedestrians puts the sidewalk points on, or no next point is
    // found.
    civilian->pointMask = city_layers::Mask(city_layers::kPedestrianPoints);
    civilian->nextPointMaxDistance = 30.0f;
    return person;
}

void BuildPedestrians(const CityLayout& city) {
    // Sidewalk points are only looked for by queries: they touch nothing.
    for (int layer = 0; layer < 32; ++layer)
        dt::Physics::IgnoreLayerCollision(city_layers::kPedestrianPoints, layer);
    dt::GameObject* root = dt::GameObject::Create("Pedestrians");
    dt::GameObject* pointsRoot = dt::GameObject::Create("Sidewalk points", root->transform());
    for (std::size_t i = 0; i < city.sidewalkPoints.size(); ++i) {
        dt::GameObject* object =
            dt::GameObject::Create("Sidewalk point " + std::to_string(i), pointsRoot->transform());
        object->SetLayer(city_layers::kPedestrianPoints);
        object->transform()->SetPosition(city.sidewalkPoints[i].position);
        // Unlike the road points, these get no links from the layout: a pedestrian is given a
        // layer mask and a greatest distance to find the next point by.
        object->AddComponent<CivilianPoint>();
    }
    dt::GameObject* people = dt::GameObject::Create("Pedestrian figures", root->transform());
    // Switched off while the controller is filled in, for the same reason as the traffic's root.
    root->SetActive(false);
    auto* controller = root->AddComponent<CivilianController>();
    controller->container = dt::Ref<dt::Transform>(people->transform());
    controller->maxEntitysAroundCamera = kPedestrians;
    controller->radius = 40.0f;
    controller->mask = city_layers::Mask(city_layers::kPedestrianPoints);
    struct Clothes {
        dt::Vec4 skin, top, legs;
    };
    // Each row becomes one template, so a new row adds a new kind of pedestrian without any other
    // change.
    const Clothes clothes[] = {
        {{0.86f, 0.67f, 0.53f, 1.0f}, {0.7f, 0.15f, 0.15f, 1.0f}, {0.15f, 0.17f, 0.3f, 1.0f}},
        {{0.55f, 0.38f, 0.26f, 1.0f}, {0.2f, 0.45f, 0.3f, 1.0f}, {0.3f, 0.28f, 0.25f, 1.0f}},
        {{0.95f, 0.8f, 0.68f, 1.0f}, {0.9f, 0.85f, 0.3f, 1.0f}, {0.1f, 0.1f, 0.12f, 1.0f}},
        {{0.4f, 0.27f, 0.18f, 1.0f}, {0.25f, 0.35f, 0.75f, 1.0f}, {0.45f, 0.4f, 0.35f, 1.0f}},
    };
    for (const Clothes& c : clothes) {
        auto looks = std::make_shared<PedestrianLooks>();
        looks->skin = ModelMaterials::Make(ModelLook::Plastic, "Skin", c.skin);
        looks->top = ModelMaterials::Make(ModelLook::Plastic, "Top", c.top);
        looks->legs = ModelMaterials::Make(ModelLook::Plastic, "Trousers", c.legs);
        // Holds the looks by shared pointer, as the traffic's templates do, so they live as long
        // as the template.
        controller->entityTemplates.push_back(
            {"Pedestrian", [looks](dt::Transform* parent) { return BuildPedestrian(parent, *looks); }});
    }
    root->SetActive(true);
    controller->Prewarm(kPedestrians, people->transform());
}

// A boat: a hull and a wheelhouse, afloat, pushed round `route`, its horn aboard.
void BuildBoat(dt::Transform* parent, const CityLayout& city, Waypoints* route, int index,
               const std::shared_ptr<dt::Mesh>& box, const std::shared_ptr<dt::Material>& hull,
               const std::shared_ptr<dt::Material>& cabin) {
    dt::GameObject* boat = dt::GameObject::Create("Boat " + std::to_string(index), parent);
    // Off until the route, the sound and the floating height are set; the last line switches the
    // boat on, as no controller does it later.
    boat->SetActive(false);
    boat->SetLayer(city_layers::kBoats);
    auto* body = boat->AddComponent<dt::Rigidbody>();
    body->SetMass(2000.0f);
    body->SetDrag(0.8f);
    body->SetAngularDrag(2.0f);
    // With rotation frozen, a knock or the float's push cannot tip the boat over.
    body->SetFreezeRotation(true);
    boat->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(3.0f, 1.2f, 8.0f));
    // The same height the route's points are given, so the boat floats at the level it is steered
    // along.
    boat->AddComponent<Floating>()->surfaceHeight = city.harbour.surfaceHeight;
    dt::GameObject* shell = dt::GameObject::Create("Hull", boat->transform());
    shell->transform()->SetLocalScale(dt::Vec3(3.0f, 1.2f, 8.0f));
    Draw(shell, box, hull);
    dt::GameObject* house = dt::GameObject::Create("Wheelhouse", boat->transform());
    // The hull is 1.2 high around the boat's origin, so its deck is at 0.6. The wheelhouse, 1.4
    // high around 1.3, spans 0.6 to 2.0 and stands right on it.
    house->transform()->SetLocalPosition(dt::Vec3(0.0f, 1.3f, -1.5f));
    house->transform()->SetLocalScale(dt::Vec3(2.2f, 1.4f, 2.6f));
    Draw(house, box, cabin);
    auto* source = boat->AddComponent<dt::AudioSource>();
    // Silent at first: the horn is left to the zone at the harbour mouth.
    source->playOnCreation = false;
    source->spatialBlend = 1.0f;
    source->minDistance = 10.0f;
    source->maxDistance = 200.0f;
    boat->AddComponent<ShipHorn>()->clip = SynthesizedSounds::Horn();
    auto* mover = boat->AddComponent<WaypointsMoveObject>();
    mover->waypoints = dt::Ref<Waypoints>(route);
    mover->speed = 6.0f;
    mover->angularSpeed = 0.6f;
    mover->rotateZ = true;
    boat->SetActive(true);
}

// The harbour's life: boats going round the basin, their horns at its mouth,
// the surf heard along the quay and the water's scrolling surface.
void BuildHarbourLife(const CityLayout& city) {
    const CityBox& water = city.harbour.water;
    const float surface = city.harbour.surfaceHeight;
    dt::GameObject* root = dt::GameObject::Create("Harbour life");
    // Boats keep to the water: only they and what falls in meet each other.
    dt::Physics::IgnoreLayerCollision(city_layers::kBoats, city_layers::kWorld);

    const auto box = dt::Mesh::Box(dt::Vec3(1.0f));
    const auto hull =
        ModelMaterials::Make(ModelLook::PaintedMetal, "Hull", dt::Vec4(0.85f, 0.85f, 0.8f, 1.0f));
    const auto cabin =
        ModelMaterials::Make(ModelLook::PaintedMetal, "Wheelhouse", dt::Vec4(0.2f, 0.3f, 0.5f, 1.0f));
    const dt::Vec3 size = water.size();
    // Two loops in the basin, clear of the quay's edge.
    for (int i = 0; i < 2; ++i) {
        // The second loop lies 8 further in than the first. For a basin 60 deep the insets are 15
        // and 23: the first loop runs from 15 inside one edge to 7.5 inside the other, the second
        // from 23 to 11.5. The x ends keep another 10 clear.
        const float inset = std::min(size.z * 0.25f, 20.0f) + static_cast<float>(i) * 8.0f;
        const float x0 = water.min.x + inset + 10.0f, x1 = water.max.x - inset - 10.0f;
        const float z0 = water.min.z + inset, z1 = water.max.z - inset * 0.5f;
        // A basin too small for a loop of at least 20 by 10 gets no boat on it. The second loop is
        // the smaller, so it is the first to go.
        if (x1 - x0 < 20.0f || z1 - z0 < 10.0f) continue;
        dt::GameObject* path = dt::GameObject::Create("Boat route " + std::to_string(i), root->transform());
        auto* route = path->AddComponent<Waypoints>();
        const dt::Vec3 corners[] = {
            {x0, surface, z0}, {x1, surface, z0}, {x1, surface, z1}, {x0, surface, z1}};
        for (int k = 0; k < 4; ++k) {
            // The second route takes the corners in reverse, so the two boats go round in opposite
            // directions.
            const dt::Vec3& c = corners[i == 0 ? k : 3 - k];
            dt::GameObject* point = dt::GameObject::Create("Waypoint", path->transform());
            point->transform()->SetPosition(c);
            // The order in which points are added is the order of the route's corners.
            route->points.emplace_back(point->transform());
        }
        BuildBoat(root->transform(), city, route, i, box, hull, cabin);
    }

    // The horns sound as a boat passes the basin's middle.
    dt::GameObject* mouth = dt::GameObject::Create("Harbour mouth", root->transform());
    mouth->transform()->SetPosition(dt::Vec3(water.center().x, surface, water.center().z));
    // Thin along x but as long as the basin along z, so both loops pass through it on each of
    // their long sides.
    mouth->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(6.0f, 6.0f, size.z));
    mouth->AddComponent<ShipHornZone>()->mask = city_layers::Mask(city_layers::kBoats);

    // The surf along the quay, fading out a street away.
    dt::GameObject* surf = dt::GameObject::Create("Surf", root->transform());
    // Placed at the middle of the quay's length, on its far z edge.
    surf->transform()->SetPosition(dt::Vec3(water.center().x, surface, city.harbour.quay.max.z));
    auto* sound = surf->AddComponent<dt::AudioSource>();
    sound->loop = true;
    sound->minDistance = 15.0f;
    sound->maxDistance = 60.0f;
    // The surf is the synthesized wind loop, played quietly.
    sound->SetClip(SynthesizedSounds::WindLoop());
    surf->AddComponent<StaticAudioZone>()->volume = 0.35f;

    // The water's surface scrolls and draws with the see-through things.
    for (dt::MeshRenderer* r : dt::GameObject::FindAll<dt::MeshRenderer>())
        if (r->gameObject()->name() == "Water surface") {
            // The surface is recognised by its object's name alone, so this text must match the
            // name it was built with; with no match the water simply gets neither component.
            r->gameObject()->AddComponent<WaterScript>()->speed = 0.3f;
            r->gameObject()->AddComponent<MaterialRenderQueue>();
        }
}

// Cars parked at the kerbs of the homes and the industrial estate, solid and
// static: two paints shared out in turn, the cabin of the body's paint, so
// the renderer merges them into a few draws.
void BuildParkedCars(const CityLayout& city) {
    dt::GameObject* root = dt::GameObject::Create("Parked cars");
    const auto box = dt::Mesh::Box(dt::Vec3(1.0f));
    const std::shared_ptr<dt::Material> paints[2] = {
        ModelMaterials::Make(ModelLook::PaintedMetal, "Parked paint", dt::Vec4(0.7f, 0.12f, 0.1f, 1.0f)),
        ModelMaterials::Make(ModelLook::PaintedMetal, "Parked paint", dt::Vec4(0.15f, 0.3f, 0.65f, 1.0f))};
    // Takes the box by reference, which holds because the lambda is used only inside this
    // function.
    auto part = [&box](dt::GameObject* car, const char* name, const dt::Vec3& at, const dt::Vec3& size,
                       const std::shared_ptr<dt::Material>& look) {
        dt::GameObject* piece = dt::GameObject::Create(name, car->transform());
        piece->transform()->SetLocalPosition(at);
        piece->transform()->SetLocalScale(size);
        Draw(piece, box, look);
        // The car is placed and turned before its pieces are made, so a piece is already in its
        // final place when it is marked static.
        piece->GetComponent<dt::MeshRenderer>()->SetStatic(true);
    };
    const std::vector<CityBuilder::ParkingSpot> spots = CityBuilder::ParkingSpots(city);
    for (std::size_t i = 0; i < spots.size(); ++i) {
        dt::GameObject* car = dt::GameObject::Create("Parked car " + std::to_string(i), root->transform());
        // On the car layer, which the traffic's collision mask includes, so passing cars take a
        // parked one for an obstacle.
        car->SetLayer(city_layers::kCar);
        car->transform()->SetPosition(spots[i].position);
        car->transform()->SetEulerAngles(dt::Vec3(0.0f, spots[i].yawDegrees, 0.0f));
        auto* shape = car->AddComponent<dt::BoxCollider>();
        shape->SetSize(kCarSize);
        // The same box as a traffic car's, from 0.15 to 1.55 above the ground point.
        shape->SetCenter(dt::Vec3(0.0f, kCarSize.y * 0.5f + 0.15f, 0.0f));
        // The shell spans 0.2 to 1.0 and the cabin 1.0 to 1.6, so they meet without a gap. Even
        // spots get the first paint and odd ones the second.
        part(car, "Shell", dt::Vec3(0.0f, 0.6f, 0.0f), dt::Vec3(kCarSize.x, 0.8f, kCarSize.z), paints[i % 2]);
        part(car, "Cabin", dt::Vec3(0.0f, 1.3f, -0.3f), dt::Vec3(kCarSize.x * 0.9f, 0.6f, kCarSize.z * 0.5f),
             paints[i % 2]);
    }
}

}  // namespace

void BuildCityLife(const CityLayout& city) {
    // Comes before the mesh is loaded because the boats follow waypoints and need none, so the
    // harbour is alive even when the streets stay empty.
    BuildHarbourLife(city);
    // Without a mesh the cars could only stand in their lanes, and the people on their points.
    if (CityNavMesh::Load(city) == dt::Navigation::Source::None) return;
    // With the traffic, beside its lanes and no part of the mesh; scripted drives keep the kerbs free.
    if (cityTrafficEnabled) BuildParkedCars(city);
    if (cityTrafficEnabled) BuildTraffic(city);
    // Has its own switch: pedestrians can be on with the traffic off, in which case there are no
    // parked cars either.
    if (cityPedestriansEnabled) BuildPedestrians(city);
}

}  // namespace drivetown
