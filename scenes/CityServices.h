#pragma once
// The platform services of every scene, made once per run and kept across
// scene changes ("Platform services"): the analytics reporter.
namespace drivetown {

void BuildPlatformServices();

}  // namespace drivetown
