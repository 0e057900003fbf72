/*
 * Calls the operations of a component attached to a live game object and checks that each call
 * raises the matching static event with its arguments unchanged. The fixture subscribes one
 * journal to six events, the table-driven test presses one operation at a time, and the journal's
 * text lines are compared with the expected one. Engine and event lists are shared by the whole
 * process, so the fixture resets both before and after a test.
 */
#include "core/events/GlobalEventsBehaviour.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

using namespace drivetown;

namespace {

using Strings = std::vector<std::string>;

// Records what reaches the six events the behaviour raises.
struct Journal {
    Strings lines;
    void InCar(bool in, EnterExitCar* car) { lines.push_back("in car " + std::to_string(in) + Name(car)); }
    void Horn(dt::VehicleController* car) { lines.push_back("horn" + Name(car)); }
    void Interactive(bool visible) { lines.push_back("interactive " + std::to_string(visible)); }
    void Restart() { lines.push_back("restart"); }
    void Switch(int scene) { lines.push_back("switch " + std::to_string(scene)); }
    // Compares the pointer with null and does not dereference it, which lets the test pass made-up
    // addresses.
    static std::string Name(const void* p) { return p ? " car" : " none"; }
};

class GlobalEventsBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        dt::Engine::Instance().ResetForTests();
        GlobalEvents::ResetForTests();
        GlobalEvents::onPlayerInCarStateChanged.Subscribe(
            GlobalEvents::GlobalDelegate<bool, EnterExitCar*>::Bind<&Journal::InCar>(&journal));
        GlobalEvents::onCarHorn.Subscribe(
            GlobalEvents::GlobalDelegate<dt::VehicleController*>::Bind<&Journal::Horn>(&journal));
        GlobalEvents::onInteractiveUIVisible.Subscribe(
            GlobalEvents::GlobalDelegate<bool>::Bind<&Journal::Interactive>(&journal));
        GlobalEvents::onRestartPressed.Subscribe(
            GlobalEvents::GlobalDelegate<>::Bind<&Journal::Restart>(&journal));
        GlobalEvents::onIntentToSwitchScene.Subscribe(
            GlobalEvents::GlobalDelegate<int>::Bind<&Journal::Switch>(&journal));
        behaviour = dt::GameObject::Create("buttons")->AddComponent<GlobalEventsBehaviour>();
    }
    void TearDown() override {
        // The subscriptions hold the address of the fixture's journal, so they must be dropped
        // before the fixture is destroyed.
        GlobalEvents::ResetForTests();
        dt::Engine::Instance().ResetForTests();
    }
    Journal journal;
    GlobalEventsBehaviour* behaviour = nullptr;
};

TEST_F(GlobalEventsBehaviourTest, EachOperationRaisesItsEvent) {
    // These addresses belong to no object. They may be passed along and compared with null, but a
    // listener that dereferenced them would crash.
    auto* enterExit = reinterpret_cast<EnterExitCar*>(0x40);
    auto* vehicle = reinterpret_cast<dt::VehicleController*>(0x50);
    struct Case {
        std::function<void(GlobalEventsBehaviour&)> press;
        std::string raised;
    };
    const std::vector<Case> cases = {
        {[&](GlobalEventsBehaviour& b) { b.OnPlayerEnterCar(enterExit); }, "in car 1 car"},
        {[&](GlobalEventsBehaviour& b) { b.OnPlayerExitCar(enterExit); }, "in car 0 car"},
        {[&](GlobalEventsBehaviour& b) { b.OnPlayerExitCar(nullptr); }, "in car 0 none"},
        {[&](GlobalEventsBehaviour& b) { b.OnCarHorn(vehicle); }, "horn car"},
        {[](GlobalEventsBehaviour& b) { b.SetInteractiveUIVisible(true); }, "interactive 1"},
        {[](GlobalEventsBehaviour& b) { b.OnRestartPressed(); }, "restart"},
        {[](GlobalEventsBehaviour& b) { b.SwitchScene(3); }, "switch 3"},
    };
    for (const Case& c : cases) {
        journal.lines.clear();
        c.press(*behaviour);
        // Comparing the whole list, not just its last line, also catches an operation that raises
        // its event twice or raises a second one.
        EXPECT_EQ(journal.lines, Strings{c.raised});
    }
}

}  // namespace
