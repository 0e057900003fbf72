#pragma once
// Materials: a shader name, named properties (colours, floats, textures with
// offset and scale) and a render queue. MaterialPropertyBlock: overrides of
// the same properties for one renderer (and slot) without a material copy.
//
// Property ids: PropertyToId turns a name ("_Color", "_EmissionColor",
// "_MainTex", "_Tint" ...) into a small int that stays the same for the whole
// run; use the id in per-frame code.
//
// Built-in shaders and what they read (a new material starts with these
// properties at their defaults):
//   "Standard"     lit: _Color (white), _MainTex, _EmissionColor (black), _Glossiness (0.5)
//   "Transparent"  like Standard, alpha-blended, render queue 3000
//   "Unlit"        _Color (white), _MainTex
//   "Sky"          the sky: _TopColor, _HorizonColor, _GroundColor, _Tint (white),
//                  _AtmosphereThickness (1: thicker makes a wider horizon band)
// Any other shader name draws as Standard, taking its main colour from the
// first of _Color, _MaskColor, _RedColor that is set, so painted materials of
// other shader families still show their colour.
//
// Rules: a property holds one kind; setting another kind replaces it. Reading
// a property that is missing or of another kind gives the default (colour
// (0,0,0,0), float 0, no texture, offset 0, scale 1). Render queues from 2500
// up are transparent: blended and drawn after the opaque ones, far to near.
//
// Limits: main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Texture.h"

namespace dt {

enum class PropertyKind { Color, Float, Texture };

struct MaterialProperty {
    int id = 0;
    PropertyKind kind = PropertyKind::Color;
    Vec4 value{0.0f};  // a colour; a float is value.x
    std::shared_ptr<Texture> texture;
    Vec2 offset{0.0f};
    Vec2 scale{1.0f};
};

// The property list shared by materials and property blocks.
class PropertySet {
public:
    void SetColor(int id, const Vec4& color);
    void SetFloat(int id, float value);
    // Keeps the offset and scale already set for this id.
    void SetTexture(int id, std::shared_ptr<Texture> texture);
    void SetTextureOffset(int id, const Vec2& offset);
    void SetTextureScale(int id, const Vec2& scale);

    bool Has(int id) const { return Find(id) != nullptr; }
    bool Has(int id, PropertyKind kind) const;
    Vec4 GetColor(int id) const;
    float GetFloat(int id) const;
    std::shared_ptr<Texture> GetTexture(int id) const;
    Vec2 GetTextureOffset(int id) const;
    Vec2 GetTextureScale(int id) const;

    const MaterialProperty* Find(int id) const;
    const std::vector<MaterialProperty>& all() const { return properties_; }
    bool empty() const { return properties_.empty(); }
    void Clear() { properties_.clear(); }
    // Sets every property of `other` here; properties only this set has stay.
    void CopyFrom(const PropertySet& other);

private:
    MaterialProperty& Slot(int id, PropertyKind kind);
    std::vector<MaterialProperty> properties_;
};

class Material {
public:
    static constexpr int kDefaultQueue = 2000;
    static constexpr int kTransparentQueueStart = 2500;

    // The id of a property name; the same name gives the same id all run long.
    static int PropertyToId(std::string_view name);
    // The name of an id; empty for an id never handed out.
    static const std::string& PropertyName(int id);

    explicit Material(std::string shader = "Standard", std::string name = {});
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& shader() const { return shader_; }
    // Changes the shader; properties stay, and the new shader's missing
    // defaults are added.
    void SetShader(std::string shader);

    // The explicit queue, else the shader's.
    int renderQueue() const;
    // A negative value goes back to the shader's queue.
    void SetRenderQueue(int queue) { renderQueue_ = queue; }
    bool isTransparent() const { return renderQueue() >= kTransparentQueueStart; }

    // The main colour, "_Color".
    Vec4 color() const { return GetColor(ColorId()); }
    void SetColor(const Vec4& color) { SetColor(ColorId(), color); }

    void SetColor(int id, const Vec4& color) { properties_.SetColor(id, color); }
    void SetColor(std::string_view name, const Vec4& color) { SetColor(PropertyToId(name), color); }
    Vec4 GetColor(int id) const { return properties_.GetColor(id); }
    Vec4 GetColor(std::string_view name) const { return GetColor(PropertyToId(name)); }
    void SetFloat(int id, float value) { properties_.SetFloat(id, value); }
    void SetFloat(std::string_view name, float value) { SetFloat(PropertyToId(name), value); }
    float GetFloat(int id) const { return properties_.GetFloat(id); }
    float GetFloat(std::string_view name) const { return GetFloat(PropertyToId(name)); }
    void SetTexture(int id, std::shared_ptr<Texture> texture) {
        properties_.SetTexture(id, std::move(texture));
    }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
        SetTexture(PropertyToId(name), std::move(texture));
    }
    std::shared_ptr<Texture> GetTexture(int id) const { return properties_.GetTexture(id); }
    std::shared_ptr<Texture> GetTexture(std::string_view name) const {
        return GetTexture(PropertyToId(name));
    }
    void SetTextureOffset(int id, const Vec2& offset) { properties_.SetTextureOffset(id, offset); }
    void SetTextureOffset(std::string_view name, const Vec2& offset) {
        SetTextureOffset(PropertyToId(name), offset);
    }
    Vec2 GetTextureOffset(int id) const { return properties_.GetTextureOffset(id); }
    void SetTextureScale(int id, const Vec2& scale) { properties_.SetTextureScale(id, scale); }
    Vec2 GetTextureScale(int id) const { return properties_.GetTextureScale(id); }
    bool HasProperty(int id) const { return properties_.Has(id); }
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToId(name)); }

    // Sets every property of `other` on this material (shader and queue stay).
    void CopyPropertiesFrom(const Material& other) { properties_.CopyFrom(other.properties_); }
    const PropertySet& properties() const { return properties_; }

private:
    static int ColorId();

    std::string shader_;
    std::string name_;
    int renderQueue_ = -1;
    PropertySet properties_;
};

class MaterialPropertyBlock {
public:
    void SetColor(int id, const Vec4& color) { properties_.SetColor(id, color); }
    void SetColor(std::string_view name, const Vec4& color) { SetColor(Material::PropertyToId(name), color); }
    Vec4 GetColor(int id) const { return properties_.GetColor(id); }
    void SetFloat(int id, float value) { properties_.SetFloat(id, value); }
    void SetFloat(std::string_view name, float value) { SetFloat(Material::PropertyToId(name), value); }
    float GetFloat(int id) const { return properties_.GetFloat(id); }
    void SetTexture(int id, std::shared_ptr<Texture> texture) {
        properties_.SetTexture(id, std::move(texture));
    }
    std::shared_ptr<Texture> GetTexture(int id) const { return properties_.GetTexture(id); }
    bool HasProperty(int id) const { return properties_.Has(id); }
    bool isEmpty() const { return properties_.empty(); }
    void Clear() { properties_.Clear(); }
    const PropertySet& properties() const { return properties_; }

private:
    PropertySet properties_;
};

}  // namespace dt
