/*
 * Loads localized pictures and sounds by resource name and puts them on the components that show
 * or play them. Each ResolveRaw turns a raw name into a value, and the matching ApplyValue hands
 * its asset to the renderer or audio source on the same object. A failed lookup travels on as a
 * null asset.
 */
#include "localization/MediaLocalization.h"

#include <filesystem>

#include "localization/BuiltInResources.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Wav.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

namespace Lexicor {

TextureData TextureLocalizationManager::ResolveRaw(const std::string& raw) const {
    // The name is kept even when no picture is loaded, so WriteRaw can still give back the same
    // raw text.
    TextureData data{nullptr, raw};
    if (raw.empty()) return data;
    std::optional<std::filesystem::path> file = BuiltInResources::Find(raw, ".png");
    if (!file) file = BuiltInResources::Find(raw, ".jpg");
    if (file)
        data.texture = dt::Texture::Load(*file);
    else
        dt::Log::Error("Localized picture '" + raw + "' is missing");
    return data;
}

AudioClipData AudioLocalizationManager::ResolveRaw(const std::string& raw) const {
    AudioClipData data{nullptr, raw};
    if (raw.empty()) return data;
    if (const std::optional<std::filesystem::path> file = BuiltInResources::Find(raw, ".wav"))
        data.clip = dt::Wav::Load(*file);
    else
        dt::Log::Error("Localized sound '" + raw + "' is missing");
    return data;
}

void TextureLocalizableEntity::ApplyValue(const std::optional<TextureData>& value) {
    auto* renderer = gameObject()->GetComponent<dt::MeshRenderer>();
    if (!renderer || materialndex < 0 || materialndex >= renderer->materialCount()) return;
    const std::shared_ptr<dt::Material> material =
        useSharedMaterial ? renderer->sharedMaterial(materialndex) : renderer->material(materialndex);
    // Null is set on purpose when there is no value or no texture, so the previous language's
    // picture does not stay.
    if (material) material->SetTexture(textureName, value ? value->texture : nullptr);
}

void AudioLocalizableEntity::ApplyValue(const std::optional<AudioClipData>& value) {
    auto* source = gameObject()->GetComponent<dt::AudioSource>();
    if (!source) return;
    // The clip is replaced before Play, so playback starts with the new language's sound.
    source->SetClip(value ? value->clip : nullptr);
    if (source->playOnCreation) source->Play();
}

}  // namespace Lexicor

}  // namespace drivetown
