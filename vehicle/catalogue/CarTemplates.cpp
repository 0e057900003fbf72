#include "vehicle/catalogue/CarTemplates.h"

#include <map>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

namespace drivetown {

namespace {

// std::less<> lets a string_view find a key without making a string.
std::map<std::string, dt::Template, std::less<>>& Registry() {
    static std::map<std::string, dt::Template, std::less<>> templates;
    return templates;
}

}  // namespace

void CarTemplates::Register(dt::Template objectTemplate) {
    if (objectTemplate.name.empty() || !objectTemplate.build) {
        dt::Log::Warning("CarTemplates: a template without a name or a builder was not registered");
        return;
    }
    std::string name = objectTemplate.name;
    Registry().insert_or_assign(std::move(name), std::move(objectTemplate));
}

const dt::Template* CarTemplates::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : &found->second;
}

void CarTemplates::ResetForTests() {
    Registry().clear();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool carTemplatesResetRegistered = dt::TestResets::Add(&CarTemplates::ResetForTests);

}  // namespace drivetown
