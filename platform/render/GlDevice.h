#pragma once
// Internal to platform/render: the OpenGL side of drawing a FramePlan —
// shader programs, the GPU copies of meshes and textures, and the draw loop.
// Shaders are written once for GLSL 3.30 core and GLSL ES 3.00 (only the
// version line differs).
//
// Limits: needs the context current for every call, the destructor included.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/FramePlanner.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"

namespace dt {

class GlDevice {
public:
    // nullptr with a reason in `error` when a shader does not build.
    static std::unique_ptr<GlDevice> Create(const char* glslVersion, std::string* error);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // Binds where the frame is drawn: when `samples` is 2 or more, a
    // multisampled target of `samples` (clamped to what the driver offers),
    // or with `edgePass` a plain target smoothed on its way to the window;
    // else the window.
    void BeginFrame(int width, int height, int samples, bool edgePass);
    // Resolves or smooths the frame into the window's framebuffer.
    void EndFrame();
    // True on a renderer that shades on the CPU (every sample costs a pixel).
    bool software() const { return software_; }
    // Draws every pass of `plan` into the bound framebuffer; returns what it drew.
    RenderStats Draw(const FramePlan& plan, const RenderSettings& settings);
    // Reads the bound framebuffer (rows from the top).
    static Picture ReadPixels(int width, int height);
    // Frees the GPU copies of meshes and textures no longer in use.
    void Sweep();

private:
    struct Program {
        unsigned id = 0;
        std::unordered_map<std::string, int> uniforms;
        int At(const char* name);
    };
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        std::uint64_t version = 0;
        unsigned vao = 0, vbo = 0, ibo = 0;
    };
    struct GpuTexture {
        std::weak_ptr<const Texture> source;
        std::uint64_t version = 0;
        unsigned id = 0;
    };
    GlDevice() = default;
    bool Build(const char* glslVersion, std::string* error);
    GpuMesh& MeshFor(const std::shared_ptr<const Mesh>& mesh);
    unsigned TextureFor(const std::shared_ptr<Texture>& texture);
    void SetSky(Program& p, const FramePlan& plan, const RenderSettings& s);
    bool EnsureShadowMap(int size);
    void FreeShadowMap();
    // Draws the sun's shadow map for `pass`; false when there are no shadows.
    bool DrawShadowMap(const FramePlan& plan, const CameraPass& pass, const RenderSettings& s,
                       RenderStats& stats);
    void FreeTarget();
    bool EnsureEdgeTarget(int width, int height);
    void FreeEdgeTarget();
    void SetFrameUniforms(Program& p, const FramePlan& plan, const CameraPass& pass, const RenderSettings& s);
    void DrawOne(const DrawItem& item, const FramePlan& plan, RenderStats& stats);
    void DrawSky(const FramePlan& plan, const CameraPass& pass, const RenderSettings& s, RenderStats& stats);
    void DrawFlares(const FramePlan& plan, const CameraPass& pass, RenderStats& stats);

    // The lit shader in variants with and without the point-light loop and
    // the sky's reflection (bits 1 and 2 of the index): the software renderer
    // runs a loop's every iteration and an untaken branch's body under a
    // mask, so a surface pays only for what it uses only when those are
    // compiled out.
    static constexpr int kLitVariants = 4;
    Program lit_[kLitVariants], sky_, flare_, depth_, edge_;
    Program* boundLit_ = nullptr;
    unsigned shadowFbo_ = 0, shadowTexture_ = 0;
    int shadowSize_ = 0;
    bool shadowFailed_ = false;
    bool shadowOn_ = false;
    Mat4 shadowMatrix_{1.0f};
    Vec4 shadowSet_{0.0f};
    unsigned targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0, targetSamples_ = 0;
    bool targetFailed_ = false;
    bool drawingToTarget_ = false;
    unsigned edgeFbo_ = 0, edgeColor_ = 0, edgeDepth_ = 0;
    int edgeWidth_ = 0, edgeHeight_ = 0;
    bool edgeFailed_ = false;
    bool drawingToEdgeTarget_ = false;
    bool software_ = false;
    unsigned whiteTexture_ = 0;
    unsigned emptyVao_ = 0;
    unsigned flareVao_ = 0, flareVbo_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
};

}  // namespace dt
