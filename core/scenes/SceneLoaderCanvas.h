#pragma once
// SceneLoaderCanvas: the preloader scene's progress display. While enabled it
// shows the loading progress as a whole percentage ("90%") and as a bar (the
// fill of progressBar, a filled image, follows the progress) and passes the
// loading state on to onSceneLoadingStateChanged, which the scene wires to
// whatever shows or hides the loading panel.
//
// The text is touched only when the whole percentage changes, the bar only
// when its fill does.
#include <climits>
#include <cstdint>

#include "core/scenes/SceneLoader.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace drivetown {

class SceneLoaderCanvas : public dt::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

    dt::Ref<dt::Text> progressText;
    dt::Ref<dt::Image> progressBar;
    dt::Notification<bool> onSceneLoadingStateChanged;
    // The percentage on display; the smallest value until the first progress.
    std::int32_t shownProgress = INT32_MIN;

private:
    void OnProgressChanged(float progress);

    QX::SceneLoader::ListenerId progressListener_ = 0;
    QX::SceneLoader::ListenerId stateListener_ = 0;
};

}  // namespace drivetown
