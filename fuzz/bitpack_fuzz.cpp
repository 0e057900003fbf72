// libFuzzer target for the bit-packer reader: any bytes, any claimed length,
// any quantizer width, through both car buffer readers and the raw reader.
// A refused buffer is the normal outcome; a crash or a sanitizer report is a bug.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "platform/bitpack/CarStateBuffers.h"
#include "platform/engine/Log.h"

namespace {

// Quantizers of widths 1, 8, 11, 15 and 32 bits, and one with an odd range.
const dt::FloatQuantizer& QuantizerFor(std::uint8_t selector) {
    static const dt::FloatQuantizer quantizers[] = {
        *dt::FloatQuantizer::Create(0.0f, 1.0f, 1.0f),    *dt::FloatQuantizer::Create(0.0f, 255.0f, 1.0f),
        *dt::FloatQuantizer::Create(-1.0f, 1.0f, 0.001f), *dt::FloatQuantizer::Create(-100.0f, 100.0f, 0.01f),
        *dt::FloatQuantizer::Create(0.0f, 4.0e9f, 1.0f),  *dt::FloatQuantizer::Create(-3.3f, 7.7f, 0.003f),
    };
    return quantizers[selector % std::size(quantizers)];
}

void CheckInRange(float v, const dt::FloatQuantizer& q) {
    if (!(v >= q.minValue() && v <= q.maxValue())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        dt::Log::SetSink([](dt::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size < 2) return 0;
    const dt::FloatQuantizer& q = QuantizerFor(data[0]);
    // The claimed length: usually the true one, sometimes off by a little.
    const std::int32_t claimed =
        static_cast<std::int32_t>(size - 2) + static_cast<std::int8_t>(data[1] & 0x83);
    const std::span<const std::uint8_t> bytes(data + 2, size - 2);

    static dt::BitPacker packer;
    if (const auto body = dt::ReadCarBody(packer, q, bytes, claimed)) {
        if (!std::isfinite(body->position.x) || !std::isfinite(body->position.y) ||
            !std::isfinite(body->position.z))
            std::abort();
        for (float v : {body->rotation.x, body->rotation.w, body->velocity.x, body->velocity.z})
            CheckInRange(v, q);
        // What was accepted writes back to a buffer of the same layout.
        const auto again = dt::WriteCarBody(packer, q, *body);
        if (!again || again->size() != bytes.size()) std::abort();
    }
    if (const auto wheels = dt::ReadCarWheels(packer, q, bytes, claimed)) {
        for (float v : {wheels->frontLeft.x, wheels->rearRight.w, wheels->frontY, wheels->rearY})
            CheckInRange(v, q);
    }

    // The raw reader over any widths, the widths taken from the data itself.
    packer.Load(bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) packer.ReadBits(bytes[i] % 40 - 4);
    (void)dt::BitPacker::DataBits(bytes);
    return 0;
}
