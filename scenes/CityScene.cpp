#include "scenes/CityScene.h"

#include <cmath>

#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"

void BuildCityScene(dt::Scene&) {
    const CityLayout city = CityGenerator::Generate(CitySettings{});
    CityBuilder::Build(city);

    dt::GameObject* sun = dt::GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(dt::Vec3(45.0f, 35.0f, 0.0f));
    dt::Light* light = sun->AddComponent<dt::Light>();
    light->type = dt::LightType::Directional;
    light->intensity = 1.1f;

    // A few metres behind the spawn point at eye height, looking along the street.
    const float yaw = glm::radians(city.spawn.yawDegrees);
    const dt::Vec3 heading(std::sin(yaw), 0.0f, std::cos(yaw));
    dt::GameObject* camera = dt::GameObject::Create("Camera");
    camera->transform()->SetPosition(city.spawn.position - heading * 6.0f + dt::Vec3(0.0f, 2.2f, 0.0f));
    camera->transform()->LookAt(city.spawn.position + heading * 40.0f + dt::Vec3(0.0f, 1.0f, 0.0f),
                                dt::Vec3(0.0f, 1.0f, 0.0f));
    camera->AddComponent<dt::Camera>();
}
