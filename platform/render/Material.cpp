/*
 * Keeps shader properties as a flat list keyed by small ints, and fills a material with its
 * shader's starting values. Names pass through one table shared by the whole program, which hands
 * out an id the first time a name is asked for. Material and MaterialPropertyBlock both forward to
 * PropertySet: its setters go through Slot, which finds or makes the entry of the right kind, and
 * its getters go through Find and fall back to a default when the kind differs.
 */
#include "platform/render/Material.h"

#include <deque>
#include <unordered_map>

namespace dt {

namespace {

// The empty string at index 0 makes the first real name get id 1, so a zero id names nothing.
struct PropertyNames {
    // A deque keeps the names in place as it grows, so the map's keys stay valid.
    std::deque<std::string> names{std::string()};
    // Keys view the characters held in `names`, so an entry there must not be changed or removed.
    std::unordered_map<std::string_view, int> ids;
};

// Built on the first call, so a static initialiser in another source file can already ask for ids.
PropertyNames& Names() {
    static PropertyNames names;
    return names;
}

// A float default is read from value.x alone; a texture default ignores `value` and starts as
// null.
struct ShaderDefault {
    const char* property;
    PropertyKind kind;
    Vec4 value;
};

// The properties a built-in shader declares, with their starting values.
std::vector<ShaderDefault> DefaultsOf(const std::string& shader) {
    const Vec4 white(1.0f);
    if (shader == "Standard" || shader == "Transparent")
        return {{"_Color", PropertyKind::Color, white},
                {"_MainTex", PropertyKind::Texture, Vec4(0.0f)},
                {"_EmissionColor", PropertyKind::Color, Vec4(0.0f, 0.0f, 0.0f, 1.0f)},
                {"_Glossiness", PropertyKind::Float, Vec4(0.5f)}};
    if (shader == "Unlit")
        return {{"_Color", PropertyKind::Color, white}, {"_MainTex", PropertyKind::Texture, Vec4(0.0f)}};
    if (shader == "Sky")
        return {{"_TopColor", PropertyKind::Color, Vec4(0.25f, 0.45f, 0.85f, 1.0f)},
                {"_HorizonColor", PropertyKind::Color, Vec4(0.75f, 0.82f, 0.9f, 1.0f)},
                {"_GroundColor", PropertyKind::Color, Vec4(0.35f, 0.33f, 0.3f, 1.0f)},
                {"_Tint", PropertyKind::Color, white},
                {"_AtmosphereThickness", PropertyKind::Float, Vec4(1.0f)}};
    // An unknown shader adds no properties, so its colours read as (0,0,0,0) until they are set.
    return {};
}

}  // namespace

int Material::PropertyToId(std::string_view name) {
    PropertyNames& n = Names();
    if (const auto found = n.ids.find(name); found != n.ids.end()) return found->second;
    // The name is copied first and the map key is made from that copy, since the caller's
    // characters may be gone after this call.
    n.names.emplace_back(name);
    const int id = static_cast<int>(n.names.size() - 1);
    n.ids.emplace(n.names.back(), id);
    return id;
}

const std::string& Material::PropertyName(int id) {
    const PropertyNames& n = Names();
    if (id <= 0 || id >= static_cast<int>(n.names.size())) return n.names.front();
    return n.names[static_cast<std::size_t>(id)];
}

int Material::ColorId() {
    // The lookup by name runs once; later calls to color() skip the hashing.
    static const int id = PropertyToId("_Color");
    return id;
}

Material::Material(std::string shader, std::string name) : name_(std::move(name)) {
    SetShader(std::move(shader));
}

void Material::SetShader(std::string shader) {
    shader_ = std::move(shader);
    for (const ShaderDefault& d : DefaultsOf(shader_)) {
        const int id = PropertyToId(d.property);
        // Tested by id alone, so a value already set wins over the default. A red Standard
        // material switched to Unlit stays red and also keeps its _Glossiness.
        if (properties_.Has(id)) continue;
        switch (d.kind) {
            case PropertyKind::Color:
                properties_.SetColor(id, d.value);
                break;
            case PropertyKind::Float:
                properties_.SetFloat(id, d.value.x);
                break;
            case PropertyKind::Texture:
                properties_.SetTexture(id, nullptr);
                break;
        }
    }
}

int Material::renderQueue() const {
    // Zero counts as an explicit queue; only negative values fall through to the shader's.
    if (renderQueue_ >= 0) return renderQueue_;
    if (shader_ == "Transparent") return 3000;
    if (shader_ == "Sky") return 1000;
    return kDefaultQueue;
}

// --- PropertySet

namespace {
MaterialProperty Fresh(int id, PropertyKind kind) {
    MaterialProperty p;
    p.id = id;
    p.kind = kind;
    return p;
}
}  // namespace

// A linear search. The pointer is into the vector, so adding a property or clearing the set can
// leave it dangling.
const MaterialProperty* PropertySet::Find(int id) const {
    for (const MaterialProperty& p : properties_)
        if (p.id == id) return &p;
    return nullptr;
}

bool PropertySet::Has(int id, PropertyKind kind) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind == kind;
}

MaterialProperty& PropertySet::Slot(int id, PropertyKind kind) {
    for (MaterialProperty& p : properties_)
        if (p.id == id) {
            // A change of kind starts from a fresh entry, so no old texture, offset or scale
            // survives under the new kind.
            if (p.kind != kind) p = Fresh(id, kind);
            return p;
        }
    properties_.push_back(Fresh(id, kind));
    return properties_.back();
}

void PropertySet::SetColor(int id, const Vec4& color) {
    Slot(id, PropertyKind::Color).value = color;
}

void PropertySet::SetFloat(int id, float value) {
    Slot(id, PropertyKind::Float).value = Vec4(value, 0.0f, 0.0f, 0.0f);
}

void PropertySet::SetTexture(int id, std::shared_ptr<Texture> texture) {
    Slot(id, PropertyKind::Texture).texture = std::move(texture);
}

// On an id not yet set this creates a texture entry with a null texture, so Has(id) becomes true;
// on a colour or float it replaces that value.
void PropertySet::SetTextureOffset(int id, const Vec2& offset) {
    Slot(id, PropertyKind::Texture).offset = offset;
}

void PropertySet::SetTextureScale(int id, const Vec2& scale) {
    Slot(id, PropertyKind::Texture).scale = scale;
}

Vec4 PropertySet::GetColor(int id) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind == PropertyKind::Color ? p->value : Vec4(0.0f);
}

float PropertySet::GetFloat(int id) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind == PropertyKind::Float ? p->value.x : 0.0f;
}

std::shared_ptr<Texture> PropertySet::GetTexture(int id) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind == PropertyKind::Texture ? p->texture : nullptr;
}

Vec2 PropertySet::GetTextureOffset(int id) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind == PropertyKind::Texture ? p->offset : Vec2(0.0f);
}

Vec2 PropertySet::GetTextureScale(int id) const {
    const MaterialProperty* p = Find(id);
    return p && p->kind == PropertyKind::Texture ? p->scale : Vec2(1.0f);
}

void PropertySet::CopyFrom(const PropertySet& other) {
    if (&other == this) return;
    // The whole entry is assigned, so a texture brings its offset and scale along, unlike
    // SetTexture, which leaves them alone. The texture itself is shared.
    for (const MaterialProperty& p : other.properties_) Slot(p.id, p.kind) = p;
}

}  // namespace dt
