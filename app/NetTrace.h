#pragma once
// NetTrace (--net-trace FILE): a line a tenth of a second of real time with
// the wall-clock time and every networked car this game shows: the own one
// (what its controller does) and each replica (what its condition record
// says), so two games' runs can be compared afterwards.
//
//   <unix ms> own|replica <view id> <x> <y> <z> lights=<0|1> indicator=<0..3> horn=<0|1>
//
// Limits: main thread only; lines are flushed as written.
#include <cstdio>
#include <string>

#include "platform/engine/Engine.h"

namespace drivetown {

class NetTrace : public dt::EngineSystem {
public:
    NetTrace() : dt::EngineSystem(dt::SystemSlot::Network) {}
    ~NetTrace() override;
    // False (with the reason) when the file cannot be written.
    bool Open(const std::string& path, std::string& why);
    void OnEndOfFrame() override;

private:
    std::FILE* file_ = nullptr;
    double next_ = 0.0;
};

}  // namespace drivetown
