#include "ui/FloatingMessage.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace drivetown {

void FloatingMessage::OnStart() {
    group = gameObject()->GetOrAddComponent<dt::CanvasGroup>();
    rect = gameObject()->GetOrAddComponent<dt::RectTransform>();
    text = gameObject()->GetComponent<dt::Text>();
    rect->SetLocalPosition(dt::Vec3(0.0f));
    originalLocalPos = rect->localPosition();
    offset = 0.0f;
    lifeTime = 0.0f;
    alpha = 1.0f;
}

void FloatingMessage::OnFrame() {
    // Real time, so a message raised during a pause still drifts and goes.
    lifeTime += dt::Time::unscaledDeltaTime();
    // A life of zero (or none) is over at once, never 0 / 0.
    const float f = maxLifeTime > 0.0f ? lifeTime / maxLifeTime : 1.0f;
    const float a = std::min(f * f, 1.0f);
    offset = maxOffset * a;
    alpha = 1.0f - a;
    if (dt::RectTransform* r = rect.get())
        r->SetLocalPosition(originalLocalPos +
                            dt::Vec3(0.0f, direction == Direction::UP ? offset : -offset, 0.0f));
    if (dt::CanvasGroup* g = group.get()) g->alpha = alpha;
    if (!(lifeTime < maxLifeTime)) dt::GameObject::Destroy(gameObject());
}

}  // namespace drivetown
