/*
 * Takes a copy's own active flag as the sign that it is in use, so a caller must activate a reused
 * copy before asking again, or it gets the same one.
 */
#include "core/behaviours/TemplatePool.h"

#include <utility>

namespace drivetown {

TemplatePool::TemplatePool(dt::Template objectTemplate) : objectTemplate(std::move(objectTemplate)) {}

std::vector<TemplatePool> TemplatePool::CreatePoolArray(const std::vector<dt::Template>& templates) {
    std::vector<TemplatePool> pools;
    pools.reserve(templates.size());
    for (const dt::Template& t : templates) pools.emplace_back(t);
    return pools;
}

dt::GameObject* TemplatePool::GetObject() {
    // Must run first: the loop below dereferences the references without a null check, which holds
    // only once the dead ones are gone.
    std::erase_if(instantiatedObjects, [](const dt::Ref<dt::GameObject>& copy) {
        const dt::GameObject* object = copy.get();
        return !object || object->isDestroying();
    });
    for (const auto& copy : instantiatedObjects)
        if (!copy->activeSelf()) return copy.get();
    dt::GameObject* created = dt::GameObject::Instantiate(objectTemplate);
    if (created) instantiatedObjects.emplace_back(created);
    return created;
}

}  // namespace drivetown
