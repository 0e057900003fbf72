#pragma once
// TemplatePool: reuses copies of one object template. A copy goes back to the
// pool by being deactivated; GetObject hands out the first inactive copy or
// makes a new one.
//
// Limits: a plain object, not a component; main thread only. The copies are
// held weakly: one destroyed elsewhere (or being destroyed) is skipped and
// dropped from the list. Clear forgets the copies without destroying them. New
// copies go to the root of the active scene, at the template's own pose.
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class TemplatePool {
public:
    explicit TemplatePool(dt::Template objectTemplate);
    // One pool per template, in the same order.
    static std::vector<TemplatePool> CreatePoolArray(const std::vector<dt::Template>& templates);

    // The first copy whose own active flag is off, as it is (still inactive);
    // else a new, active copy. nullptr when the template builds nothing.
    dt::GameObject* GetObject();
    void Clear() { instantiatedObjects.clear(); }

    dt::Template objectTemplate;
    std::vector<dt::Ref<dt::GameObject>> instantiatedObjects;  // copies made so far, oldest first
};

}  // namespace drivetown
