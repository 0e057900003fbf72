/*
 * Two independent widgets: one moves a scroll view a step per frame, the other swaps a picture on
 * each enabling. AutoScrollRect reads the position back from the view every frame, so a move made
 * by something else is carried on from there.
 */
#include "ui/ScrollAndImageWidgets.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

namespace drivetown {

void AutoScrollRect::OnCreate() {
    if (!scroll) scroll = gameObject()->GetComponent<dt::ScrollRect>();
}

void AutoScrollRect::OnFrame() {
    dt::ScrollRect* view = scroll.get();
    if (!view) return;
    const bool horizontal = mode == ScrollMode::HORIZONTAL;
    const dt::Vec2 position = view->normalizedPosition();
    bias = horizontal ? position.x : position.y;
    // Strict tests: a position of exactly 0 or 1 keeps its direction until it passes the end.
    if (bias < 0.0f) forward = true;
    if (bias > 1.0f) forward = false;
    bias += dt::Time::deltaTime() * (forward ? speed : -speed);
    if (horizontal)
        view->SetHorizontalNormalizedPosition(bias);
    else
        view->SetVerticalNormalizedPosition(bias);
}

void RandomImage::OnEnable() {
    if (!image) image = gameObject()->GetComponent<dt::Image>();
    const int count = static_cast<int>(images.size());
    if (count == 0) return;
    int index = 0;
    if (count >= 2 && currentIndex >= 0 && currentIndex < count) {
        // Uniform over the other pictures.
        index = dt::Random::Shared().Int(0, count - 1);
        // Skips over the current picture: with 4 pictures and 1 showing, draws of 0, 1, 2 become
        // 0, 2, 3.
        if (index >= currentIndex) ++index;
    } else if (count >= 2) {
        index = dt::Random::Shared().Int(0, count);
    }
    currentIndex = index;
    if (dt::Image* img = image.get()) img->sprite = images[static_cast<std::size_t>(index)];
}

}  // namespace drivetown
