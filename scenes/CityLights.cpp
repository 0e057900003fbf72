/*
 * Finds the street lamps by searching the scene's lights, hangs a switched-off flare under each,
 * and lets the sun's state event drive one controller placed on the layout holder's object. The
 * cameras then get per-layer draw distances, whether or not a holder and a sun were found. It
 * works on what already stands in the scene, so lamps, sun and cameras have to be made first. A
 * second call would add a second set of flares and components.
 */
#include "scenes/CityLights.h"

#include <vector>

#include "city/daynight/StreetLights.h"
#include "city/daynight/Sun.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/CityLayers.h"
#include "scenes/CityLayoutHolder.h"

namespace drivetown {

namespace {

// A lamp's flare reaches a few blocks.
constexpr float kFlareBrightness = 2.0f;
constexpr float kFlareDistance = 150.0f;

}  // namespace

void BuildCityLights() {
    const CityLayoutHolder* holder = dt::GameObject::FindFirst<CityLayoutHolder>();
    Sun* sun = dt::GameObject::FindFirst<Sun>();
    if (holder && sun) {
        // The lamp heads are the point lights drawn in the lamp's glowing material.
        std::vector<dt::Transform*> heads;
        // The heads are collected before the first flare is made, so the search never runs over a
        // scene that is being changed.
        for (dt::Light* light : dt::GameObject::FindAll<dt::Light>(true)) {
            const auto* renderer = light->gameObject()->GetComponent<dt::MeshRenderer>();
            const auto material = renderer ? renderer->sharedMaterial() : nullptr;
            if (light->type == dt::LightType::Point && material && material->name() == "Lamp")
                heads.push_back(light->transform());
        }
        for (dt::Transform* head : heads) {
            // Inactive until the controller switches it: it is made when first lit.
            dt::GameObject* flareObject = dt::GameObject::Create("Lamp flare", head);
            flareObject->SetActive(false);
            // One unit below the light's own origin, in the head's local space.
            flareObject->transform()->SetLocalPosition(dt::Vec3(0.0f, -1.0f, 0.0f));
            flareObject->AddComponent<dt::LensFlare>()->color = dt::Vec4(1.0f, 0.85f, 0.6f, 1.0f);
            auto* flare = flareObject->AddComponent<StreetLightFlare>();
            flare->brightness = kFlareBrightness;
            flare->maxDistance = kFlareDistance;
        }
        auto* lamps = holder->gameObject()->AddComponent<StreetLightsController>();
        const dt::Ref<StreetLightsController> ref(lamps);
        // The listener holds a Ref and tests it on each event, so a change of the sun's state
        // after the controller is gone does nothing.
        sun->onLightsStateChanged.AddListener([ref](bool on) {
            if (StreetLightsController* controller = ref.get()) controller->SetLightsEnabled(on);
        });
    }

    for (dt::Camera* camera : dt::GameObject::FindAll<dt::Camera>(true)) {
        auto* cull = camera->gameObject()->AddComponent<LayerCullDistances>();
        using city_layers::Mask;
        // Smaller things get shorter distances, from 90 for pedestrians to 350 for boats. Player
        // cars and traffic share one entry, so they vanish at the same 250.
        cull->layerDistances = {{"Pedestrians", Mask(city_layers::kPedestrians), 90},
                                {"Shop windows", Mask(city_layers::kBreakables), 120},
                                {"Cars", Mask(city_layers::kCar) | Mask(city_layers::kTraffic), 250},
                                {"Boats", Mask(city_layers::kBoats), 350}};
    }
}

}  // namespace drivetown
