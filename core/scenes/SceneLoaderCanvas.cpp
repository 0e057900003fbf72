#include "core/scenes/SceneLoaderCanvas.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace drivetown {

void SceneLoaderCanvas::OnEnable() {
    shownProgress = INT32_MIN;
    if (dt::Image* bar = progressBar.get()) bar->SetFillAmount(0.0f);
    progressListener_ = QX::SceneLoader::SubscribeOnSceneLoadingProgressChanged(
        [this](float progress) { OnProgressChanged(progress); });
    stateListener_ = QX::SceneLoader::SubscribeOnSceneLoadingStateChanged(
        [this](bool loading) { onSceneLoadingStateChanged.Invoke(loading); });
}

void SceneLoaderCanvas::OnDisable() {
    QX::SceneLoader::UnsubscribeOnSceneLoadingProgressChanged(progressListener_);
    QX::SceneLoader::UnsubscribeOnSceneLoadingStateChanged(stateListener_);
}

void SceneLoaderCanvas::OnProgressChanged(float progress) {
    if (std::isnan(progress)) return;
    // Multiplied in float, as the load reports it: 0.9f * 100 rounds to exactly 90 in
    // float, while the same product in double is 89.99... and would show "89%".
    const float fill = std::clamp(progress, 0.0f, 1.0f);
    if (dt::Image* bar = progressBar.get(); bar && bar->fillAmount() != fill) bar->SetFillAmount(fill);
    const float percent = fill * 100.0f;
    const auto whole = static_cast<std::int32_t>(percent);
    if (whole == shownProgress) return;
    shownProgress = whole;
    if (dt::Text* text = progressText.get()) text->SetText(std::to_string(whole) + "%");
}

}  // namespace drivetown
