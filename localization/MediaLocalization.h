#pragma once
// Localized pictures and sounds. A raw value is the name of a built-in
// resource ("Signs/Stop"): a picture is its .png (else its .jpg), a sound its
// .wav. An empty raw value, or one whose file is missing or unreadable, gives
// a value without texture or clip (a missing file is logged).
//
// TextureLocalizableEntity sets the picture as the texture property
// `textureName` of material slot `materialndex` of the dt::MeshRenderer on its
// object: the shared material when `useSharedMaterial` is set (every renderer
// that shares it changes), else the renderer's own copy. A slot number that
// is not a slot of the renderer changes nothing.
//
// AudioLocalizableEntity sets the sound as the clip of the dt::AudioSource on
// its object and plays it when the source plays on creation.
//
// Limits: main thread only; files are loaded on every lookup (callers keep
// what they use).
#include <memory>
#include <optional>
#include <string>

#include "localization/LocalizableEntity.h"
#include "localization/LocalizationManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/render/Texture.h"

namespace drivetown {

namespace Lexicor {

struct TextureData {
    std::shared_ptr<dt::Texture> texture;
    std::string path;
};

struct AudioClipData {
    dt::AudioClipPtr clip;
    std::string path;
};

class TextureLocalizationManager : public LocalizationManager<TextureData> {
public:
    TextureData ResolveRaw(const std::string& raw) const override;
    std::string WriteRaw(const TextureData& value) const override { return value.path; }
};

class AudioLocalizationManager : public LocalizationManager<AudioClipData> {
public:
    AudioClipData ResolveRaw(const std::string& raw) const override;
    std::string WriteRaw(const AudioClipData& value) const override { return value.path; }
};

class TextureLocalizableEntity : public LocalizableEntity<TextureData, TextureLocalizationManager> {
public:
    std::string textureName = "_MainTex";
    int materialndex = 0;
    bool useSharedMaterial = false;

    void ApplyValue(const std::optional<TextureData>& value) override;
};

class AudioLocalizableEntity : public LocalizableEntity<AudioClipData, AudioLocalizationManager> {
public:
    void ApplyValue(const std::optional<AudioClipData>& value) override;
};

}  // namespace Lexicor

}  // namespace drivetown
