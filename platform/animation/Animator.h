#pragma once
// Animator: parameters, a state machine over clips, and the pose it puts on a
// jointed figure each frame.
//
// Parameters are int, float or trigger, named by the hash of their name
// (Animator::Hash("stage")); setting or reading one the animator does not
// have, or as another type, is logged once per name and does nothing.
// A trigger stays set until a transition that asks for it is taken (or it is
// reset).
//
// Each frame (OnFrame, or Update from code): the states' times advance; a
// transition in progress blends on; otherwise the first transition whose
// conditions hold is taken — those from any state first, then those from the
// current state, each in the order added. A transition from any state never
// leads into the state already playing (unless it allows it), so a condition
// that stays true enters its state once. Taking a transition consumes its
// triggers, starts the cross-fade and runs the target's enter hooks at once.
// The first state added plays from the start, its hooks run at the first
// update. A frame allocates nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/Clips.h"
#include "platform/animation/Figure.h"
#include "platform/engine/Component.h"

namespace dt {

class Animator final : public Component {
public:
    static constexpr std::uint32_t Hash(std::string_view name) {
        std::uint32_t h = 2166136261u;
        for (char c : name) {
            h ^= static_cast<std::uint8_t>(c);
            h *= 16777619u;
        }
        return h;
    }

    enum class ParameterType : std::uint8_t { Int, Float, Trigger };
    // Adding a name twice keeps the first; a name of the same hash as another
    // is refused with a log line.
    void AddInt(std::string_view name, int initial = 0);
    void AddFloat(std::string_view name, float initial = 0.0f);
    void AddTrigger(std::string_view name);
    bool HasParameter(std::uint32_t id) const;

    void SetInteger(std::uint32_t id, int value);
    int GetInteger(std::uint32_t id) const;
    void SetFloat(std::uint32_t id, float value);  // not a number is refused
    float GetFloat(std::uint32_t id) const;
    void SetTrigger(std::uint32_t id);
    void ResetTrigger(std::uint32_t id);
    bool GetTrigger(std::uint32_t id) const;

    // A state plays a clip at `speed`, times the float parameter `speedParameter` when given.
    int AddState(std::string name, const AnimationClip& clip, float speed = 1.0f,
                 std::uint32_t speedParameter = 0);
    int stateCount() const { return static_cast<int>(states_.size()); }
    // -1 when there is none.
    int FindState(std::string_view name) const;
    const std::string& stateName(int state) const;

    struct Condition {
        enum class Op : std::uint8_t { Equals, NotEquals, Greater, Less, Trigger };
        std::uint32_t parameter = 0;
        Op op = Op::Trigger;
        float value = 0.0f;  // compared with an int parameter as an int
    };
    static constexpr int kAnyState = -1;
    struct Transition {
        int from = kAnyState;
        int to = 0;
        std::vector<Condition> conditions;
        float duration = 0.15f;  // seconds of cross-fade
        // With a value in [0, 1] (or above, for more loops), only once the
        // state has played that much of its clip; negative: at any time.
        float exitTime = -1.0f;
        bool canEnterItself = false;
    };
    // Refused (logged) when a state or a parameter it names does not exist.
    bool AddTransition(Transition transition);

    using EnterHook = std::function<void(Animator&, int state)>;
    // Not from inside a hook (refused, logged).
    void OnStateEnter(int state, EnterHook hook);

    // Jumps to `state` with no fade; its enter hooks run.
    void Play(int state);
    int currentState() const { return current_; }
    // The state being faded into, or -1.
    int nextState() const { return next_; }
    bool inTransition() const { return next_ >= 0; }
    // Clip lengths played of the current state (1 = once through).
    float normalizedTime() const;

    // The figure it poses; none: it runs its states without posing anything.
    void SetFigure(JointedFigure* figure) { figure_ = figure; }
    const Pose& pose() const { return pose_; }

    void Update(float dt);
    void OnFrame() override;

private:
    struct Parameter {
        std::uint32_t id;
        ParameterType type;
        int intValue;
        float floatValue;
        bool trigger;
        std::string name;
    };
    struct State {
        std::string name;
        const AnimationClip* clip;
        float speed;
        std::uint32_t speedParameter;
        std::vector<EnterHook> hooks;
    };
    Parameter* Find(std::uint32_t id, ParameterType type, const char* use) const;
    bool CanAdd(std::string_view name) const;
    bool Holds(const Transition& t) const;
    void Take(const Transition& t);
    void Enter(int state);
    float Speed(const State& s) const;

    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    std::vector<Transition> transitions_;
    mutable std::vector<std::uint32_t> warned_;
    Ref<JointedFigure> figure_;
    Pose pose_;
    int current_ = -1;
    int next_ = -1;
    float time_ = 0.0f;
    float nextTime_ = 0.0f;
    float fade_ = 0.0f;
    float fadeDuration_ = 0.0f;
    bool started_ = false;
    int entering_ = 0;  // enter hooks running
};

}  // namespace dt
