#include "scenes/SceneMusic.h"

#include "content/sounds/SynthesizedSounds.h"
#include "core/behaviours/StaticSoundManager.h"
#include "menu/MusicVolume.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

void AddBackgroundMusic() {
    if (StaticSoundManager::Instance()) return;
    // Built once per run: the loops take a while to make.
    static const std::vector<dt::AudioClipPtr> loops = SynthesizedSounds::MusicLoops();
    // Every loop's sound data goes to the device now, at load, not when the
    // playlist moves on in the middle of play.
    for (const dt::AudioClipPtr& clip : loops) clip->LoadAudioData();
    dt::GameObject* object = dt::GameObject::Create("Music");
    auto* source = object->AddComponent<dt::AudioSource>();
    source->playOnCreation = false;
    source->spatialBlend = 0.0f;
    source->volume = MusicVolume::Stored();
    object->AddComponent<StaticSoundManager>()->musicLoop = loops;
}

}  // namespace drivetown
