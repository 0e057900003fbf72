#include "scenes/CityServices.h"

#include "platform/engine/GameObject.h"
#include "services/AnalyticsManager.h"

namespace drivetown {

void BuildPlatformServices() {
    if (dt::GameObject::FindFirst<AnalyticsManager>(true)) return;
    dt::GameObject* services = dt::GameObject::Create("Platform services");
    dt::GameObject::MakePersistent(services);
    services->AddComponent<AnalyticsManager>();
}

}  // namespace drivetown
