#pragma once
// PackingSettings: the scene component that configures the one shared bit
// packer and its float quantizers. The first one created keeps its object
// through scene changes and becomes Instance(); any later one removes itself,
// so every scene can carry one and the first settings stay in force.
//
// The scene builder fills the fields; the packer and the quantizers are built
// from them on creation (later changes are not seen). An entry the quantizer
// refuses is logged and gives no quantizer. Every client must use the same
// entries: they fix the field widths on the wire.
//
// Limits: main thread only. The shared packer holds one buffer at a time;
// each user clears, fills and finishes it (or loads and reads it) in one call.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/bitpack/BitPacker.h"
#include "platform/bitpack/FloatQuantizer.h"
#include "platform/engine/Component.h"

namespace dt {

class PackingSettings : public Component {
public:
    std::vector<FloatQuantizerSettings> floatQuantizers;  // entry 0 serves the networked car
    std::size_t initialChunks = BitPacker::kDefaultChunks;

    // The surviving instance; nullptr when none is live.
    static PackingSettings* Instance();

    BitPacker& packer() { return packer_; }
    // nullptr, with an error in the log, for an index without a usable entry.
    const FloatQuantizer* Quantizer(int index) const;

    void OnCreate() override;
    void OnDestroy() override;

private:
    BitPacker packer_;
    std::vector<std::optional<FloatQuantizer>> quantizers_;
};

}  // namespace dt
