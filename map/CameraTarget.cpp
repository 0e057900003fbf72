/*
 * Shows markers on the screen for objects in the world, each with a title and a distance, and
 * holds them inside the screen's edges. An enabled CameraTarget asks the first CameraTargetManager
 * found for a marker and gives it back when disabled. The manager builds markers from its template
 * and keeps track of them. A marker's CameraTargetController then follows its target in
 * OnLateFrame, which also refreshes the distance text.
 */
#include "map/CameraTarget.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/render/Screen.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

// ---- CameraTargetController

std::string CameraTargetController::Title() const {
    const dt::Text* text = titleText.get();
    return text ? text->text() : std::string();
}

void CameraTargetController::SetTitle(std::string_view title) {
    dt::Text* text = titleText.get();
    if (!text) return;
    text->SetText(std::string(title));
    // The size of the title's rectangle becomes the margin that OnLateFrame keeps from the screen
    // edges, so it has to be read again whenever the title changes.
    if (auto* rect = text->gameObject()->GetComponent<dt::RectTransform>())
        screenOffset = rect->rect().size();
}

std::string CameraTargetController::DistanceText(float metres) {
    if (metres < KILOMETRES_FROM) return dt::FormatText("{0}m", static_cast<std::int32_t>(metres));
    // From the kilometre limit on, the distance is rounded to tenths: 1234 metres give 12.34, then
    // 12, shown as 1.2km. The cap and rounding must match those in UpdateDistance, which decides
    // from them whether the text has changed.
    const float tenths = std::nearbyint(std::min(metres, 1e8f) / 100.0f);
    return dt::FormatText("{0:0.0}km", tenths / 10.0f);
}

void CameraTargetController::OnEnable() {
    correctScreenPos = dt::Vec3(0.0f);
    screenSize = dt::Vec2(static_cast<float>(dt::Screen::width()), static_cast<float>(dt::Screen::height()));
}

void CameraTargetController::OnLateFrame() {
    dt::Camera* camera = cam.get();
    // A camera that was destroyed or switched off is replaced by the first one available, and the
    // find is kept for later frames.
    if (!camera || !camera->isActiveAndEnabled()) {
        camera = dt::Camera::First();
        cam = camera;
    }
    dt::Transform* followed = target.get();
    if (!followed || !camera) return;
    const dt::Vec3 toTarget = followed->position() - camera->position();
    distance = glm::length(toTarget);
    // On a 1920 by 1080 screen, a target behind the camera that projects to (200, 100) is moved to
    // (1720, 980) by the flip below.
    dt::Vec3 s = camera->WorldToScreenPoint(followed->position());
    // Behind the camera the projection lands flipped through the screen's
    // centre; flipping it back through the centre (not through the corner,
    // which puts a target behind and to the right on the left) points the
    // marker the right way.
    if (glm::dot(camera->forward(), toTarget) < 0.0f)
        s = dt::Vec3(screenSize.x - s.x, screenSize.y - s.y, -s.z);
    // Holds the position before clamping, so it may lie outside the screen.
    targetScreenPos = s;
    // std::clamp needs low <= high: a title wider than half the screen sits in the middle.
    const auto clampAxis = [](float v, float margin, float size) {
        // With a size of 1000, a margin of 100 allows 100 to 900, while a margin of 600 is cut to
        // 500 and leaves only the middle.
        const float low = std::min(margin, size * 0.5f);
        return std::clamp(v, low, size - low);
    };
    correctScreenPos = dt::Vec3(clampAxis(s.x, screenOffset.x, screenSize.x),
                                clampAxis(s.y, screenOffset.y, screenSize.y), s.z);
    if (auto* rect = gameObject()->GetComponent<dt::RectTransform>())
        rect->SetScreenPosition(dt::Vec2(correctScreenPos.x, correctScreenPos.y));
    UpdateDistance();
}

void CameraTargetController::UpdateDistance() {
    dt::Text* text = distanceText.get();
    if (!text || !DisplayDistance) return;
    std::int32_t shown;
    if (distance < KILOMETRES_FROM) {
        shown = static_cast<std::int32_t>(distance);
    } else {
        // The complement makes kilometre values negative, so they cannot equal a metre value: 12
        // metres give 12, but 12 tenths of a kilometre give -13. The cap keeps the number at one
        // million at most, since converting a float beyond the int32 range is undefined.
        shown = ~static_cast<std::int32_t>(std::nearbyint(std::min(distance, 1e8f) / 100.0f));
    }
    // Comparing the rounded number avoids building and setting the same text again in each frame.
    if (shown == displayedDistance) return;
    displayedDistance = shown;
    text->SetText(DistanceText(distance));
}

// ---- CameraTargetManager

CameraTargetController* CameraTargetManager::ProjectTransform(dt::Transform* target) {
    if (!targetTemplate.build) {
        dt::Log::Warning("CameraTargetManager [" + gameObject()->name() + "]: no marker template");
        return nullptr;
    }
    dt::GameObject* object = dt::GameObject::Instantiate(targetTemplate, transform());
    auto* marker = object ? object->GetComponent<CameraTargetController>() : nullptr;
    if (!marker) {
        dt::Log::Warning("CameraTargetManager [" + gameObject()->name() + "]: the marker template " +
                         dt::Log::Quote(targetTemplate.name) + " has no CameraTargetController");
        dt::GameObject::Destroy(object);
        return nullptr;
    }
    marker->target = target;
    // Markers destroyed elsewhere leave references that give null; dropping them here keeps the
    // list from growing with dead entries.
    std::erase_if(activeTargets, [](const dt::Ref<CameraTargetController>& m) { return !m.get(); });
    activeTargets.emplace_back(marker);
    return marker;
}

bool CameraTargetManager::StopProjection(CameraTargetController* marker) {
    if (!marker) return false;
    // Only a marker in this manager's list is destroyed, so a second call for the same marker, or
    // one from another manager, returns false.
    const auto it =
        std::find_if(activeTargets.begin(), activeTargets.end(),
                     [marker](const dt::Ref<CameraTargetController>& m) { return m.get() == marker; });
    if (it == activeTargets.end()) return false;
    activeTargets.erase(it);
    dt::GameObject::Destroy(marker->gameObject());
    return true;
}

// ---- CameraTarget

CameraTarget* CameraTarget::AddTarget(dt::GameObject* object, std::string_view title, bool showDistance,
                                      bool localized) {
    if (!object) return nullptr;
    auto* target = object->AddComponent<CameraTarget>();
    // The controller is set by OnEnable, so it is null when no marker could be made; the component
    // is returned all the same.
    if (CameraTargetController* marker = target->controller.get()) {
        marker->DisplayDistance = showDistance;
        marker->SetTitle(target->Localize(title, localized));
    }
    return target;
}

std::string CameraTarget::Localize(std::string_view text, bool localize) const {
    // Without a text manager or a value for the id, the given text itself is shown.
    if (localize)
        if (const Lexicor::TextLocalizationManager* texts = localization.get())
            if (std::optional<std::string> value = texts->GetValue(text)) return *value;
    return std::string(text);
}

void CameraTarget::OnEnable() {
    // Looked up first because Localize reads it when the title is set below.
    localization = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>();
    manager = dt::GameObject::FindFirst<CameraTargetManager>();
    CameraTargetManager* markers = manager.get();
    if (!markers) return;
    controller = markers->ProjectTransform(transform());
    CameraTargetController* marker = controller.get();
    if (!marker) return;
    marker->transform()->SetLocalScale(dt::Vec3(scale, scale, 0.0f));
    marker->SetTitle(Localize(title, localized));
    marker->DisplayDistance = displayDistance;
}

void CameraTarget::OnDisable() {
    CameraTargetManager* markers = manager.get();
    // The manager may already be gone, in which case the marker reference is just dropped.
    if (markers && controller.get()) markers->StopProjection(controller.get());
    controller = nullptr;
}

}  // namespace drivetown
