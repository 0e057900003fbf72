/*
 * Builds a drive-in garage out of coloured, solid boxes and wires it to the service logic.
 * PlaceCarService makes one root object and hangs the walls, door, trigger and camera under it in
 * garage space, then links the service, its entrance and its menu to each other. The service
 * reaches a car through the lookup from TunedCarFromController, which wraps a tuning controller in
 * callbacks. The root is inactive throughout the wiring and is activated as the last step.
 */
#include "scenes/CityService.h"

#include <cmath>
#include <memory>

#include "economy/PlayerMoney.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/ServiceMenuBuilder.h"
#include "service/CarServiceEntrance.h"
#include "service/CarServiceUI.h"
#include "tuning/controller/TuningController.h"
#include "vehicle/camera/MouseOrbitImproved.h"

namespace drivetown {

namespace {

// The garage's inside, metres: across, deep, high; the wall thickness.
constexpr float kWidth = 8.0f;
constexpr float kDepth = 9.0f;
constexpr float kHeight = 3.6f;
constexpr float kWall = 0.3f;
// Horizontal run of the ramp, not its length along the slope.
constexpr float kRampLength = 1.5f;
constexpr int kMenuOrder = 5;  // over the overlays and the settings panel
const dt::Vec4 kWallColor{0.72f, 0.70f, 0.66f, 1.0f};
const dt::Vec4 kRoofColor{0.35f, 0.36f, 0.40f, 1.0f};
const dt::Vec4 kDoorColor{0.85f, 0.45f, 0.12f, 1.0f};
const dt::Vec4 kFloorColor{0.30f, 0.31f, 0.33f, 1.0f};

// A box of `size` centred at `centre` (garage space), drawn and solid.
dt::GameObject* Block(dt::Transform* garage, const char* name, const dt::Vec3& centre, const dt::Vec3& size,
                      const dt::Vec4& color) {
    dt::GameObject* object = dt::GameObject::Create(name, garage);
    object->transform()->SetLocalPosition(centre);
    // Each block gets a material of its own, so recolouring one leaves the others alone.
    auto material = std::make_shared<dt::Material>("Standard", name);
    material->SetColor(color);
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(size));
    renderer->SetSharedMaterial(std::move(material));
    object->AddComponent<dt::BoxCollider>()->SetSize(size);
    return object;
}

}  // namespace

// An object without a TuningController yields nullopt. Otherwise the callbacks capture a Ref and
// test it on each call: once it is empty, config gives null, the two states come back
// default-built, and save and revert do nothing. The states are returned as copies, so changing
// one does not alter the controller.
TunedCarLookup TunedCarFromController() {
    return [](dt::GameObject& object) -> std::optional<TunedCar> {
        TuningController* controller = object.GetComponent<TuningController>();
        if (!controller) return std::nullopt;
        const dt::Ref<TuningController> ref(controller);
        TunedCar car;
        car.id = controller->carId;
        car.commands = controller;
        car.config = [ref]() -> const TuningConfig* { return ref ? &ref->config() : nullptr; };
        car.currentState = [ref] { return ref ? ref->currentState : TuningState{}; };
        car.savedState = [ref] { return ref ? ref->savedState : TuningState{}; };
        car.save = [ref] {
            if (ref) ref->Save();
        };
        car.revert = [ref] {
            if (ref) ref->Revert();
        };
        return car;
    };
}

// The floor point is the middle of the floor's top surface, in world space. kerbDistance runs from
// that point along the garage's +Z, so it should exceed 4.5, half the depth, to clear the doorway.
// A kerbDrop of zero or less leaves the ramp out, and a null overlay leaves the menu's baseUI
// unset here.
CarService* PlaceCarService(const dt::Vec3& floor, float yawDegrees, float kerbDrop, float kerbDistance,
                            dt::Component* overlay) {
    dt::GameObject* object = dt::GameObject::Create("Car service");
    // Keep this ahead of the wiring: the trigger and service live under this object, and must not
    // run before door, carPlace, money and menu are assigned.
    object->SetActive(false);
    dt::Transform* garage = object->transform();
    garage->SetPosition(floor);
    garage->SetEulerAngles(dt::Vec3(0.0f, yawDegrees, 0.0f));

    // Walls, roof and floor; the entrance is the +Z side.
    const float halfW = kWidth * 0.5f, halfD = kDepth * 0.5f;
    Block(garage, "Back wall", dt::Vec3(0.0f, kHeight * 0.5f, -halfD - kWall * 0.5f),
          dt::Vec3(kWidth + 2.0f * kWall, kHeight, kWall), kWallColor);
    Block(garage, "Left wall", dt::Vec3(-halfW - kWall * 0.5f, kHeight * 0.5f, 0.0f),
          dt::Vec3(kWall, kHeight, kDepth), kWallColor);
    Block(garage, "Right wall", dt::Vec3(halfW + kWall * 0.5f, kHeight * 0.5f, 0.0f),
          dt::Vec3(kWall, kHeight, kDepth), kWallColor);
    Block(garage, "Roof", dt::Vec3(0.0f, kHeight + kWall * 0.5f, 0.0f),
          dt::Vec3(kWidth + 2.0f * kWall, kWall, kDepth + kWall), kRoofColor);
    // Centred half its thickness down, so the top surface lies at y = 0.
    Block(garage, "Floor", dt::Vec3(0.0f, -0.05f, 0.0f), dt::Vec3(kWidth, 0.1f, kDepth), kFloorColor);
    // Over the kerb: a slope from the street up to the floor's height.
    if (kerbDrop > 0.0f) {
        // With a drop of 0.15 over the 1.5 run, the slope is about 5.7 degrees and the box about
        // 1.507 long. The positive turn about X lowers the +Z end, so the middle plane falls from
        // 0 at the kerb to -0.15 at the street.
        const float slope = std::atan2(kerbDrop, kRampLength);
        dt::GameObject* ramp =
            Block(garage, "Ramp", dt::Vec3(0.0f, -kerbDrop * 0.5f, kerbDistance + kRampLength * 0.5f),
                  dt::Vec3(kWidth * 0.6f, 0.05f, std::hypot(kRampLength, kerbDrop)), kFloorColor);
        ramp->transform()->SetLocalEulerAngles(dt::Vec3(glm::degrees(slope), 0.0f, 0.0f));
    }

    // The door slides up out of the way; it stands open until a car is serviced.
    dt::GameObject* doorObject = Block(garage, "Garage door", dt::Vec3(0.0f, kHeight * 0.5f, halfD),
                                       dt::Vec3(kWidth, kHeight, 0.12f), kDoorColor);
    auto* door = doorObject->AddComponent<InteractiveTransform>();
    door->moveOnInteract = true;
    // Raised, the door's centre is at 5.22 and its lower edge at 3.42, just under the 3.6 ceiling.
    door->targetLocalPosition = dt::Vec3(0.0f, kHeight * 1.45f, halfD);
    door->time = 1.0f;

    dt::GameObject* place = dt::GameObject::Create("Car place", garage);
    place->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.3f, -0.5f));

    // The trigger: the car's whole body inside, past the door.
    dt::GameObject* inside = dt::GameObject::Create("Service entrance", garage);
    inside->transform()->SetLocalPosition(dt::Vec3(0.0f, 1.0f, -0.5f));
    auto* trigger = inside->AddComponent<dt::BoxCollider>();
    // Spans z from -3.5 to 2.5, so it ends 2 m inside the door at 4.5, and reaches from the floor
    // to 2 m up.
    trigger->SetSize(dt::Vec3(kWidth - 1.0f, 2.0f, kDepth - 3.0f));
    trigger->SetTrigger(true);

    // The service camera, kept inactive outside the service.
    dt::GameObject* cameraObject = dt::GameObject::Create("Service camera", garage);
    auto* camera = cameraObject->AddComponent<dt::Camera>();
    camera->depth = 10.0f;
    camera->farClipPlane = 200.0f;
    auto* orbit = cameraObject->AddComponent<MouseOrbitImproved>();
    orbit->target = place->transform();
    orbit->distance = 6.0f;
    orbit->speed = 20.0f;
    orbit->yStart = 15.0f;

    auto* service = object->AddComponent<CarService>();
    service->door = door;
    service->carPlace = place->transform();
    service->tunedCarOf = TunedCarFromController();
    inside->AddComponent<CarServiceEntrance>()->service = service;

    dt::GameObject* menuRoot = service_menu::CreateMenuRoot("Car service menu", kMenuOrder);
    auto* menu = menuRoot->AddComponent<CarServiceUI>();
    menu->service = service;
    if (overlay) {
        menu->baseUI = overlay->gameObject()->GetOrAddComponent<GUIGroup>();
        menu->baseUI->fade = false;
    }
    // Service and menu must share one PlayerMoney, so an existing one is reused before another is
    // created.
    PlayerMoney* money = dt::GameObject::FindFirst<PlayerMoney>(true);
    if (!money) money = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
    service->money = money;
    const service_menu::Categories categories =
        service_menu::Build(object, menu, menuRoot->transform(), true, money);
    service->repairCategory = categories.repair;
    service->SetUi(menu);
    const dt::Vec3 forward = garage->forward(), right = garage->right();
    // Uses world positions and axes, so the garage must already be placed and turned.
    service_menu::SetPoses(categories, place->transform()->position(), forward, right);

    if (!dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>(true))
        dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();
    object->SetActive(true);
    return service;
}

}  // namespace drivetown
