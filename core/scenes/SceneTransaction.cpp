#include "core/scenes/SceneTransaction.h"
#include "platform/engine/TestResets.h"

namespace drivetown {

SceneTransaction& SceneTransaction::Instance() {
    static SceneTransaction instance;
    return instance;
}

SceneTransaction& SceneTransaction::Remove(std::string_view key) {
    data_.erase(std::string(key));
    return *this;
}

SceneTransaction& SceneTransaction::Clear() {
    data_.clear();
    return *this;
}

void SceneTransaction::ResetForTests() {
    Instance().Clear();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool sceneTransactionResetRegistered =
    dt::TestResets::Add(&SceneTransaction::ResetForTests);

}  // namespace drivetown
