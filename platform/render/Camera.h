#pragma once
// Camera: looks along its object's +Z (up +Y) and draws the layers of its
// culling mask into the whole screen (Screen.h). Enabled cameras draw in order
// of depth (lowest first; equal depths in the order they were enabled).
//
// Screen points are in pixels from the bottom left, with z the distance in
// world units in front of the camera (negative behind it).
//
// Per-layer cull distances: a renderer on layer i is not drawn when the
// nearest point of its bounds is farther than layerCullDistances[i] from the
// camera; 0 means the far plane.
//
// Limits: main thread only; no viewport rectangles or render targets.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace dt {

enum class Projection { Perspective, Orthographic };
// What a camera draws before its objects: the sky, its background colour, or
// nothing (keeps the colour of the cameras before it).
enum class CameraClear { Sky, SolidColor, DepthOnly };

class Camera final : public Component {
public:
    static constexpr int kLayerCount = 32;

    Projection projection = Projection::Perspective;
    float fieldOfView = 60.0f;      // vertical, degrees, perspective only
    float orthographicSize = 5.0f;  // half the visible height, orthographic only
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    CameraClear clearMode = CameraClear::Sky;
    Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    std::uint32_t cullingMask = 0xffffffffu;  // bit i: layer i is drawn
    std::array<float, kLayerCount> layerCullDistances{};

    // The first enabled camera on an active object, in hierarchy order over
    // the loaded scenes; nullptr when there is none.
    static Camera* First();
    // Enabled cameras in drawing order.
    static std::vector<Camera*> AllInDrawOrder();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    Vec3 position() const;
    Vec3 forward() const;

    // World to camera space (camera at the origin looking along +Z).
    Mat4 ViewMatrix() const;
    // Camera space to clip space for the given width / height ratio, with
    // the near and far planes at depths -1 and 1. Bad settings (a field of
    // view outside (0, 180), planes not 0 < near < far, size not > 0) are
    // replaced by the defaults above.
    Mat4 ProjectionMatrix(float aspect) const;
    Mat4 ProjectionMatrix() const { return ProjectionMatrix(aspect()); }

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // The distance beyond which layer `layer` is not drawn (the far plane
    // where no distance is set); 0 for a layer out of range.
    float CullDistance(int layer) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    // The settings with bad values replaced (see ProjectionMatrix).
    float SafeFov() const;
    float SafeSize() const;
    float SafeNear() const;
    float SafeFar() const;
};

}  // namespace dt
