#include "platform/render/GlDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Log.h"

namespace dt {

namespace {

// Shared by the lit shader (reflections) and the sky.
const char* kSkyFunction = R"(
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform float uSkyThickness;
vec3 SkyColor(vec3 d) {
    float y = clamp(d.y, -1.0, 1.0);
    if (y >= 0.0) return mix(uSkyHorizon, uSkyTop, pow(y, 0.5 * max(uSkyThickness, 0.05)));
    return mix(uSkyHorizon, uSkyGround, pow(-y, 0.3));
}
)";

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uMainTexST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uMainTexST.xy + uMainTexST.zw;
    gl_Position = uViewProj * world;
}
)";

const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uGloss;
uniform int uLit;
uniform sampler2D uMainTex;
uniform vec3 uCameraPos;
uniform vec3 uAmbient;
uniform vec4 uFog;
uniform int uSunOn;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightSpot[8];
uniform float uReflection;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 base = uColor * texture(uMainTex, vUv);
    vec3 color = base.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        vec3 v = normalize(uCameraPos - vWorld);
        float shininess = mix(8.0, 256.0, clamp(uGloss, 0.0, 1.0));
        float specular = clamp(uGloss, 0.0, 1.0) * 0.6;
        vec3 diffuse = uAmbient;
        vec3 spec = vec3(0.0);
        if (uSunOn == 1) {
            vec3 l = -uSunDir;
            float ndl = max(dot(n, l), 0.0);
            diffuse += uSunColor * ndl;
            if (ndl > 0.0) spec += uSunColor * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * specular;
        }
        for (int i = 0; i < uLightCount; ++i) {
            vec3 toLight = uLightPos[i].xyz - vWorld;
            float d = length(toLight);
            vec3 l = toLight / max(d, 1e-4);
            float x = clamp(d / uLightPos[i].w, 0.0, 1.0);
            float fade = (1.0 - x * x) * (1.0 - x * x);
            if (uLightColor[i].w > 0.5) {
                float c = dot(-l, uLightSpot[i].xyz);
                fade *= smoothstep(uLightSpot[i].w, mix(uLightSpot[i].w, 1.0, 0.25), c);
            }
            float ndl = max(dot(n, l), 0.0);
            diffuse += uLightColor[i].rgb * ndl * fade;
            if (ndl > 0.0)
                spec += uLightColor[i].rgb * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * specular * fade;
        }
        vec3 reflection = SkyColor(reflect(-v, n)) * uReflection * clamp(uGloss, 0.0, 1.0) * 0.2;
        color = base.rgb * diffuse + spec + reflection + uEmission;
    }
    float distance = length(uCameraPos - vWorld);
    float keep = exp(-(uFog.w * distance) * (uFog.w * distance));
    oColor = vec4(mix(uFog.rgb, color, keep), base.a);
}
)";

const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uTint;
uniform int uSunOn;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - uCameraPos);
    vec3 color = SkyColor(d) * uTint;
    if (uSunOn == 1) color += uSunColor * pow(max(dot(d, -uSunDir), 0.0), 1500.0);
    oColor = vec4(color, 1.0);
}
)";

const char* kFlareVertex = R"(
layout(location = 0) in vec4 aCenter;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSize;
uniform float uInvAspect;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = aCenter + vec4(aCorner * aSize * vec2(uInvAspect, 1.0) * aCenter.w, 0.0, 0.0);
}
)";

const char* kFlareFragment = R"(
in vec2 vCorner;
in vec4 vColor;
layout(location = 0) out vec4 oColor;
void main() {
    float a = clamp(1.0 - length(vCorner), 0.0, 1.0);
    float glow = a * a * a + 0.6 * pow(a, 16.0);
    oColor = vec4(vColor.rgb * vColor.a * glow, 1.0);
}
)";

unsigned Compile(GLenum kind, const std::string& source, std::string* error) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        if (error) *error = std::string("shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

unsigned Link(const std::string& header, const std::string& vertex, const std::string& fragment,
              std::string* error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, error);
    if (!vs) return 0;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        if (error) *error = std::string("shaders do not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

struct PropertyIds {
    int color = Material::PropertyToId("_Color");
    int maskColor = Material::PropertyToId("_MaskColor");
    int redColor = Material::PropertyToId("_RedColor");
    int mainTex = Material::PropertyToId("_MainTex");
    int emission = Material::PropertyToId("_EmissionColor");
    int gloss = Material::PropertyToId("_Glossiness");
    int tint = Material::PropertyToId("_Tint");
    int thickness = Material::PropertyToId("_AtmosphereThickness");
    int top = Material::PropertyToId("_TopColor");
    int horizon = Material::PropertyToId("_HorizonColor");
    int ground = Material::PropertyToId("_GroundColor");
};

const PropertyIds& Ids() {
    static const PropertyIds ids;
    return ids;
}

// A property as drawn: the block's value when it has one, else the material's.
const MaterialProperty* Lookup(const Material& m, const PropertySet* block, int id, PropertyKind kind) {
    if (block && block->Has(id, kind)) return block->Find(id);
    if (m.properties().Has(id, kind)) return m.properties().Find(id);
    return nullptr;
}

Vec4 ColorOf(const Material& m, const PropertySet* block, int id, const Vec4& fallback) {
    const MaterialProperty* p = Lookup(m, block, id, PropertyKind::Color);
    return p ? p->value : fallback;
}

struct SkyLook {
    Vec3 top, horizon, ground, tint;
    float thickness;
};

SkyLook SkyOf(const RenderSettings& s) {
    SkyLook look{Vec3(s.skyTopColor), Vec3(s.skyHorizonColor), Vec3(s.skyGroundColor), Vec3(1.0f), 1.0f};
    if (const Material* m = s.skyMaterial.get()) {
        const PropertyIds& ids = Ids();
        look.top = Vec3(ColorOf(*m, nullptr, ids.top, Vec4(look.top, 1.0f)));
        look.horizon = Vec3(ColorOf(*m, nullptr, ids.horizon, Vec4(look.horizon, 1.0f)));
        look.ground = Vec3(ColorOf(*m, nullptr, ids.ground, Vec4(look.ground, 1.0f)));
        look.tint = Vec3(ColorOf(*m, nullptr, ids.tint, Vec4(1.0f)));
        if (const MaterialProperty* p = Lookup(*m, nullptr, ids.thickness, PropertyKind::Float))
            look.thickness = p->value.x;
    }
    return look;
}

void SetSky(int top, int horizon, int ground, int thickness, const SkyLook& look) {
    glUniform3fv(top, 1, &look.top.x);
    glUniform3fv(horizon, 1, &look.horizon.x);
    glUniform3fv(ground, 1, &look.ground.x);
    glUniform1f(thickness, look.thickness);
}

}  // namespace

int GlDevice::Program::At(const char* name) {
    auto found = uniforms.find(name);
    if (found != uniforms.end()) return found->second;
    const int location = glGetUniformLocation(id, name);
    uniforms.emplace(name, location);
    return location;
}

std::unique_ptr<GlDevice> GlDevice::Create(const char* glslVersion, std::string* error) {
    std::unique_ptr<GlDevice> device(new GlDevice());
    if (!device->Build(glslVersion, error)) return nullptr;
    return device;
}

bool GlDevice::Build(const char* glslVersion, std::string* error) {
    const std::string header = std::string(glslVersion) + "\nprecision highp float;\nprecision highp int;\n";
    lit_.id = Link(header, kLitVertex, std::string(kSkyFunction) + kLitFragment, error);
    sky_.id = Link(header, kSkyVertex, std::string(kSkyFunction) + kSkyFragment, error);
    flare_.id = Link(header, kFlareVertex, kFlareFragment, error);
    if (!lit_.id || !sky_.id || !flare_.id) return false;

    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &flareVao_);
    glGenBuffers(1, &flareVbo_);
    glBindVertexArray(flareVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flareVbo_);
    const GLsizei stride = 11 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
    glBindVertexArray(0);

    glUseProgram(lit_.id);
    glUniform1i(lit_.At("uMainTex"), 0);
    glUseProgram(0);
    return true;
}

GlDevice::~GlDevice() {
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &flareVao_);
    glDeleteBuffers(1, &flareVbo_);
    for (const Program* p : {&lit_, &sky_, &flare_})
        if (p->id) glDeleteProgram(p->id);
}

void GlDevice::Sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

GlDevice::GpuMesh& GlDevice::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    // A dead mesh's address may be reused by a new one: compare owners too.
    const bool sameMesh = gpu.source.lock() == mesh;
    if (gpu.vao && sameMesh && gpu.version == mesh->version()) return gpu;
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
    }
    gpu.source = mesh;
    gpu.version = mesh->version();
    std::vector<float> vertices;
    vertices.reserve(static_cast<std::size_t>(mesh->vertexCount()) * 8);
    for (int i = 0; i < mesh->vertexCount(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Vec3& p = mesh->positions()[k];
        const Vec3& n = mesh->normals()[k];
        const Vec2& uv = mesh->uvs()[k];
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->indices().size() * sizeof(std::uint32_t)),
                 mesh->indices().data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    return gpu;
}

unsigned GlDevice::TextureFor(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->image().empty()) return whiteTexture_;
    GpuTexture& gpu = textures_[texture.get()];
    const bool same = gpu.source.lock() == texture;
    if (gpu.id && same && gpu.version == texture->version()) return gpu.id;
    if (!gpu.id) glGenTextures(1, &gpu.id);
    gpu.source = texture;
    gpu.version = texture->version();
    const Picture& image = texture->image();
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return gpu.id;
}

void GlDevice::SetFrameUniforms(Program& p, const FramePlan& plan, const CameraPass& pass,
                                const RenderSettings& s) {
    const Mat4 viewProj = pass.projection * pass.view;
    glUniformMatrix4fv(p.At("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(p.At("uCameraPos"), 1, &pass.position.x);
    const Vec3 ambient = Vec3(s.ambientColor) * std::max(s.ambientIntensity, 0.0f);
    glUniform3fv(p.At("uAmbient"), 1, &ambient.x);
    const Vec4 fog(Vec3(s.fogColor), std::isfinite(s.fogDensity) ? std::max(s.fogDensity, 0.0f) : 0.0f);
    glUniform4fv(p.At("uFog"), 1, &fog.x);
    glUniform1i(p.At("uSunOn"), plan.hasSun ? 1 : 0);
    glUniform3fv(p.At("uSunDir"), 1, &plan.sun.direction.x);
    glUniform3fv(p.At("uSunColor"), 1, &plan.sun.color.x);
    glUniform1f(p.At("uReflection"), std::clamp(s.reflectionIntensity, 0.0f, 1.0f));
    SetSky(p.At("uSkyTop"), p.At("uSkyHorizon"), p.At("uSkyGround"), p.At("uSkyThickness"), SkyOf(s));
}

void GlDevice::DrawOne(const DrawItem& item, const FramePlan& plan, RenderStats& stats) {
    const Material& m = *item.material;
    const PropertyIds& ids = Ids();
    Program& p = lit_;

    // Shaders of other families keep their colour in another property.
    Vec4 color(1.0f);
    if (const auto* c = Lookup(m, item.block, ids.color, PropertyKind::Color))
        color = c->value;
    else if (const auto* mask = Lookup(m, item.block, ids.maskColor, PropertyKind::Color))
        color = mask->value;
    else if (const auto* red = Lookup(m, item.block, ids.redColor, PropertyKind::Color))
        color = red->value;
    glUniform4fv(p.At("uColor"), 1, &color.x);
    const Vec3 emission = Vec3(ColorOf(m, item.block, ids.emission, Vec4(0.0f)));
    glUniform3fv(p.At("uEmission"), 1, &emission.x);
    const MaterialProperty* gloss = Lookup(m, item.block, ids.gloss, PropertyKind::Float);
    glUniform1f(p.At("uGloss"), gloss ? gloss->value.x : 0.0f);
    glUniform1i(p.At("uLit"), m.shader() == "Unlit" ? 0 : 1);

    const MaterialProperty* tex = Lookup(m, item.block, ids.mainTex, PropertyKind::Texture);
    const Vec4 st = tex ? Vec4(tex->scale, tex->offset) : Vec4(1.0f, 1.0f, 0.0f, 0.0f);
    glUniform4fv(p.At("uMainTexST"), 1, &st.x);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(tex ? tex->texture : nullptr));

    Vec4 positions[Light::kMaxLightsPerObject], colors[Light::kMaxLightsPerObject],
        spots[Light::kMaxLightsPerObject];
    for (int i = 0; i < item.lightCount; ++i) {
        const LightData& l = plan.lights[static_cast<std::size_t>(item.lights[static_cast<std::size_t>(i)])];
        positions[i] = Vec4(l.position, l.range);
        colors[i] = Vec4(l.color, l.type == LightType::Spot ? 1.0f : 0.0f);
        spots[i] = Vec4(l.direction, l.cosOuter);
    }
    glUniform1i(p.At("uLightCount"), item.lightCount);
    if (item.lightCount > 0) {
        glUniform4fv(p.At("uLightPos[0]"), item.lightCount, &positions[0].x);
        glUniform4fv(p.At("uLightColor[0]"), item.lightCount, &colors[0].x);
        glUniform4fv(p.At("uLightSpot[0]"), item.lightCount, &spots[0].x);
    }

    glUniformMatrix4fv(p.At("uModel"), 1, GL_FALSE, &item.model[0][0]);
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(p.At("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
    // A mirrored object (negative scale) winds the other way.
    glFrontFace(glm::determinant(glm::mat3(item.model)) < 0.0f ? GL_CCW : GL_CW);

    const GpuMesh& gpu = MeshFor(item.mesh);
    const SubMesh& sub = item.mesh->subMeshes()[static_cast<std::size_t>(item.subMesh)];
    glBindVertexArray(gpu.vao);
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(sub.firstIndex) * sizeof(std::uint32_t)));
    ++stats.drawCalls;
    stats.triangles += sub.indexCount / 3;
    if (item.merged) ++stats.mergedDraws;
}

void GlDevice::DrawSky(const FramePlan& plan, const CameraPass& pass, const RenderSettings& s,
                       RenderStats& stats) {
    Program& p = sky_;
    glUseProgram(p.id);
    // Directions only: the sky does not move with the camera.
    const Mat4 viewProj = pass.projection * pass.view;
    const Mat4 inverse = glm::inverse(viewProj);
    glUniformMatrix4fv(p.At("uInvViewProj"), 1, GL_FALSE, &inverse[0][0]);
    glUniform3fv(p.At("uCameraPos"), 1, &pass.position.x);
    const SkyLook look = SkyOf(s);
    SetSky(p.At("uSkyTop"), p.At("uSkyHorizon"), p.At("uSkyGround"), p.At("uSkyThickness"), look);
    glUniform3fv(p.At("uTint"), 1, &look.tint.x);
    glUniform1i(p.At("uSunOn"), plan.hasSun ? 1 : 0);
    glUniform3fv(p.At("uSunDir"), 1, &plan.sun.direction.x);
    glUniform3fv(p.At("uSunColor"), 1, &plan.sun.color.x);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    ++stats.drawCalls;
    stats.triangles += 1;
}

void GlDevice::DrawFlares(const FramePlan& plan, const CameraPass& pass, RenderStats& stats) {
    const Mat4 viewProj = pass.projection * pass.view;
    std::vector<float> vertices;
    const Vec2 corners[6] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    int count = 0;
    for (const FlareItem& f : pass.flares) {
        Vec4 centre = viewProj * Vec4(f.position, f.directional ? 0.0f : 1.0f);
        if (centre.w <= 1e-4f) continue;  // behind the camera
        // A sun's flare sits just in front of the far plane.
        if (f.directional) centre.z = centre.w * 0.99999f;
        const float size = 0.06f * std::clamp(f.brightness, 0.0f, 4.0f);
        const float strength = std::clamp(f.brightness, 0.0f, 1.0f) * f.color.a;
        for (const Vec2& c : corners)
            vertices.insert(vertices.end(), {centre.x, centre.y, centre.z, centre.w, c.x, c.y, f.color.r,
                                             f.color.g, f.color.b, strength, size});
        ++count;
    }
    if (count == 0) return;
    Program& p = flare_;
    glUseProgram(p.id);
    glUniform1f(p.At("uInvAspect"), static_cast<float>(plan.height) / static_cast<float>(plan.width));
    glBindVertexArray(flareVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flareVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, count * 6);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    ++stats.drawCalls;
    stats.triangles += count * 2;
}

RenderStats GlDevice::Draw(const FramePlan& plan, const RenderSettings& settings) {
    RenderStats stats;
    stats.visibleRenderers = plan.stats.visibleRenderers;
    stats.cameras = static_cast<int>(plan.passes.size());
    glViewport(0, 0, plan.width, plan.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (plan.passes.empty() || plan.passes.front().clear == CameraClear::DepthOnly) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraPass& pass : plan.passes) {
        if (pass.clear == CameraClear::SolidColor) {
            glClearColor(pass.background.r, pass.background.g, pass.background.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        if (pass.clear == CameraClear::Sky) DrawSky(plan, pass, settings, stats);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glUseProgram(lit_.id);
        SetFrameUniforms(lit_, plan, pass, settings);
        for (const DrawItem& item : pass.opaque) DrawOne(item, plan, stats);
        if (!pass.transparent.empty()) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            for (const DrawItem& item : pass.transparent) DrawOne(item, plan, stats);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glFrontFace(GL_CW);
        if (!pass.flares.empty()) DrawFlares(plan, pass, stats);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    return stats;
}

Picture GlDevice::ReadPixels(int width, int height) {
    Picture image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL rows start at the bottom; images start at the top.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> swap(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = image.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = image.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

}  // namespace dt
