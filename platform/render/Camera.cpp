/*
 * Turns a camera's settings and its object's pose into matrices and converts points between the
 * world and the screen. Results are worked out on demand from the public fields, and the lens
 * settings are read through the Safe functions so that bad values do not reach the matrices.
 * Enabled cameras sit in RenderWorld's list from OnEnable to OnDisable, and AllInDrawOrder sorts a
 * copy of it. The screen size is one shared pair of numbers, set by Screen::SetSize.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"

namespace dt {

namespace {
int screenWidth = 1280;
int screenHeight = 720;
}  // namespace

int Screen::width() {
    return screenWidth;
}

int Screen::height() {
    return screenHeight;
}

void Screen::SetSize(int width, int height) {
    // At least 1 each way, so aspect() does not divide by zero: a 0 by 0 window counts as 1 by 1.
    screenWidth = std::max(width, 1);
    screenHeight = std::max(height, 1);
}

Camera* Camera::First() {
    Camera* found = nullptr;
    GameObject::VisitAll(
        false,
        [](Component* c, void* context) {
            auto* camera = dynamic_cast<Camera*>(c);
            if (!camera || !camera->isActiveAndEnabled()) return false;
            *static_cast<Camera**>(context) = camera;
            return true;
        },
        &found);
    return found;
}

std::vector<Camera*> Camera::AllInDrawOrder() {
    std::vector<Camera*> cameras = RenderWorld::Get().cameras;
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

int Camera::pixelWidth() const {
    return Screen::width();
}

int Camera::pixelHeight() const {
    return Screen::height();
}

float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Vec3 Camera::position() const {
    return transform()->position();
}

Vec3 Camera::forward() const {
    return transform()->forward();
}

float Camera::SafeFov() const {
    return std::isfinite(fieldOfView) && fieldOfView > 0.0f && fieldOfView < 180.0f ? fieldOfView : 60.0f;
}

float Camera::SafeSize() const {
    return std::isfinite(orthographicSize) && orthographicSize > 0.0f ? orthographicSize : 5.0f;
}

// Tests both planes together, as SafeFar does, so they are replaced as a pair: near 5 with far 2
// gives 0.3 and 1000, not a mix.
float Camera::SafeNear() const {
    const bool ok = std::isfinite(nearClipPlane) && std::isfinite(farClipPlane) && nearClipPlane > 0.0f &&
                    farClipPlane > nearClipPlane;
    return ok ? nearClipPlane : 0.3f;
}

float Camera::SafeFar() const {
    const bool ok = std::isfinite(nearClipPlane) && std::isfinite(farClipPlane) && nearClipPlane > 0.0f &&
                    farClipPlane > nearClipPlane;
    return ok ? farClipPlane : 1000.0f;
}

Mat4 Camera::ViewMatrix() const {
    // Only position and rotation go into the pose, so the object's scale does not stretch the
    // view.
    const Mat4 pose = glm::translate(Mat4(1.0f), position()) * glm::mat4_cast(transform()->rotation());
    return glm::inverse(pose);
}

Mat4 Camera::ProjectionMatrix(float ratio) const {
    if (!std::isfinite(ratio) || ratio <= 0.0f) ratio = 1.0f;
    if (projection == Projection::Orthographic) {
        const float s = SafeSize();
        return glm::orthoLH_NO(-s * ratio, s * ratio, -s, s, SafeNear(), SafeFar());
    }
    return glm::perspectiveLH_NO(glm::radians(SafeFov()), ratio, SafeNear(), SafeFar());
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
    const Vec4 clip = ProjectionMatrix() * view;
    Vec2 ndc(clip.x, clip.y);
    if (projection == Projection::Perspective) {
        // A point in the camera's own plane has no screen position; keep the
        // division finite.
        float w = clip.w;
        if (std::abs(w) < 1e-6f) w = std::copysign(1e-6f, w);
        ndc /= w;
    }
    // view.z is returned instead of the clip depth, because ScreenToWorldPoint needs the distance
    // in world units. At width 1280, ndc.x of -1, 0 and 1 gives 0, 640 and 1280.
    return Vec3((ndc.x + 1.0f) * 0.5f * static_cast<float>(pixelWidth()),
                (ndc.y + 1.0f) * 0.5f * static_cast<float>(pixelHeight()), view.z);
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    const Vec2 ndc(screen.x / static_cast<float>(pixelWidth()) * 2.0f - 1.0f,
                   screen.y / static_cast<float>(pixelHeight()) * 2.0f - 1.0f);
    Vec3 local;
    if (projection == Projection::Orthographic) {
        const float s = SafeSize();
        local = Vec3(ndc.x * s * aspect(), ndc.y * s, screen.z);
    } else {
        // t is half the visible height at distance 1: a 60 degree view gives 0.577, so at z = 10
        // the top edge lies 5.77 above the centre.
        const float t = std::tan(glm::radians(SafeFov()) * 0.5f);
        local = Vec3(ndc.x * t * aspect() * screen.z, ndc.y * t * screen.z, screen.z);
    }
    return position() + transform()->rotation() * local;
}

float Camera::CullDistance(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return 0.0f;
    const float d = layerCullDistances[static_cast<std::size_t>(layer)];
    // A layer distance can only shorten the view: 2000 with the far plane at 1000 gives 1000.
    return std::isfinite(d) && d > 0.0f ? std::min(d, SafeFar()) : SafeFar();
}

void Camera::OnEnable() {
    RenderWorld::Add(RenderWorld::Get().cameras, this);
}

void Camera::OnDisable() {
    RenderWorld::Remove(RenderWorld::Get().cameras, this);
}

}  // namespace dt
