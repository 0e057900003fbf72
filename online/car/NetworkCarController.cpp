#include "online/car/NetworkCarController.h"

#include <algorithm>
#include <cmath>

#include "core/text/ChatSanitizer.h"
#include "interaction/devices/CarLights.h"
#include "online/PlayerHolder.h"
#include "online/ProfileHolder.h"
#include "online/car/NetworkConditionManager.h"
#include "online/car/NetworkObject.h"
#include "online/car/NetworkUtility.h"
#include "platform/bitpack/PackingSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "tuning/TuningState.h"
#include "tuning/controller/TuningController.h"

namespace drivetown {
namespace {

// Below this length a quaternion is taken as no rotation at all.
constexpr float kMinQuatLength = 0.5f;
constexpr float kMinVelocity = 0.00001f;

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

const dt::FloatQuantizer* CarQuantizer() {
    dt::PackingSettings* settings = dt::PackingSettings::Instance();
    return settings ? settings->Quantizer(0) : nullptr;
}

}  // namespace

bool UsableQuat(const dt::Quat& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::isfinite(length) && length >= kMinQuatLength;
}

dt::Quat SafeNlerp(const dt::Quat& from, const dt::Quat& to, float t) {
    t = Clamp01(t);
    const float d = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    const float sign = d < 0.0f ? -1.0f : 1.0f;
    dt::Quat r(from.w + (sign * to.w - from.w) * t, from.x + (sign * to.x - from.x) * t,
               from.y + (sign * to.y - from.y) * t, from.z + (sign * to.z - from.z) * t);
    if (!UsableQuat(r)) return from;
    return glm::normalize(r);
}

dt::Notification<NetworkCarController*, const dt::NetPlayer*>& NetworkCarController::onCarSpawned() {
    static dt::Notification<NetworkCarController*, const dt::NetPlayer*> event;
    return event;
}

NetworkConditionManager* NetworkCarController::conditionManager() const {
    return dt::ComponentCast<NetworkConditionManager>(condition_.get());
}

bool NetworkCarController::IsReplica() const {
    const dt::NetworkView* v = view_.get();
    return v && v->client() && v->client()->connected() && !v->isMine();
}

void NetworkCarController::OnCreate() {
    view_ = gameObject()->GetComponent<dt::NetworkView>();
    body_ = gameObject()->GetComponent<dt::Rigidbody>();
    condition_ = gameObject()->GetComponent<NetworkConditionManager>();
    selfPos = transform()->position();
    selfRot = transform()->rotation();
    if (dt::NetworkView* v = view_.get()) {
        if (!v->IsObserved(this)) v->AddObserved(this);
        v->SetEnabled(v->client() && v->client()->connected());
    }
}

void NetworkCarController::OnEnable() {
    const dt::NetworkView* v = view_.get();
    if (!v || !v->client() || !v->client()->connected()) SetEnabled(false);
}

void NetworkCarController::OnFrame() {
    if (!IsReplica()) return;
    // A state left its owner about one of our round trips before it came: its
    // way to the server is taken to be as long as ours from it.
    transit = TransitFromRoundTrip(view_->client()->roundTripMs());
    MoveReplica(dt::Time::deltaTime(), dt::Time::time());
}

float NetworkCarController::TransitFromRoundTrip(int roundTripMs) {
    return std::clamp(static_cast<float>(roundTripMs) * 0.001f, 0.0f, MAX_TRANSIT);
}

void NetworkCarController::MoveReplica(float frameTime, double now) {
    dt::Transform* self = transform();
    // The glide below trails a moving target by velocity / CHASSIS_POSITION_CHANGE_SPEED;
    // aiming that far ahead keeps the replica on its owner's track instead of behind it.
    const float lead = 1.0f / CHASSIS_POSITION_CHANGE_SPEED;
    // The cap counts from the state's arrival, so one or two states lost on the way do
    // not stop the replica short, while a silent owner's car still stops.
    const float t = std::clamp(static_cast<float>(now - updateTime), 0.0f, MAX_EXTRAPOLATION) + lead +
                    std::clamp(transit, 0.0f, MAX_TRANSIT);
    const float k = Clamp01(frameTime * CHASSIS_POSITION_CHANGE_SPEED);
    const dt::Vec3 target = selfPos + Projection(t);
    const dt::Vec3 current = self->position();
    const dt::Vec3 p = current + (target - current) * k;
    // Measured from where the owner's car is now taken to be, so a fast car
    // whose target runs ahead of the received position glides instead of
    // jumping back to it every frame.
    const dt::Vec3 off = p - target;
    self->SetPosition(glm::dot(off, off) > DISTANCE_TRESHOLD * DISTANCE_TRESHOLD ? target : p);
    self->SetRotation(SafeNlerp(self->rotation(), selfRot, frameTime * CHASSIS_ROTATION_SPEED));

    dt::Vec3 local = self->InverseTransformDirection(rigVelocity);
    const float length = glm::length(local);
    local = length > kMinVelocity ? local / length : dt::Vec3(0.0f);
    if (NetworkConditionManager* condition = conditionManager())
        condition->BackLight = glm::dot(local, dt::Vec3(0.0f, 0.0f, 1.0f)) < 0.0f;
}

dt::Vec3 NetworkCarController::Projection(float t) const {
    const float speed = glm::length(rigVelocity);
    // Near rest the change of velocity is a stop as often as a start: no guess.
    if (speed <= MIN_ACCELERATING_SPEED) return rigVelocity * t;
    // A car slowing down stops; it never backs up along its braking.
    const float slowing = -glm::dot(rigAcceleration, rigVelocity) / speed;
    const float moving = slowing > 0.0f ? std::min(t, speed / slowing) : t;
    return rigVelocity * moving + rigAcceleration * (0.5f * moving * moving);
}

bool NetworkCarController::TakeState(const dt::CarBodyState& state, double now) {
    if (!UsableQuat(state.rotation)) {
        Refuse("its rotation has no usable length");
        return false;
    }
    // The change of velocity since the last state, when the two came a usual
    // interval apart (states bunched by the network say nothing about it).
    const double since = now - updateTime;
    if (hasState_ && since >= MIN_ACCELERATION_INTERVAL && since <= MAX_ACCELERATION_INTERVAL) {
        rigAcceleration = (state.velocity - rigVelocity) / static_cast<float>(since);
        const float length = glm::length(rigAcceleration);
        if (length > MAX_ACCELERATION) rigAcceleration *= MAX_ACCELERATION / length;
    } else {
        rigAcceleration = dt::Vec3(0.0f);
    }
    hasState_ = true;
    selfPos = state.position;
    selfRot = glm::normalize(state.rotation);
    rigVelocity = state.velocity;
    updateTime = now;
    return true;
}

void NetworkCarController::Refuse(const std::string& why) {
    ++refused_;
    dt::Log::Warning("NetworkCarController: update of " + gameObject()->name().substr(0, 100) +
                     " dropped: " + why);
}

void NetworkCarController::OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo&) {
    dt::PackingSettings* settings = dt::PackingSettings::Instance();
    const dt::FloatQuantizer* quantizer = CarQuantizer();
    if (stream.isWriting()) {
        if (!settings || !quantizer) return;
        dt::CarBodyState state;
        state.position = transform()->position();
        state.rotation = transform()->rotation();
        if (dt::Rigidbody* body = body_.get()) state.velocity = body->velocity();
        auto bytes = dt::WriteCarBody(settings->packer(), *quantizer, state);
        if (!bytes) return;
        buffer = std::move(*bytes);
        packedSize = static_cast<std::int32_t>(buffer.size());
        stream.Send(dt::NetBytes(buffer));
        stream.Send(packedSize);
        return;
    }
    dt::NetBytes bytes;
    std::int32_t size = 0;
    if (!stream.Receive(bytes) || !stream.Receive(size)) {
        Refuse("the stream does not hold a buffer and its length");
        return;
    }
    if (!settings || !quantizer) {
        Refuse("no packing settings in the scene");
        return;
    }
    const auto state = dt::ReadCarBody(settings->packer(), *quantizer, bytes, size);
    if (!state) {
        ++refused_;  // the reader has said why
        return;
    }
    if (TakeState(*state, dt::Time::time())) {
        buffer = std::move(bytes);
        packedSize = size;
    }
}

void NetworkCarController::OnNetworkCreated(const dt::NetPlayer& creator) {
    dt::GameObject* car = gameObject();
    dt::Log::Info("Instantiate " + car->name());
    local_ = creator.isLocal;
    if (dt::Rigidbody* body = body_.get()) body->SetKinematic(!local_);
    if (dt::NetworkView* v = view_.get(); v && !v->IsObserved(this)) v->AddObserved(this);
    for (const auto& c : ownerOnly)
        if (dt::Component* component = c.get()) component->SetEnabled(local_);
    for (const auto& c : offlineOnly)
        if (dt::Component* component = c.get()) component->SetEnabled(false);
    for (NetworkObject* part : car->GetComponentsInChildren<NetworkObject>(true))
        part->OnNetworkCreated(local_);
    if (NetworkConditionManager* condition = conditionManager()) condition->DriveLamps(!local_);

    dt::NetClient* client = view_ ? view_->client() : nullptr;
    const PlayerHolder player = client ? PlayerHolder::With(&creator, *client) : PlayerHolder::With(&creator);
    ProfileHolder* profile = car->GetComponentInChildren<ProfileHolder>(true);
    const std::string nickname = ChatSanitizer::SanitizeNickname(player.Nickname());
    if (!local_) {
        if (layersToChange == 0) {
            // Nothing to move.
        } else if (targetLayer < 0 || targetLayer > 31) {
            dt::Log::Warning("NetworkCarController: target layer " + std::to_string(targetLayer) +
                             " is not a layer (0..31); the colliders of " + car->name().substr(0, 100) +
                             " keep theirs");
        } else {
            for (dt::Collider* collider : car->GetComponentsInChildren<dt::Collider>(true)) {
                dt::GameObject* holder = collider->gameObject();
                const int layer = holder->layer();
                if (layer >= 0 && layer < 32 && (layersToChange & (1u << layer)) != 0)
                    holder->SetLayer(targetLayer);
            }
        }
        if (TuningController* tuning = car->GetComponent<TuningController>())
            tuning->ApplyState(TuningState::Create(player.GetTuningState()));
        car->SetName(car->name() + "_" + nickname);
    }
    if (profile) profile->Show(nickname, !local_);
    if (NetworkUtility* utility = NetworkUtility::Instance(); utility && profile && profile->avatarImage)
        profile->avatarImage->sprite = utility->imagePlaceholder;
    onCarSpawned().Invoke(this, &creator);
}

}  // namespace drivetown
