/*
 * Runs a small state machine over animation clips and turns it into one pose a frame. Parameters
 * and states are added first, because AddTransition refuses a transition that refers to either
 * before it exists. Setters only store values; Update reads them through Holds, and Take then
 * switches state or starts a fade. While a fade runs, current_ is still the state being left and
 * next_ the one coming in, each with its own clock. Enter hooks run synchronously inside Play and
 * Take, so they can change the state before the pose of that frame is sampled.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace dt {

namespace {
// An object with static storage, so stateName can return a reference even for an index out of
// range.
const std::string kNoName;
}  // namespace

// ================================================================ parameters

bool Animator::CanAdd(std::string_view name) const {
    // A repeated name returns false without a log line, even when asked for as another type: the
    // first type and value stay. Only two different names with one hash are an error, since every
    // later lookup goes by id alone.
    const std::uint32_t id = Hash(name);
    for (const Parameter& p : parameters_) {
        if (p.id != id) continue;
        if (p.name != name)
            Log::Error("Animator parameters " + Log::Quote(p.name) + " and " + Log::Quote(name) +
                       " share a hash; the second is not added");
        return false;
    }
    return true;
}

void Animator::AddInt(std::string_view name, int initial) {
    if (CanAdd(name))
        parameters_.push_back({Hash(name), ParameterType::Int, initial, 0.0f, false, std::string(name)});
}

void Animator::AddFloat(std::string_view name, float initial) {
    if (CanAdd(name))
        parameters_.push_back({Hash(name), ParameterType::Float, 0, std::isfinite(initial) ? initial : 0.0f,
                               false, std::string(name)});
}

void Animator::AddTrigger(std::string_view name) {
    if (CanAdd(name))
        parameters_.push_back({Hash(name), ParameterType::Trigger, 0, 0.0f, false, std::string(name)});
}

// Matches the id whatever the type, and logs nothing. True here does not mean GetInteger will find
// it, because Find checks the type as well.
bool Animator::HasParameter(std::uint32_t id) const {
    return std::any_of(parameters_.begin(), parameters_.end(),
                       [id](const Parameter& p) { return p.id == id; });
}

// Shared by getters and setters, hence const with a const_cast. The warning is remembered by id
// only, so a second misuse of the same id as a different type stays silent.
Animator::Parameter* Animator::Find(std::uint32_t id, ParameterType type, const char* use) const {
    for (const Parameter& p : parameters_)
        if (p.id == id && p.type == type) return const_cast<Parameter*>(&p);
    if (std::find(warned_.begin(), warned_.end(), id) == warned_.end()) {
        warned_.push_back(id);
        Log::Warning(std::string("Animator on ") + Log::Quote(gameObject() ? gameObject()->name() : kNoName) +
                     ": no " + use + " parameter of id " + std::to_string(id) + "; ignored");
    }
    return nullptr;
}

void Animator::SetInteger(std::uint32_t id, int value) {
    if (Parameter* p = Find(id, ParameterType::Int, "int")) p->intValue = value;
}
int Animator::GetInteger(std::uint32_t id) const {
    const Parameter* p = Find(id, ParameterType::Int, "int");
    return p ? p->intValue : 0;
}
void Animator::SetFloat(std::uint32_t id, float value) {
    // Infinity is refused as well as NaN, and the previous value stays. AddFloat turns the same
    // inputs into 0, so a stored float is finite.
    if (!std::isfinite(value)) return;
    if (Parameter* p = Find(id, ParameterType::Float, "float")) p->floatValue = value;
}
float Animator::GetFloat(std::uint32_t id) const {
    const Parameter* p = Find(id, ParameterType::Float, "float");
    return p ? p->floatValue : 0.0f;
}
void Animator::SetTrigger(std::uint32_t id) {
    if (Parameter* p = Find(id, ParameterType::Trigger, "trigger")) p->trigger = true;
}
void Animator::ResetTrigger(std::uint32_t id) {
    if (Parameter* p = Find(id, ParameterType::Trigger, "trigger")) p->trigger = false;
}
bool Animator::GetTrigger(std::uint32_t id) const {
    const Parameter* p = Find(id, ParameterType::Trigger, "trigger");
    return p && p->trigger;
}

// ================================================================ states and transitions

int Animator::AddState(std::string name, const AnimationClip& clip, float speed,
                       std::uint32_t speedParameter) {
    // Only the clip's address is kept, so the clip must outlive the animator; those in clips:: are
    // function statics and do. The index returned is the state's number everywhere else, and state
    // 0 is the one Update starts with.
    states_.push_back({std::move(name), &clip, std::isfinite(speed) ? speed : 1.0f, speedParameter, {}});
    return static_cast<int>(states_.size()) - 1;
}

int Animator::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::string& Animator::stateName(int state) const {
    return state >= 0 && state < stateCount() ? states_[static_cast<std::size_t>(state)].name : kNoName;
}

bool Animator::AddTransition(Transition t) {
    const bool fromOk = t.from == kAnyState || (t.from >= 0 && t.from < stateCount());
    if (!fromOk || t.to < 0 || t.to >= stateCount()) {
        Log::Error("Animator transition between states that do not exist (" + std::to_string(t.from) +
                   " to " + std::to_string(t.to) + ") refused");
        return false;
    }
    for (const Condition& c : t.conditions) {
        const auto p = std::find_if(parameters_.begin(), parameters_.end(),
                                    [&](const Parameter& q) { return q.id == c.parameter; });
        // Op::Trigger must go with a trigger parameter and the comparing ops with an int or float,
        // so Holds never compares a trigger as a number.
        const bool fits = p != parameters_.end() &&
                          ((c.op == Condition::Op::Trigger) == (p->type == ParameterType::Trigger));
        if (!fits) {
            Log::Error("Animator transition to " + Log::Quote(stateName(t.to)) +
                       " asks for a parameter it does not have (or as another type); refused");
            return false;
        }
    }
    // A duration that is negative or not finite becomes an instant cut. Take thus stores only
    // durations above zero in fadeDuration_, which Update divides by.
    if (!std::isfinite(t.duration) || t.duration < 0.0f) t.duration = 0.0f;
    transitions_.push_back(std::move(t));
    return true;
}

void Animator::OnStateEnter(int state, EnterHook hook) {
    if (entering_ > 0) {
        Log::Error("Animator: a state-enter hook added during a state-enter hook; refused");
        return;
    }
    if (state >= 0 && state < stateCount() && hook)
        states_[static_cast<std::size_t>(state)].hooks.push_back(std::move(hook));
}

void Animator::Enter(int state) {
    // A hook may jump elsewhere (nesting); it may not add hooks, which would move the one running.
    ++entering_;
    // states_ is indexed again for each hook instead of holding a reference, since a hook may add
    // a state and move the vector's storage.
    const std::size_t count = states_[static_cast<std::size_t>(state)].hooks.size();
    for (std::size_t i = 0; i < count; ++i) states_[static_cast<std::size_t>(state)].hooks[i](*this, state);
    --entering_;
}

void Animator::Play(int state) {
    if (state < 0 || state >= stateCount()) return;
    // Set before the hooks run, and also when Play is called ahead of the first Update, which then
    // does not start state 0 over it. All fields are written before Enter so that a hook calling
    // Play itself has the last word.
    started_ = true;
    current_ = state;
    next_ = -1;
    time_ = 0.0f;
    Enter(state);
}

// The product is floored at 0, so a negative speed holds the clip still and never plays it
// backwards. Speed 1.5 with a parameter of 2 gives 3; with no float parameter of that id, the
// state's own speed stands.
float Animator::Speed(const State& s) const {
    float speed = s.speed;
    if (s.speedParameter != 0) {
        for (const Parameter& p : parameters_)
            if (p.id == s.speedParameter && p.type == ParameterType::Float) speed *= p.floatValue;
    }
    return std::max(speed, 0.0f);
}

float Animator::normalizedTime() const {
    if (current_ < 0) return 0.0f;
    const float length = states_[static_cast<std::size_t>(current_)].clip->length;
    // time_ is not wrapped for loops, so the result passes 1: 1.5 s into a 0.6 s clip gives 2.5.
    // That is what lets an exitTime above 1 wait for several loops.
    return length > 0.0f ? time_ / length : 0.0f;
}

bool Animator::Holds(const Transition& t) const {
    if (t.from == kAnyState && t.to == current_ && !t.canEnterItself) return false;
    if (t.exitTime >= 0.0f && normalizedTime() < t.exitTime) return false;
    for (const Condition& c : t.conditions) {
        const Parameter* p = nullptr;
        for (const Parameter& q : parameters_)
            if (q.id == c.parameter) p = &q;
        if (!p) return false;
        const float v = p->type == ParameterType::Int ? static_cast<float>(p->intValue) : p->floatValue;
        // The wanted value is rounded for an int parameter: Greater than 2.6 becomes greater than
        // 3, so 3 fails and 4 holds.
        const float want = p->type == ParameterType::Int ? std::round(c.value) : c.value;
        switch (c.op) {
            case Condition::Op::Trigger:
                if (!p->trigger) return false;
                break;
            case Condition::Op::Equals:
                if (v != want) return false;
                break;
            case Condition::Op::NotEquals:
                if (v == want) return false;
                break;
            case Condition::Op::Greater:
                if (!(v > want)) return false;
                break;
            case Condition::Op::Less:
                if (!(v < want)) return false;
                break;
        }
    }
    return true;
}

void Animator::Take(const Transition& t) {
    // Triggers are cleared before the hooks run, so one set again by a hook stays set for a later
    // transition.
    for (const Condition& c : t.conditions)
        if (c.op == Condition::Op::Trigger)
            for (Parameter& p : parameters_)
                if (p.id == c.parameter) p.trigger = false;
    if (t.duration <= 0.0f) {
        current_ = t.to;
        time_ = 0.0f;
        next_ = -1;
    } else {
        next_ = t.to;
        nextTime_ = 0.0f;
        fade_ = 0.0f;
        fadeDuration_ = t.duration;
    }
    // The target's hooks run when the fade starts, not when it ends. Update leaves its loop right
    // after Take, so the transition is not read again once a hook has had the chance to add
    // others.
    Enter(t.to);
}

void Animator::OnFrame() {
    Update(Time::deltaTime());
}

void Animator::Update(float dt) {
    if (states_.empty()) return;
    if (!started_) Play(0);
    // A bad step counts as 0: the clocks stand still, but transitions are still tested and the
    // pose is still applied.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    time_ += dt * Speed(states_[static_cast<std::size_t>(current_)]);
    if (next_ >= 0) {
        nextTime_ += dt * Speed(states_[static_cast<std::size_t>(next_)]);
        // The fade runs on plain time, unaffected by either state's speed. A 0.15 s fade at 0.05 s
        // a frame goes 1/3, 2/3, 1; the small tolerance below absorbs rounding that would leave
        // the last sum just short of 1.
        fade_ += dt / fadeDuration_;
        if (fade_ >= 1.0f - 1e-4f) {  // a fade of whole frames ends on its last
            current_ = next_;
            // The incoming state keeps the time it gathered during the fade, so its clip does not
            // jump back to the start.
            time_ = nextTime_;
            next_ = -1;
        }
    }
    // No transition is looked for during a fade, but one can be taken in the same frame a fade
    // ends. Pass 0 tries those from any state, pass 1 those from the current state, and at most
    // one is taken per update.
    if (next_ < 0) {
        for (int pass = 0; pass < 2 && next_ < 0; ++pass) {
            bool taken = false;
            for (const Transition& t : transitions_) {
                if ((pass == 0) != (t.from == kAnyState) || (pass == 1 && t.from != current_) || !Holds(t))
                    continue;
                Take(t);
                taken = true;
                break;
            }
            if (taken) break;
        }
    }
    // Sampled after the transitions, so a cut shows its new state this very frame. A fade begun
    // just now has weight 0 and still shows the old state's pose.
    const State& cur = states_[static_cast<std::size_t>(current_)];
    pose_ = cur.clip->Sample(time_);
    if (next_ >= 0)
        pose_ = Pose::Blend(pose_, states_[static_cast<std::size_t>(next_)].clip->Sample(nextTime_), fade_);
    if (JointedFigure* figure = figure_.get()) figure->Apply(pose_);
}

}  // namespace dt
