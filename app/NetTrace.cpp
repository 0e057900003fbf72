/*
 * Samples the networked cars at the end of a frame and writes one text line per car. Open must
 * succeed first, since OnEndOfFrame does nothing without a file. Own cars are read from their live
 * controller and horn, replicas from their condition record, so both sides of one car can be
 * compared by view id.
 */
#include "app/NetTrace.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/player/PlayerCar.h"
#include "interaction/devices/Horn.h"
#include "online/car/NetworkCarController.h"
#include "online/car/NetworkConditionManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {
namespace {

constexpr double kInterval = 0.1;

long long UnixMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

NetTrace::~NetTrace() {
    if (file_) std::fclose(file_);
}

bool NetTrace::Open(const std::string& path, std::string& why) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) why = std::strerror(errno);
    return file_ != nullptr;
}

void NetTrace::OnEndOfFrame() {
    if (!file_ || dt::Time::unscaledTime() < next_) return;
    // Counted from this frame, not from the missed due time: after a 0.5 s stall one sample
    // follows, not five.
    next_ = dt::Time::unscaledTime() + kInterval;
    // Taken once, so all lines of a sample share one timestamp.
    const long long now = UnixMillis();
    for (NetworkCarController* car : dt::GameObject::FindAll<NetworkCarController>()) {
        const dt::NetworkView* view = car->view();
        if (!view || view->viewId() == 0) continue;
        const dt::Vec3 p = car->transform()->position();
        bool lights = false;
        int indicator = 0;
        bool horn = false;
        // A replica without a record still gets its line, with lights, indicator and horn left at
        // 0.
        if (car->IsReplica()) {
            if (const NetworkConditionManager* record = car->conditionManager()) {
                lights = record->HeadLight;
                indicator = static_cast<int>(record->Indicators);
                horn = record->HornSound;
            }
        } else if (const auto* controller = car->gameObject()->GetComponent<dt::VehicleController>()) {
            lights = controller->lowBeam || controller->highBeam;
            indicator = static_cast<int>(controller->indicator());
            if (const Horn* h = car->gameObject()->GetComponentInChildren<Horn>(true); h && h->source)
                horn = h->source->isPlaying();
        }
        std::fprintf(file_, "%lld %s %d %.3f %.3f %.3f lights=%d indicator=%d horn=%d\n", now,
                     car->IsReplica() ? "replica" : "own", view->viewId(), p.x, p.y, p.z, lights ? 1 : 0,
                     indicator, horn ? 1 : 0);
    }
    // Flushed per sample, so an abrupt end keeps the earlier ones.
    std::fflush(file_);
}

}  // namespace drivetown
