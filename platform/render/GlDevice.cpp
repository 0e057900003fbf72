/*
 * Draws a FramePlan with OpenGL and counts what it drew. BeginFrame picks where the frame goes (a
 * texture to be smoothed, a multisampled buffer or framebuffer 0), Draw fills it camera by camera,
 * and EndFrame brings the result to framebuffer 0. Meshes and textures are uploaded when first
 * drawn and kept by address with a weak owner and a version; Sweep deletes those whose owner has
 * died. Draw renders the sun's shadow map first, because the lit programs read the matrix and
 * settings it leaves in members. boundLit_ remembers the lit program in use, so binding another
 * program means resetting it before the next lit draw. The GL context must be current throughout,
 * also in the destructor.
 */
#include "platform/render/GlDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Frustum.h"
#include "platform/render/RenderSettings.h"

namespace dt {

namespace {

// Shared by the lit shader (reflections, fog) and the sky.
const char* kSkyFunction = R"(
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform float uSkyThickness;
uniform vec3 uSkyTint;
uniform int uSunOn;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
vec3 SkyColor(vec3 d) {
    float y = clamp(d.y, -1.0, 1.0);
    if (y >= 0.0) return mix(uSkyHorizon, uSkyTop, pow(y, 0.5 * max(uSkyThickness, 0.05))) * uSkyTint;
    return mix(uSkyHorizon, uSkyGround, pow(-y, 0.3)) * uSkyTint;
}
// The sun's glow in the sky: wide and warm when the sun is low.
vec3 SunGlow(vec3 d) {
    if (uSunOn == 0) return vec3(0.0);
    vec3 s = -uSunDir;
    float c = max(dot(d, s), 0.0);
    float low = 1.0 - clamp(s.y * 2.0, 0.0, 1.0);
    // Powers by products: cheaper than pow() on the software renderer.
    float c2 = c * c;
    float c6 = c2 * c2 * c2;
    float c12 = c6 * c6;
    float c24 = c12 * c12;
    return uSunColor * (c6 * 0.3 * low + c24 * c24 * 0.2) * step(-0.15, s.y);
}
)";

// The normal leaves here unnormalised, since interpolation would change its length anyway; the
// fragment shader normalises it. uMainTexST holds scale in xy and offset in zw: with (2, 2, 0.5,
// 0) a uv of (0.25, 1) becomes (1, 2).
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

// Compiled after kSkyFunction, which supplies SkyColor, SunGlow and the sun uniforms. A light
// fades as (1 - x²)² with x = distance / range: 1 at the light, 0.5625 at half range, 0 at the
// range. A spot with cosOuter 0.8 reaches full strength at a cosine of 0.85. Fog keeps
// exp(-(density * distance)²) of the colour, so density 0.01 at 100 m keeps about 37 %. Shadow
// strength 0.6 leaves 40 % of the sun in full shadow, and shadows fade out over the last fifth of
// their reach.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uGloss;
uniform int uLit;
uniform sampler2D uMainTex;
uniform sampler2D uEmissionMap;
uniform int uEmissionMapOn;
uniform float uReflectivity;
uniform vec2 uScroll;
uniform float uWaves;
uniform float uTime;
uniform vec3 uCameraPos;
uniform vec3 uAmbient;
uniform vec4 uFog;
uniform float uFogSky;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightSpot[8];
uniform float uReflection;
uniform int uShadowOn;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
// x: a texel in the map's units, y: strength, z: normal offset (m), w: fade end (m)
uniform vec4 uShadowSet;
layout(location = 0) out vec4 oColor;

// The share of the sun that reaches this point: four filtered taps (each
// comparing 2 x 2 texels) soften the edge over about three texels.
float SunVisibility(vec3 n, float distance) {
    if (uShadowOn == 0) return 1.0;
    vec4 p = uShadowMatrix * vec4(vWorld + n * uShadowSet.z, 1.0);
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float t = uShadowSet.x * 0.8;
    float lit = texture(uShadowMap, vec3(p.xy + vec2(-t, -t), p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(t, -t), p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(-t, t), p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(t, t), p.z));
    float fade = smoothstep(uShadowSet.w * 0.8, uShadowSet.w, distance);
    return mix(1.0 - uShadowSet.y * (1.0 - lit * 0.25), 1.0, fade);
}

void main() {
    vec2 uv = vUv + uScroll * uTime;
    vec4 base = uColor * texture(uMainTex, uv);
    vec3 color = base.rgb;
    vec3 toCamera = uCameraPos - vWorld;
    float distance = length(toCamera);
    vec3 v = toCamera / max(distance, 1e-4);
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (uWaves > 0.0) {
            // Small moving ripples: the normal tilts with two crossing waves.
            vec2 w = vWorld.xz;
            n = normalize(n + uWaves * vec3(cos(w.x * 0.9 + uTime * 1.7) + 0.6 * cos(w.x * 0.4 - w.y * 1.3 + uTime),
                                            0.0, sin(w.y * 1.1 + uTime * 1.3)));
        }
        float shininess = mix(8.0, 256.0, clamp(uGloss, 0.0, 1.0));
        float specular = clamp(uGloss, 0.0, 1.0) * 0.6;
        vec3 diffuse = uAmbient;
        vec3 highlight = vec3(0.0);
        if (uSunOn == 1) {
            vec3 l = -uSunDir;
            float ndl = max(dot(n, l), 0.0);
            float sun = ndl > 0.0 ? SunVisibility(n, distance) : 1.0;
            diffuse += uSunColor * ndl * sun;
            if (ndl > 0.0) highlight += uSunColor * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * specular * sun;
        }
#if POINT_LIGHTS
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
                highlight += uLightColor[i].rgb * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * specular * fade;
        }
#endif
        color = base.rgb * diffuse + highlight;
#if REFLECTIONS
        if (uGloss > 0.0 || uReflectivity > 0.0) {
            vec3 r = reflect(-v, n);
            vec3 sky = SkyColor(r) + SunGlow(r);
            // Glass and water: more of the sky the flatter the view (Schlick).
            float facing = 1.0 - max(dot(n, v), 0.0);
            float fresnel = 0.04 + 0.96 * facing * facing * facing * facing * facing;
            float mirror = clamp(uReflectivity, 0.0, 1.0) * mix(0.25, 1.0, fresnel) * uReflection;
            color = mix(color, sky, mirror) + sky * uReflection * clamp(uGloss, 0.0, 1.0) * 0.2;
        }
#endif
        if (uEmissionMapOn == 1)
            color += uEmission * texture(uEmissionMap, uv).rgb;
        else
            color += uEmission;
    }
    if (uFog.w > 0.0) {
        float keep = exp(-(uFog.w * distance) * (uFog.w * distance));
        vec3 fog = mix(uFog.rgb, uSkyHorizon * uSkyTint + SunGlow(-v), clamp(uFogSky, 0.0, 1.0));
        color = mix(fog, color, keep);
    }
    oColor = vec4(color, base.a);
}
)";

// One triangle that covers the whole screen, made from gl_VertexID without a vertex buffer: ids 0,
// 1 and 2 give (-1, -1), (3, -1) and (-1, 3). Its depth is exactly the far plane, so it passes
// against a cleared depth buffer only with GL_LEQUAL. The edge pass uses this shader too.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel's far-plane point is taken back to the world to get its view direction. The sun's
// disk is full inside its angular radius and fades just outside it. The three noise layers have
// weights 0.55, 0.3 and 0.15, which add up to 1, so n stays within 0 to 1 and can be compared with
// the cloud cover: at cover 0.5 clouds begin at n = 0.5 and are full at 0.8.
const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec2 uSunDisk;
uniform vec3 uAmbient;
uniform float uCloudCover;
uniform vec3 uCloudColor;
uniform vec2 uCloudShift;
layout(location = 0) out vec4 oColor;

float Hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0)), f.x),
               f.y);
}

void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - uCameraPos);
    vec3 color = SkyColor(d) + SunGlow(d);
    vec3 s = -uSunDir;
    if (uSunOn == 1 && uSunDisk.x > 0.0) {
        float c = dot(d, s);
        float edge = cos(uSunDisk.x);
        color += uSunColor * uSunDisk.y * smoothstep(edge - (1.0 - edge) * 0.6, edge, c);
    }
    if (uCloudCover > 0.0 && d.y > 0.0) {
        // Clouds on a flat layer overhead, thinning towards the horizon.
        vec2 p = d.xz / (d.y + 0.12) * 1.5 + uCloudShift;
        float n = Noise(p) * 0.55 + Noise(p * 2.3 + 7.1) * 0.3 + Noise(p * 5.1 + 3.7) * 0.15;
        float cover = smoothstep(1.0 - uCloudCover, 1.15 - uCloudCover * 0.7, n) * smoothstep(0.0, 0.2, d.y);
        vec3 light = uAmbient + (uSunOn == 1 ? uSunColor * (0.55 + 0.45 * max(s.y, 0.0)) : vec3(0.0));
        vec3 cloud = uCloudColor * light * (0.75 + 0.25 * n) + SunGlow(d) * 0.5;
        color = mix(color, cloud, cover * 0.9);
    }
    oColor = vec4(color, 1.0);
}
)";

// Reads only the position at location 0, so the shadow map can draw with the same vertex arrays
// that MeshFor builds for the lit programs.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightMvp;
void main() {
    gl_Position = uLightMvp * vec4(aPosition, 1.0);
}
)";

// The colour goes nowhere: the shadow map's framebuffer has no colour buffer, and only the depth
// is kept.
const char* kDepthFragment = R"(
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vec4(1.0);
}
)";

// The centre arrives already in clip space. The corner offset is multiplied by w, which the
// perspective divide takes out again, so a flare keeps its size on screen at any distance. All
// corners share the centre's depth, so the depth test treats the quad as if it lay flat at the
// centre.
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

// A round glow inside the quad: 1.6 at the centre (1 + 0.6), and 0 from a distance of 1 outwards,
// so the quad's corners add nothing. The colour is already multiplied by its strength in alpha,
// because DrawFlares blends by plain addition.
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

// Smooths the finished frame from brightness alone. The contrast needed is an eighth of the
// brightest sample but at least 0.04: with hi = 0.8 it is 0.1, with hi = 0.2 it is 0.04, which
// leaves faint noise in dark areas alone. The blend direction is limited to 8 texels each way, so
// one pixel never draws on colours far off.
const char* kEdgeFragment = R"(
in vec2 vNdc;
uniform sampler2D uFrame;
uniform vec2 uTexel;
layout(location = 0) out vec4 oColor;
float Luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}
void main() {
    // Where the corners' brightness differs enough, blend along the edge
    // (across the brightness gradient's normal); flat areas pass unchanged.
    vec2 uv = vNdc * 0.5 + 0.5;
    vec3 m = texture(uFrame, uv).rgb;
    float nw = Luma(texture(uFrame, uv + vec2(-1.0, -1.0) * uTexel).rgb);
    float ne = Luma(texture(uFrame, uv + vec2(1.0, -1.0) * uTexel).rgb);
    float sw = Luma(texture(uFrame, uv + vec2(-1.0, 1.0) * uTexel).rgb);
    float se = Luma(texture(uFrame, uv + vec2(1.0, 1.0) * uTexel).rgb);
    float lm = Luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.04, hi * 0.125)) {
        oColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 near = 0.5 * (texture(uFrame, uv - dir * (1.0 / 6.0)).rgb + texture(uFrame, uv + dir * (1.0 / 6.0)).rgb);
    vec3 wide = near * 0.5 + 0.25 * (texture(uFrame, uv - dir * 0.5).rgb + texture(uFrame, uv + dir * 0.5).rgb);
    float lw = Luma(wide);
    // The wide blend reached past the edge into other colours: keep the near one.
    oColor = vec4(lw < lo || lw > hi ? near : wide, 1.0);
}
)";

// Returns 0 on failure, after deleting the shader, so the caller has nothing to release. The error
// pointer may be null; the driver's log is cut to fit the 2048-byte buffer.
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

// The header goes in front of both sources because GLSL wants its version line before everything
// else. Returns 0 when either stage or the link fails, with the shaders and the program already
// released.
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
    // Deleting attached shaders only marks them: GL keeps them until the program goes, so the
    // program is then the one thing left to own.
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

// The names become numbers once, so that a draw, which looks up a dozen properties, compares no
// strings.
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
    int emissionMap = Material::PropertyToId("_EmissionMap");
    int reflectivity = Material::PropertyToId("_Reflectivity");
    int scroll = Material::PropertyToId("_ScrollSpeed");
    int waves = Material::PropertyToId("_Waves");
};

const PropertyIds& Ids() {
    // Built on the first call rather than at program start, so it does not depend on the order in
    // which other files' statics are set up.
    static const PropertyIds ids;
    return ids;
}

// A property as drawn: the block's value when it has one, else the material's.
const MaterialProperty* Lookup(const Material& m, const PropertySet* block, int id, PropertyKind kind) {
    // The kind is asked for along with the id: a block that holds the id with another kind does
    // not hide the material's value.
    if (block && block->Has(id, kind)) return block->Find(id);
    if (m.properties().Has(id, kind)) return m.properties().Find(id);
    return nullptr;
}

// Also serves for values that are not colours but are stored as that kind, such as the scroll
// speed, whose x and y DrawOne reads.
Vec4 ColorOf(const Material& m, const PropertySet* block, int id, const Vec4& fallback) {
    const MaterialProperty* p = Lookup(m, block, id, PropertyKind::Color);
    return p ? p->value : fallback;
}

struct SkyLook {
    Vec3 top, horizon, ground, tint;
    float thickness;
};

// Starts from the colours in the settings and lets the sky material replace them one by one, so a
// material that sets only some properties keeps the settings' colours for the rest. Without a
// material the tint is white and the thickness 1.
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

// An infinite or NaN value counts as missing and gives the fallback, so it cannot spread through
// the shader's arithmetic.
float FloatOf(const Material& m, const PropertySet* block, int id, float fallback) {
    const MaterialProperty* p = Lookup(m, block, id, PropertyKind::Float);
    return p && std::isfinite(p->value.x) ? p->value.x : fallback;
}

// Used before std::clamp and std::max, which do not reliably remove a NaN: their comparisons with
// it are false, so it can pass straight through.
float Finite(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// How far behind the view's shadowed part the sun's camera stands, so tall
// objects outside that part still cast into it.
constexpr float kCasterReach = 120.0f;
// A caster smaller than this across for each metre away (about a degree)
// would leave a shadow of a few pixels: not worth its draw call.
constexpr float kSmallestCasterAngle = 0.02f;

}  // namespace

// Asks GL once per name and program, then answers from the map. A name the program does not use is
// stored as -1, which the glUniform calls ignore; that is why callers can set point light uniforms
// on a variant compiled without them.
int GlDevice::Program::At(const char* name) {
    auto found = uniforms.find(name);
    if (found != uniforms.end()) return found->second;
    const int location = glGetUniformLocation(id, name);
    uniforms.emplace(name, location);
    return location;
}

// Returns null when a program does not build. The half-built device is then destroyed on the way
// out, which deletes the programs that did link.
std::unique_ptr<GlDevice> GlDevice::Create(const char* glslVersion, std::string* error) {
    std::unique_ptr<GlDevice> device(new GlDevice());
    if (!device->Build(glslVersion, error)) return nullptr;
    return device;
}

// Links all programs before creating other GL objects, then sets the state that stays the same for
// the device's life: sampler units, the white texture and the vertex arrays without a mesh.
bool GlDevice::Build(const char* glslVersion, std::string* error) {
    const std::string header = std::string(glslVersion) + "\nprecision highp float;\nprecision highp int;\n";
    // The number's bits choose the features: bit 0 point lights, bit 1 reflections, so variant 3
    // has both. DrawOne forms its index the same way; a new feature needs a new bit in both places
    // and a larger kLitVariants.
    for (int v = 0; v < kLitVariants; ++v) {
        const std::string defines = std::string("#define POINT_LIGHTS ") + (v & 1 ? "1" : "0") +
                                    "\n#define REFLECTIONS " + (v & 2 ? "1" : "0") + "\n";
        lit_[v].id = Link(header + defines, kLitVertex, std::string(kSkyFunction) + kLitFragment, error);
        if (!lit_[v].id) return false;
    }
    sky_.id = Link(header, kSkyVertex, std::string(kSkyFunction) + kSkyFragment, error);
    flare_.id = Link(header, kFlareVertex, kFlareFragment, error);
    depth_.id = Link(header, kDepthVertex, kDepthFragment, error);
    edge_.id = Link(header, kSkyVertex, kEdgeFragment, error);
    if (!sky_.id || !flare_.id || !depth_.id || !edge_.id) return false;
    // Uniforms belong to a program and keep their values, so the sampler's unit is set once here.
    // glUniform acts on the program in use, hence the glUseProgram before it.
    glUseProgram(edge_.id);
    glUniform1i(edge_.At("uFrame"), 0);
    glUseProgram(0);
    // Mesa's CPU renderers and other software rasterisers name themselves so.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, which must not reach the string's constructor.
    const std::string name = renderer ? renderer : "";
    software_ = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                name.find("Software") != std::string::npos || name.find("SwiftShader") != std::string::npos;

    // Stands in where a draw has no texture: the shader multiplies by the texel, and white leaves
    // the colour as it is. Its filters matter, because GL's default minifying filter expects
    // mipmaps and a texture without them would read as black.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // An array with nothing in it, for the triangles made from gl_VertexID: a core profile refuses
    // to draw with no vertex array bound.
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &flareVao_);
    glGenBuffers(1, &flareVbo_);
    glBindVertexArray(flareVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flareVbo_);
    // Eleven floats a vertex, in the order DrawFlares writes them: clip-space centre (4), corner
    // (2), colour with strength (4), size (1). The offsets below are therefore 0, 4, 6 and 10
    // floats, and a change on either side needs the other.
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

    // The three samplers need units of their own even when shadows are off: left at the default
    // they would all point to unit 0, and GL rejects a draw where a shadow sampler and a plain one
    // share a unit.
    for (Program& lit : lit_) {
        glUseProgram(lit.id);
        glUniform1i(lit.At("uMainTex"), 0);
        glUniform1i(lit.At("uShadowMap"), 1);
        glUniform1i(lit.At("uEmissionMap"), 2);
    }
    glUseProgram(0);
    return true;
}

// Must run while the context that made these objects is current. The programs are checked for 0
// because Build can stop before all of them exist.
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
    for (const Program& lit : lit_)
        if (lit.id) glDeleteProgram(lit.id);
    for (const Program* p : {&sky_, &flare_, &depth_, &edge_})
        if (p->id) glDeleteProgram(p->id);
    FreeShadowMap();
    FreeTarget();
    FreeEdgeTarget();
}

// The maps hold their sources weakly, so dropping a mesh or texture elsewhere leaves its GL
// objects behind until this runs. A plan's draws own their meshes and materials, so what they
// still point to does not count as expired.
void GlDevice::Sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            // erase gives the next entry; the erased iterator must not be advanced.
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

// Returns the uploaded form of a mesh, uploading it when it is new, has a new version or is
// another mesh at an old address. The existing GL objects are refilled rather than replaced. An
// upload ends with no vertex array bound, so callers bind theirs after this call. The reference
// lasts until Sweep drops the entry.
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
    // Eight floats a vertex: position, normal, uv. The loop reads all three lists at the same
    // index, so the mesh must have a normal and a uv for every position.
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
    // The index buffer's binding is recorded in the vertex array, so it must be bound while
    // gpu.vao is; the array is then all a draw has to bind.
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

// Returns the GL texture for a picture, or the white one when there is no texture or its image is
// empty. An upload binds to whichever unit is active, so the caller selects its unit before
// calling.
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
    // Rows are handed over with no padding between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    // Rebuilt with each upload, since the minifying filter set below reads the smaller levels and
    // they would otherwise show the old picture.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeats beyond 0 to 1, which tiling and scrolling need: uv + scroll * time leaves that range
    // within seconds.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return gpu.id;
}

// Sets what stays the same for all draws of one pass. The program must already be in use, and
// every lit variant needs its own call, because uniforms are not shared between programs.
void GlDevice::SetFrameUniforms(Program& p, const FramePlan& plan, const CameraPass& pass,
                                const RenderSettings& s) {
    const Mat4 viewProj = pass.projection * pass.view;
    glUniformMatrix4fv(p.At("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(p.At("uCameraPos"), 1, &pass.position.x);
    const Vec3 ambient = Vec3(s.ambientColor) * std::max(s.ambientIntensity, 0.0f);
    glUniform3fv(p.At("uAmbient"), 1, &ambient.x);
    // The density travels in the fog colour's fourth component. A negative or non-finite density
    // becomes 0, and the shader then skips fog altogether.
    const Vec4 fog(Vec3(s.fogColor), std::isfinite(s.fogDensity) ? std::max(s.fogDensity, 0.0f) : 0.0f);
    glUniform4fv(p.At("uFog"), 1, &fog.x);
    glUniform1f(p.At("uFogSky"), std::clamp(Finite(s.fogSkyBlend, 0.0f), 0.0f, 1.0f));
    glUniform1f(p.At("uReflection"), std::clamp(s.reflectionIntensity, 0.0f, 1.0f));
    // Scrolling textures and waves repeat well within a float's precision.
    glUniform1f(p.At("uTime"), static_cast<float>(std::fmod(Time::time(), 3600.0)));
    // Lit surfaces need the sky as well: it appears in their reflections and in the fog's colour,
    // and this call also sets the sun.
    SetSky(p, plan, s);
    // With shadows off the matrix and settings may be left from an earlier frame; the shader
    // returns full sun before it reads them.
    glUniform1i(p.At("uShadowOn"), shadowOn_ ? 1 : 0);
    if (shadowOn_) {
        glUniformMatrix4fv(p.At("uShadowMatrix"), 1, GL_FALSE, &shadowMatrix_[0][0]);
        glUniform4fv(p.At("uShadowSet"), 1, &shadowSet_.x);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        // Back to unit 0, so that a later bind or upload that selects no unit does not replace the
        // shadow map on unit 1.
        glActiveTexture(GL_TEXTURE0);
    }
}

// Shared by the lit programs and the sky program so that reflections and fog match the sky behind
// them. Acts on the program in use, like SetFrameUniforms.
void GlDevice::SetSky(Program& p, const FramePlan& plan, const RenderSettings& s) {
    const SkyLook look = SkyOf(s);
    glUniform3fv(p.At("uSkyTop"), 1, &look.top.x);
    glUniform3fv(p.At("uSkyHorizon"), 1, &look.horizon.x);
    glUniform3fv(p.At("uSkyGround"), 1, &look.ground.x);
    glUniform1f(p.At("uSkyThickness"), look.thickness);
    glUniform3fv(p.At("uSkyTint"), 1, &look.tint.x);
    glUniform1i(p.At("uSunOn"), plan.hasSun ? 1 : 0);
    glUniform3fv(p.At("uSunDir"), 1, &plan.sun.direction.x);
    glUniform3fv(p.At("uSunColor"), 1, &plan.sun.color.x);
}

// Draws one item with the smallest lit variant that can show it. Relies on SetFrameUniforms having
// run for this pass on all variants, and on Draw for blending and depth state, which differ
// between opaque and transparent items.
void GlDevice::DrawOne(const DrawItem& item, const FramePlan& plan, RenderStats& stats) {
    const Material& m = *item.material;
    const PropertyIds& ids = Ids();
    const MaterialProperty* gloss = Lookup(m, item.block, ids.gloss, PropertyKind::Float);
    const float glossiness = gloss ? gloss->value.x : 0.0f;
    const float reflectivity = FloatOf(m, item.block, ids.reflectivity, 0.0f);
    const bool reflects = glossiness > 0.0f || reflectivity > 0.0f;
    // Same bits as in Build: an item with two lights and a glossiness of 0.5 takes variant 3, one
    // with neither lights nor reflections takes variant 0 and pays for neither.
    Program& p = lit_[(item.lightCount > 0 ? 1 : 0) | (reflects ? 2 : 0)];
    // Opaque items come grouped by material, so neighbours often share a program and the switch
    // can be skipped. This holds only while boundLit_ matches what GL really has in use.
    if (boundLit_ != &p) {
        glUseProgram(p.id);
        boundLit_ = &p;
    }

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
    glUniform1f(p.At("uGloss"), glossiness);
    // An unlit item skips the shader's whole lighting block, emission and reflections included;
    // fog still applies to it.
    glUniform1i(p.At("uLit"), m.shader() == "Unlit" ? 0 : 1);
    glUniform1f(p.At("uReflectivity"), reflectivity);
    glUniform1f(p.At("uWaves"), std::max(FloatOf(m, item.block, ids.waves, 0.0f), 0.0f));
    const Vec4 scroll = ColorOf(m, item.block, ids.scroll, Vec4(0.0f));
    glUniform2f(p.At("uScroll"), Finite(scroll.x, 0.0f), Finite(scroll.y, 0.0f));
    const MaterialProperty* emissionMap = Lookup(m, item.block, ids.emissionMap, PropertyKind::Texture);
    const bool hasEmissionMap = emissionMap && emissionMap->texture && !emissionMap->texture->image().empty();
    // The map multiplies the emission colour, so a material with a map but no emission colour,
    // which falls back to black, does not glow.
    glUniform1i(p.At("uEmissionMapOn"), hasEmissionMap ? 1 : 0);
    if (hasEmissionMap) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, TextureFor(emissionMap->texture));
    }

    const MaterialProperty* tex = Lookup(m, item.block, ids.mainTex, PropertyKind::Texture);
    // Scale and offset belong to the main texture's property, so a texture from the block brings
    // its own. Without one the uv passes unchanged.
    const Vec4 st = tex ? Vec4(tex->scale, tex->offset) : Vec4(1.0f, 1.0f, 0.0f, 0.0f);
    glUniform4fv(p.At("uMainTexST"), 1, &st.x);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(tex ? tex->texture : nullptr));

    // Filled on the stack and sent in one call per array. The shader declares 8 entries, so
    // kMaxLightsPerObject must not grow past 8 without changing kLitFragment.
    Vec4 positions[Light::kMaxLightsPerObject], colors[Light::kMaxLightsPerObject],
        spots[Light::kMaxLightsPerObject];
    for (int i = 0; i < item.lightCount; ++i) {
        // The item holds indexes into the plan's list, not the lights themselves, so it can only
        // be drawn with the plan it came from.
        const LightData& l = plan.lights[static_cast<std::size_t>(item.lights[static_cast<std::size_t>(i)])];
        // The fourth components carry the scalars: range beside the position, 1 for a spot beside
        // the colour, the cone edge's cosine beside the direction.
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
    // Normals need the inverse transpose to stay perpendicular under uneven scale: with the scale
    // (2, 1, 1) a normal along (1, 1, 0) becomes (0.5, 1, 0), where the model matrix alone would
    // give (2, 1, 0).
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(p.At("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
    // A mirrored object (negative scale) winds the other way.
    glFrontFace(glm::determinant(glm::mat3(item.model)) < 0.0f ? GL_CCW : GL_CW);

    // Fetched before the vertex array is bound, because an upload unbinds it.
    const GpuMesh& gpu = MeshFor(item.mesh);
    const SubMesh& sub = item.mesh->subMeshes()[static_cast<std::size_t>(item.subMesh)];
    glBindVertexArray(gpu.vao);
    // With an index buffer bound the last argument is an offset in bytes: a submesh starting at
    // index 300 begins at byte 1200.
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(sub.firstIndex) * sizeof(std::uint32_t)));
    ++stats.drawCalls;
    stats.triangles += sub.indexCount / 3;
    if (item.merged) ++stats.mergedDraws;
}

// Fills the pixels that the opaque draws left at the far plane. Must come after them and before
// the transparent ones, which blend with what is already there.
void GlDevice::DrawSky(const FramePlan& plan, const CameraPass& pass, const RenderSettings& s,
                       RenderStats& stats) {
    Program& p = sky_;
    glUseProgram(p.id);
    // Directions only: the sky does not move with the camera.
    const Mat4 viewProj = pass.projection * pass.view;
    // Takes a point on the screen back into the world; the shader subtracts the camera's position
    // from it to get a direction.
    const Mat4 inverse = glm::inverse(viewProj);
    glUniformMatrix4fv(p.At("uInvViewProj"), 1, GL_FALSE, &inverse[0][0]);
    glUniform3fv(p.At("uCameraPos"), 1, &pass.position.x);
    SetSky(p, plan, s);
    // The setting is in degrees. A size of 0, also the result of a non-finite one, turns the disk
    // off in the shader.
    const float diskRadius = glm::radians(std::clamp(Finite(s.sunDiskSize, 0.0f), 0.0f, 20.0f));
    glUniform2f(p.At("uSunDisk"), diskRadius, std::clamp(Finite(s.sunDiskBrightness, 0.0f), 0.0f, 100.0f));
    const Vec3 ambient = Vec3(s.ambientColor) * std::max(Finite(s.ambientIntensity, 0.0f), 0.0f);
    glUniform3fv(p.At("uAmbient"), 1, &ambient.x);
    glUniform1f(p.At("uCloudCover"), std::clamp(Finite(s.cloudCover, 0.0f), 0.0f, 1.0f));
    glUniform3fv(p.At("uCloudColor"), 1, &s.cloudColor.x);
    // Drift from the start of the run, wrapped so it keeps its precision.
    const double t = Time::time();
    const Vec2 shift(static_cast<float>(std::fmod(t * Finite(s.cloudDrift.x, 0.0f), 1000.0)),
                     static_cast<float>(std::fmod(t * Finite(s.cloudDrift.y, 0.0f), 1000.0)));
    glUniform2f(p.At("uCloudShift"), shift.x, shift.y);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The sky is tested against depth but does not write it. Culling is off, so the triangle's
    // winding does not matter; both are set back below for the draws that follow.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    // The sky program is now in use, so the next DrawOne must bind its own again, even if it wants
    // the variant used last.
    boundLit_ = nullptr;
    ++stats.drawCalls;
    stats.triangles += 1;
}

// Gathers the pass's flares into one buffer and draws them with a single call. Runs last in a
// pass: it leaves its own program in use without clearing boundLit_, which Draw does at the start
// of the next pass.
void GlDevice::DrawFlares(const FramePlan& plan, const CameraPass& pass, RenderStats& stats) {
    const Mat4 viewProj = pass.projection * pass.view;
    std::vector<float> vertices;
    const Vec2 corners[6] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    int count = 0;
    for (const FlareItem& f : pass.flares) {
        // With w = 0 the view's translation drops out, so a directional flare stays at the same
        // place in the sky wherever the camera goes.
        Vec4 centre = viewProj * Vec4(f.position, f.directional ? 0.0f : 1.0f);
        if (centre.w <= 1e-4f) continue;  // behind the camera
        // A sun's flare sits just in front of the far plane.
        if (f.directional) centre.z = centre.w * 0.99999f;
        // Brightness acts in two ways: the size grows up to brightness 4 (0.24 of half the
        // screen's height), the strength only up to 1. A brightness of 2 gives size 0.12 at full
        // strength.
        const float size = 0.06f * std::clamp(f.brightness, 0.0f, 4.0f);
        const float strength = std::clamp(f.brightness, 0.0f, 1.0f) * f.color.a;
        for (const Vec2& c : corners)
            vertices.insert(vertices.end(), {centre.x, centre.y, centre.z, centre.w, c.x, c.y, f.color.r,
                                             f.color.g, f.color.b, strength, size});
        ++count;
    }
    // With all flares behind the camera there is no draw call, and none is counted.
    if (count == 0) return;
    Program& p = flare_;
    glUseProgram(p.id);
    // Narrows the quads so the glow is round: at 1920 x 1080 the width is multiplied by 0.5625.
    glUniform1f(p.At("uInvAspect"), static_cast<float>(plan.height) / static_cast<float>(plan.width));
    glBindVertexArray(flareVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flareVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Plain addition: a flare can only brighten, and the order of overlapping flares does not
    // matter.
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

// Sets the names and the size to 0 so that a second call does nothing and EnsureShadowMap sees
// that it has to build anew.
void GlDevice::FreeShadowMap() {
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    shadowFbo_ = shadowTexture_ = 0;
    shadowSize_ = 0;
}

// Keeps the map from frame to frame and rebuilds it when the size setting changes. A rebuild,
// failed or not, ends with framebuffer 0 bound; DrawShadowMap puts the frame's own target back.
bool GlDevice::EnsureShadowMap(int size) {
    if (shadowFbo_ && shadowSize_ == size) return true;
    FreeShadowMap();
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Linear filtering with comparison: each look-up blends four compared texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has depth only, so GL is told to expect no colour buffer for drawing or
    // reading.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        if (!shadowFailed_) Log::Warning("Renderer: the shadow map cannot be drawn into; no shadows");
        // Remembered for the device's life: DrawShadowMap then stops before trying again, and the
        // warning appears once instead of every frame.
        shadowFailed_ = true;
        FreeShadowMap();
        return false;
    }
    shadowSize_ = size;
    return true;
}

// Renders the sun's depth map for one camera and fills shadowMatrix_ and shadowSet_ for the lit
// programs. True means all of these are ready; false means the frame is drawn without shadows.
// Either way the caller's framebuffer is bound again on return, and the viewport is restored where
// it was changed.
bool GlDevice::DrawShadowMap(const FramePlan& plan, const CameraPass& pass, const RenderSettings& s,
                             RenderStats& stats) {
    const int size = QualitySettings::shadowMapSize();
    const float reach = Finite(s.shadowDistance, 0.0f);
    const float strength = std::clamp(Finite(s.shadowStrength, 0.0f), 0.0f, 1.0f);
    const Vec3 sun = plan.sun.direction;
    // Made before the shadow map may be (which binds framebuffers).
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    // The last test is written as a negation so that a NaN direction also ends here: every
    // comparison with NaN is false.
    if (!s.shadows || !plan.hasSun || size <= 0 || reach <= 0.0f || strength <= 0.0f || shadowFailed_ ||
        !(glm::length(sun) > 0.5f))
        return false;
    const bool ready = EnsureShadowMap(size);
    // Put back before the result is looked at, so a failed build does not leave the frame drawing
    // into framebuffer 0.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    if (!ready) return false;

    // The part of the view up to `reach` from the camera, as a sphere: its
    // size does not change as the camera turns, so shadows do not swim.
    const Mat4 inverse = glm::inverse(pass.projection * pass.view);
    Vec3 nearCorner[4], farCorner[4];
    Vec3 farCentre(0.0f);
    for (int i = 0; i < 4; ++i) {
        const float x = i & 1 ? 1.0f : -1.0f, y = i & 2 ? 1.0f : -1.0f;
        // The corners of the clip cube at depth -1 and 1, taken back to the world; the division by
        // w undoes the perspective.
        const Vec4 n = inverse * Vec4(x, y, -1.0f, 1.0f), f = inverse * Vec4(x, y, 1.0f, 1.0f);
        nearCorner[i] = Vec3(n) / n.w;
        farCorner[i] = Vec3(f) / f.w;
        farCentre += farCorner[i] * 0.25f;
    }
    const Vec3 forward = glm::normalize(farCentre - pass.position);
    Vec3 points[8];
    Vec3 centre(0.0f);
    for (int i = 0; i < 4; ++i) {
        const float nearDepth = glm::dot(nearCorner[i] - pass.position, forward);
        const float farDepth = glm::dot(farCorner[i] - pass.position, forward);
        // Moves each far corner along its edge of the view to the depth `reach`. With near 0.3,
        // far 1000 and reach 80, t is 79.7 / 999.7, about 0.08. A view that ends before `reach`
        // gives 1 and keeps its own far corners.
        const float t = farDepth > nearDepth
                            ? std::clamp((reach - nearDepth) / (farDepth - nearDepth), 0.0f, 1.0f)
                            : 1.0f;
        points[i] = nearCorner[i];
        points[i + 4] = nearCorner[i] + (farCorner[i] - nearCorner[i]) * t;
    }
    for (const Vec3& p : points) centre += p * 0.125f;
    float radius = 0.0f;
    for (const Vec3& p : points) radius = std::max(radius, glm::length(p - centre));
    // Rounded up to a whole number, so tiny differences in the arithmetic from frame to frame do
    // not change the size of a texel and set the shadows shimmering.
    radius = std::ceil(radius);
    if (!(radius > 0.0f) || !std::isfinite(radius)) return false;

    const Vec3 l = glm::normalize(sun);
    // lookAt needs an up vector that is not parallel to the view; with the sun almost straight
    // overhead the y axis would be, so x takes its place.
    const Vec3 up = std::abs(l.y) > 0.99f ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 1.0f, 0.0f);
    const Mat4 view = glm::lookAt(centre - l * (radius + kCasterReach), centre, up);
    // The far plane just reaches the sphere's other side: with a radius of 40 the eye stands 160
    // behind the centre and the depth range ends at 200.
    Mat4 projection = glm::ortho(-radius, radius, -radius, radius, 0.1f, 2.0f * radius + kCasterReach);
    // Whole texels only: the map slides by texels as the camera moves, so
    // shadow edges stay still instead of crawling.
    const Vec4 origin = projection * view * Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const float half = static_cast<float>(size) * 0.5f;
    // Clip space runs from -1 to 1 over the map, so multiplying by half its size counts texels.
    // With size 2048, an origin at 300.3 texels is moved by -0.3 / 1024 to land on 300. The
    // projection is orthographic, so w is 1 and the shift can go straight into its translation.
    projection[3][0] += (std::round(origin.x * half) - origin.x * half) / half;
    projection[3][1] += (std::round(origin.y * half) - origin.y * half) / half;
    const Mat4 lightViewProj = projection * view;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    // Clearing depth obeys the depth mask and the scissor test, both of which Draw sets before it
    // calls this.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both faces cast: open meshes (planes, signs) too; the offset keeps lit
    // faces from shadowing themselves.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depth_.id);
    const int mvp = depth_.At("uLightMvp");
    const Frustum light(lightViewProj);
    // Goes through opaque items only; glass and other transparent things cast no shadow.
    for (const DrawItem& item : pass.opaque) {
        if (item.material->shader() == "Unlit") continue;  // glows and markers cast nothing
        // Items without valid bounds cannot be judged, so they skip both tests and are drawn.
        if (item.bounds.valid && !light.Intersects(item.bounds)) continue;
        // At 50 m the limit is 1 m: an item whose extents, doubled, have a length below that is
        // left out.
        if (item.bounds.valid &&
            2.0f * glm::length(item.bounds.extents()) < item.distance * kSmallestCasterAngle)
            continue;
        const Mat4 m = lightViewProj * item.model;
        glUniformMatrix4fv(mvp, 1, GL_FALSE, &m[0][0]);
        const GpuMesh& gpu = MeshFor(item.mesh);
        const SubMesh& sub = item.mesh->subMeshes()[static_cast<std::size_t>(item.subMesh)];
        glBindVertexArray(gpu.vao);
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(sub.firstIndex) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        ++stats.shadowDraws;
        stats.triangles += sub.indexCount / 3;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, plan.width, plan.height);

    // Takes clip coordinates from -1..1 to 0..1, the range of both texture coordinates and stored
    // depth. glm takes the numbers column by column, so the last four are the shift by a half.
    const Mat4 bias(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f,
                    1.0f);
    shadowMatrix_ = bias * lightViewProj;
    const float texel = 1.0f / static_cast<float>(size);
    // In the order the shader expects. The third value is 1.5 texels in metres: a radius of 50 and
    // a size of 2048 give texels of about 0.049 m and an offset of about 0.073 m, by which a
    // surface is moved along its normal before the look-up, so that it does not shade itself.
    shadowSet_ = Vec4(texel, strength, 2.0f * radius * texel * 1.5f, reach);
    return true;
}

void GlDevice::FreeTarget() {
    if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
    if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
    if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
    targetFbo_ = targetColor_ = targetDepth_ = 0;
    targetWidth_ = targetHeight_ = targetSamples_ = 0;
}

void GlDevice::FreeEdgeTarget() {
    if (edgeFbo_) glDeleteFramebuffers(1, &edgeFbo_);
    if (edgeColor_) glDeleteTextures(1, &edgeColor_);
    if (edgeDepth_) glDeleteRenderbuffers(1, &edgeDepth_);
    edgeFbo_ = edgeColor_ = edgeDepth_ = 0;
    edgeWidth_ = edgeHeight_ = 0;
}

// Builds the texture the scene is drawn into when the edge pass will smooth it, with a depth
// buffer since the whole scene is drawn there. It does not always leave its framebuffer bound:
// when the size still fits it returns at once, so BeginFrame binds it in both cases.
bool GlDevice::EnsureEdgeTarget(int width, int height) {
    if (edgeFbo_ && edgeWidth_ == width && edgeHeight_ == height) return true;
    FreeEdgeTarget();
    glGenTextures(1, &edgeColor_);
    glBindTexture(GL_TEXTURE_2D, edgeColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The pass reads between pixels: linear filtering does half its blending.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &edgeDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, edgeDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &edgeFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, edgeFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, edgeColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, edgeDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("Renderer: a frame to smooth cannot be drawn into; drawing without smoothing");
        // Not tried again on this device: BeginFrame falls through to the multisampled way from
        // now on.
        edgeFailed_ = true;
        FreeEdgeTarget();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    edgeWidth_ = width;
    edgeHeight_ = height;
    return true;
}

// Chooses the frame's target and leaves it bound for Draw: the edge texture if edgePass is set,
// else a multisampled buffer, else framebuffer 0. Fewer than 2 samples means no smoothing of
// either kind. The target of the way not taken is freed, so the two never hold memory together.
void GlDevice::BeginFrame(int width, int height, int samples, bool edgePass) {
    drawingToTarget_ = false;
    drawingToEdgeTarget_ = false;
    if (edgePass && samples >= 2 && !edgeFailed_ && width > 0 && height > 0) {
        FreeTarget();
        if (EnsureEdgeTarget(width, height)) {
            glBindFramebuffer(GL_FRAMEBUFFER, edgeFbo_);
            drawingToEdgeTarget_ = true;
            return;
        }
    }
    FreeEdgeTarget();
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // Limited before the comparison below, so asking for 8 on a driver that offers 4 keeps the
    // buffer made with 4 instead of rebuilding it every frame.
    samples = std::min(samples, static_cast<int>(most));
    if (samples < 2 || targetFailed_ || width <= 0 || height <= 0) {
        FreeTarget();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (!targetFbo_ || targetWidth_ != width || targetHeight_ != height || targetSamples_ != samples) {
        FreeTarget();
        glGenRenderbuffers(1, &targetColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, targetColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &targetDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &targetFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning(
                "Renderer: a multisampled frame cannot be drawn into; drawing without multisampling");
            // From now on each frame goes straight to framebuffer 0 unless the edge pass takes it.
            targetFailed_ = true;
            FreeTarget();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        targetWidth_ = width;
        targetHeight_ = height;
        targetSamples_ = samples;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    drawingToTarget_ = true;
}

// Brings the frame to framebuffer 0, by the edge shader or by resolving the samples. Does nothing
// if BeginFrame chose framebuffer 0 directly, or if it is called twice, since the flags are
// cleared first.
void GlDevice::EndFrame() {
    if (drawingToEdgeTarget_) {
        drawingToEdgeTarget_ = false;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, edgeWidth_, edgeHeight_);
        // The triangle lies on the far plane and must replace every pixel, so nothing may test,
        // blend or cull it.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(edge_.id);
        glUniform2f(edge_.At("uTexel"), 1.0f / static_cast<float>(edgeWidth_),
                    1.0f / static_cast<float>(edgeHeight_));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, edgeColor_);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        // Unbound so that the texture is not left on a sampler's unit while the next frame draws
        // into it.
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        return;
    }
    if (!drawingToTarget_) return;
    drawingToTarget_ = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Copying from a multisampled buffer averages its samples. GL requires both rectangles to have
    // the same size for that, so this cannot also scale the picture.
    glBlitFramebuffer(0, 0, targetWidth_, targetHeight_, 0, 0, targetWidth_, targetHeight_,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws the plan into the framebuffer that is bound, so BeginFrame comes before it and EndFrame
// after. The figures returned count what was really issued, shadow draws included; only the number
// of visible renderers is taken from the plan.
RenderStats GlDevice::Draw(const FramePlan& plan, const RenderSettings& settings) {
    RenderStats stats;
    stats.visibleRenderers = plan.stats.visibleRenderers;
    stats.cameras = static_cast<int>(plan.passes.size());
    glViewport(0, 0, plan.width, plan.height);
    // Clears obey the scissor test and the write masks, so state left by other code would spoil
    // the first clear; it is set here, before the shadow map's.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The sun's shadows are fitted to the first camera's view; later
    // cameras (overlays, mirrors) are drawn without them.
    shadowOn_ = !plan.passes.empty() && DrawShadowMap(plan, plan.passes.front(), settings, stats);
    // A first camera that clears only depth, or a plan without cameras, would otherwise show
    // whatever the buffer held before.
    if (plan.passes.empty() || plan.passes.front().clear == CameraClear::DepthOnly) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraPass& pass : plan.passes) {
        // Only a solid background wipes the colour. With a sky, the sky covers every pixel the
        // objects leave; with depth only, the picture of the cameras before stays beneath this
        // one.
        if (pass.clear == CameraClear::SolidColor) {
            glClearColor(pass.background.r, pass.background.g, pass.background.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // All variants are prepared, since the items decide which of them are used. The loop ends
        // with the last one bound, which is why boundLit_ is cleared after it.
        for (Program& lit : lit_) {
            glUseProgram(lit.id);
            SetFrameUniforms(lit, plan, pass, settings);
        }
        boundLit_ = nullptr;
        for (const DrawItem& item : pass.opaque) DrawOne(item, plan, stats);
        // The sky after the opaque objects, on the far plane: the depth test
        // leaves it only the pixels nothing covers, so the software renderer
        // does not shade it under buildings.
        if (pass.clear == CameraClear::Sky) DrawSky(plan, pass, settings, stats);
        if (!pass.transparent.empty()) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent items are hidden by opaque ones but write no depth, so a near pane does
            // not cut out another drawn later. They must come far to near, as the plan sorts them,
            // for the blending to come out right.
            glDepthMask(GL_FALSE);
            for (const DrawItem& item : pass.transparent) DrawOne(item, plan, stats);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        // The last item may have been a mirrored one, which leaves the opposite winding set.
        glFrontFace(GL_CW);
        if (!pass.flares.empty()) DrawFlares(plan, pass, stats);
        // The next pass reads this in SetFrameUniforms and turns its shadow look-ups off.
        shadowOn_ = false;
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Front faces are clockwise while the plan is drawn; this is GL's own default again, for
    // whatever draws next.
    glFrontFace(GL_CCW);
    return stats;
}

// Reads the framebuffer bound for reading, which after EndFrame is framebuffer 0. To get the
// finished picture, call it after EndFrame: before that the samples are not yet resolved or the
// edges not smoothed.
Picture GlDevice::ReadPixels(int width, int height) {
    Picture image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL rows start at the bottom; images start at the top.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from the outside in. Half the height is enough: with 5 rows it swaps 0 with 4 and
    // 1 with 3, and row 2 stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = image.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = image.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    // Blending also changes the alpha in the buffer, so it is made opaque here, or the picture
    // would have see-through patches.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

}  // namespace dt
