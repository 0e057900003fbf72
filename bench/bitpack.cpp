// Packing and unpacking the networked car state: one car body and one wheel
// buffer per observed-stream call, five calls a second per car. With 10 cars
// in a room a client packs 2 and unpacks 18 buffers a stream tick; the figures
// show what that costs.
#include <benchmark/benchmark.h>

#include "platform/bitpack/CarStateBuffers.h"

namespace {

const dt::FloatQuantizer& Quantizer() {
    static const dt::FloatQuantizer q = *dt::FloatQuantizer::Create(-100.0f, 100.0f, 0.01f);
    return q;
}

dt::CarBodyState Body() {
    dt::CarBodyState s;
    s.position = dt::Vec3(812.25f, 3.5f, -1204.75f);
    s.rotation = glm::normalize(dt::Quat(0.9f, 0.05f, 0.4f, 0.01f));
    s.velocity = dt::Vec3(17.0f, -0.2f, 22.5f);
    return s;
}

dt::CarWheelsState Wheels() {
    dt::CarWheelsState s;
    s.frontLeft = s.frontRight = glm::normalize(dt::Quat(0.7f, 0.7f, 0.1f, 0.0f));
    s.rearLeft = s.rearRight = glm::normalize(dt::Quat(0.6f, -0.8f, 0.0f, 0.0f));
    s.frontY = -0.31f;
    s.rearY = -0.29f;
    return s;
}

void BM_WriteCarBody(benchmark::State& state) {
    dt::BitPacker packer;
    const dt::CarBodyState body = Body();
    for (auto _ : state) benchmark::DoNotOptimize(dt::WriteCarBody(packer, Quantizer(), body));
}
BENCHMARK(BM_WriteCarBody);

void BM_ReadCarBody(benchmark::State& state) {
    dt::BitPacker packer;
    const auto bytes = *dt::WriteCarBody(packer, Quantizer(), Body());
    const auto size = static_cast<std::int32_t>(bytes.size());
    for (auto _ : state) benchmark::DoNotOptimize(dt::ReadCarBody(packer, Quantizer(), bytes, size));
}
BENCHMARK(BM_ReadCarBody);

void BM_WriteCarWheels(benchmark::State& state) {
    dt::BitPacker packer;
    const dt::CarWheelsState wheels = Wheels();
    for (auto _ : state) benchmark::DoNotOptimize(dt::WriteCarWheels(packer, Quantizer(), wheels));
}
BENCHMARK(BM_WriteCarWheels);

void BM_ReadCarWheels(benchmark::State& state) {
    dt::BitPacker packer;
    const auto bytes = *dt::WriteCarWheels(packer, Quantizer(), Wheels());
    const auto size = static_cast<std::int32_t>(bytes.size());
    for (auto _ : state) benchmark::DoNotOptimize(dt::ReadCarWheels(packer, Quantizer(), bytes, size));
}
BENCHMARK(BM_ReadCarWheels);

}  // namespace

BENCHMARK_MAIN();
