// The frame's written order: systems by their slot whatever the add order,
// physics-step calls by FixedStepOrder, and removals that do not rework the
// whole call list each time.
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

// Records its hooks as "<name>.<hook>".
class SlotSystem : public EngineSystem {
public:
    SlotSystem(SystemSlot slot, std::string name) : EngineSystem(slot), name_(std::move(name)) {}
    void OnFrameStart() override { Record("start"); }
    void OnFixedStepBegin(float) override { Record("begin"); }
    void OnFixedStep(float) override { Record("step"); }
    void OnRender() override { Record("render"); }
    void OnEndOfFrame() override { Record("end"); }

private:
    void Record(const char* hook) { Calls().push_back(name_ + "." + hook); }
    std::string name_;
};

std::vector<std::string> WithSuffix(const std::vector<std::string>& calls, const std::string& suffix) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.size() > suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(c.substr(0, c.size() - suffix.size()));
    return out;
}

TEST_F(EngineTest, SystemsRunInSlotOrderWhateverTheOrderTheyWereAddedIn) {
    SlotSystem other(SystemSlot::Other, "other"), network(SystemSlot::Network, "network"),
        prefs(SystemSlot::Prefs, "prefs"), renderer(SystemSlot::Renderer, "renderer"),
        physics(SystemSlot::Physics, "physics"), interface(SystemSlot::Interface, "interface"),
        input(SystemSlot::Input, "input"), window(SystemSlot::Window, "window");
    // Added last slot first, the way first use would add them.
    for (EngineSystem* s : std::initializer_list<EngineSystem*>{&other, &network, &prefs, &renderer, &physics,
                                                                &interface, &input, &window})
        engine.AddSystem(s);
    Frames(1, 0.02f);
    const std::vector<std::string> calls = Take();
    const Strings all{"window", "input", "interface", "physics", "renderer", "prefs", "network", "other"};
    EXPECT_EQ(WithSuffix(calls, ".start"), all);
    EXPECT_EQ(WithSuffix(calls, ".begin"), all);
    EXPECT_EQ(WithSuffix(calls, ".end"), all);
    // Every frame start comes before any physics step, every step before the render.
    EXPECT_EQ(calls.front(), "window.start");
    EXPECT_EQ(calls.back(), "other.end");
    for (EngineSystem* s : std::initializer_list<EngineSystem*>{&other, &network, &prefs, &renderer, &physics,
                                                                &interface, &input, &window})
        engine.RemoveSystem(s);
}

// Adds a system from inside its own frame-start hook.
class SystemAdder : public SlotSystem {
public:
    SystemAdder(EngineSystem* toAdd) : SlotSystem(SystemSlot::Renderer, "adder"), toAdd_(toAdd) {}
    void OnFrameStart() override {
        SlotSystem::OnFrameStart();
        Engine::Instance().AddSystem(toAdd_);
    }

private:
    EngineSystem* toAdd_;
};

TEST_F(EngineTest, ASystemAddedDuringAHookJoinsFromTheNextStepInItsSlot) {
    SlotSystem window(SystemSlot::Window, "window"), physics(SystemSlot::Physics, "physics");
    SystemAdder adder(&window);
    engine.AddSystem(&physics);
    engine.AddSystem(&adder);
    Frames(1, 0.02f);
    // Not called in the walk that added it (nor twice), then in its place.
    EXPECT_EQ(Take(), (Strings{"physics.start", "adder.start", "window.begin", "physics.begin", "adder.begin",
                               "window.step", "physics.step", "adder.step", "window.render", "physics.render",
                               "adder.render", "window.end", "physics.end", "adder.end"}));
    engine.RemoveSystem(&adder);
    engine.RemoveSystem(&physics);
    engine.RemoveSystem(&window);
}

struct Stepper : Component {
    FixedStepOrder order = FixedStepOrder::Default;
    std::string id;
    FixedStepOrder fixedStepOrder() const override { return order; }
    void OnFixedStep() override { Calls().push_back(id); }
};

TEST_F(EngineTest, PhysicsStepCallsRunDriverInputsThenBehavioursThenVehicles) {
    SlotSystem physics(SystemSlot::Physics, "physics");
    engine.AddSystem(&physics);
    const struct {
        FixedStepOrder order;
        const char* id;
    } added[] = {{FixedStepOrder::Vehicle, "car1"},        {FixedStepOrder::Default, "behaviour1"},
                 {FixedStepOrder::DriverInput, "driver1"}, {FixedStepOrder::Vehicle, "car2"},
                 {FixedStepOrder::DriverInput, "driver2"}, {FixedStepOrder::Default, "behaviour2"}};
    GameObject* o = GameObject::Create("Cars");
    for (const auto& a : added) {
        auto* s = o->AddComponent<Stepper>();
        s->order = a.order;
        s->id = a.id;
    }
    Frames(1, 0.0f);  // started, no step
    Take();
    Frames(1, 0.02f);
    EXPECT_EQ(Take(),
              (Strings{"physics.start", "physics.begin", "driver1", "driver2", "behaviour1", "behaviour2",
                       "car1", "car2", "physics.step", "physics.render", "physics.end"}));
    engine.RemoveSystem(&physics);
}

struct Ticker : Component {
    void OnFrame() override {}
    void OnFixedStep() override {}
};

// Tearing down every object outside a frame (as an unload or the program's end
// does) moves each call-list entry a bounded number of times, not once per
// removal before it.
TEST_F(EngineTest, RemovalOutsideAFrameDoesLinearWork) {
    constexpr int kObjects = 4000;
    for (int i = 0; i < kObjects; ++i) GameObject::Create("Object")->AddComponent<Ticker>();
    Frames(1);
    const std::int64_t before = engine.callListMoves();
    engine.ResetForTests();
    const std::int64_t moved = engine.callListMoves() - before;
    // Two lists of kObjects entries; each compaction at least halves a list.
    EXPECT_LE(moved, 2 * 2 * kObjects);
    EXPECT_EQ(engine.componentCount(), 0);
}

TEST_F(EngineTest, RemovalsOutsideAFrameLeaveTheCallOrderAsItWas) {
    std::vector<Probe*> probes;
    for (int i = 0; i < 8; ++i)
        probes.push_back(GameObject::Create("O")->AddComponent<Probe>("p" + std::to_string(i)));
    Frames(1, 0.0f);
    // More than half of them: the holes are closed on the way.
    for (int i : {1, 2, 4, 5, 6}) probes[static_cast<std::size_t>(i)]->SetEnabled(false);
    probes[2]->SetEnabled(true);  // back, at the end
    GameObject::Create("Late")->AddComponent<Probe>("late");
    Take();
    Frames(1, 0.0f);
    EXPECT_EQ(Take(), (Strings{"late.start", "p0.frame", "p3.frame", "p7.frame", "p2.frame", "late.frame",
                               "p0.late", "p3.late", "p7.late", "p2.late", "late.late"}));
}

}  // namespace
}  // namespace dt::test
