/*
 * Keeps one settings component alive and builds the shared packer and the quantizers from its
 * fields. OnCreate claims the surviving slot or gives way to a live holder, and OnDestroy frees
 * the slot again.
 */
#include "platform/bitpack/PackingSettings.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"

namespace dt {
namespace {

Ref<PackingSettings>& SurvivingInstance() {
    static Ref<PackingSettings> instance;
    return instance;
}

}  // namespace

PackingSettings* PackingSettings::Instance() {
    PackingSettings* instance = SurvivingInstance().get();
    // A holder already on its way out counts as absent, so a new component can take the slot in
    // the meantime.
    const bool going = instance && (instance->isDestroying() || instance->gameObject()->isDestroying());
    return going ? nullptr : instance;
}

void PackingSettings::OnCreate() {
    if (PackingSettings* surviving = Instance(); surviving && surviving != this) {
        GameObject::Destroy(this);
        return;
    }
    SurvivingInstance() = this;
    GameObject::MakePersistent(gameObject());
    packer_ = BitPacker(initialChunks);
    quantizers_.clear();
    // A refused entry stays in the list as an empty optional, so the entries after it keep their
    // index.
    for (const FloatQuantizerSettings& entry : floatQuantizers)
        quantizers_.push_back(FloatQuantizer::Create(entry));
}

void PackingSettings::OnDestroy() {
    // A duplicate that destroys itself must not empty the survivor's slot.
    if (SurvivingInstance().get() == this) SurvivingInstance().Reset();
}

const FloatQuantizer* PackingSettings::Quantizer(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= quantizers_.size() || !quantizers_[index]) {
        Log::Error("Index is out of range. Check your defined float compressors.");
        return nullptr;
    }
    return &*quantizers_[index];
}

}  // namespace dt
