#include "core/scenes/SceneTransaction.h"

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

}  // namespace drivetown
