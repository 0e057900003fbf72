/*
 * Pins down how the static events treat their listeners: the order of calls, duplicates, removal,
 * equality, and what happens when a list changes or a listener throws during a raise. Tests
 * subscribe delegates, raise through the static functions and compare a journal of strings. A
 * raise works on the listeners as they stood when it began, so changes made meanwhile count from
 * the next raise. The listener lists are static and outlive a test, so the fixture clears them on
 * both sides.
 */
#include "core/events/GlobalEvents.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace drivetown;

namespace {

using Strings = std::vector<std::string>;
using HornListener = GlobalEvents::GlobalDelegate<dt::VehicleController*>;
using RestartListener = GlobalEvents::GlobalDelegate<>;

// A listener target that writes "<name>.<handler>" into a shared journal.
struct Listener {
    // Keeps a reference to the caller's journal, so several listeners can write into one list and
    // their relative order can be checked. The journal must outlive the listener.
    Listener(std::string name, Strings& journal) : name(std::move(name)), journal(journal) {}
    std::string name;
    Strings& journal;
    void OnRestart() { journal.push_back(name + ".restart"); }
    void OnReload() { journal.push_back(name + ".reload"); }
    // Builds a new delegate on each call. Passing one to Unsubscribe still finds the earlier
    // registration, because delegates are matched by target and handler, not by identity.
    RestartListener Restart() { return RestartListener::Bind<&Listener::OnRestart>(this); }
};

class GlobalEventsTest : public ::testing::Test {
protected:
    void SetUp() override { GlobalEvents::ResetForTests(); }
    void TearDown() override { GlobalEvents::ResetForTests(); }
    Strings journal;
};

TEST_F(GlobalEventsTest, RaisingEveryEventWithoutListenersDoesNothing) {
    // An address with no object behind it is enough here, since with no listener subscribed
    // nothing looks at the argument.
    auto* car = reinterpret_cast<dt::VehicleController*>(0x10);
    EXPECT_NO_THROW({
        GlobalEvents::OnPlayerInCarStateChanged(true, nullptr);
        GlobalEvents::OnCarHorn(car);
        GlobalEvents::OnCarMusic(nullptr, true);
        GlobalEvents::OnQualitylevelChanged(2);
        GlobalEvents::SetInteractiveUIVisible(false);
        GlobalEvents::OnRestartPressed();
        GlobalEvents::OnIntentToSwitchScene(1);
        GlobalEvents::OnMissionStart(nullptr);
        GlobalEvents::OnMissionEnd(nullptr, false);
        GlobalEvents::OnCivilianDead(nullptr, nullptr);
        GlobalEvents::OnTrafficCarDestroyed(nullptr, nullptr);
        GlobalEvents::OnWatchedRefuelReward();
        GlobalEvents::OnRefuelCarInGasStation();
        GlobalEvents::OnPlayerArrested("hit_police");
        GlobalEvents::OnPlayerDrowned();
        GlobalEvents::OnCarBought(nullptr);
        GlobalEvents::OnWatchedSpeedUpDeliveryReward(nullptr);
        GlobalEvents::OnWorldItemPickedUp(nullptr);
        GlobalEvents::OnChatMessageSent("hi", nullptr);
    });
    EXPECT_FALSE(GlobalEvents::onCarHorn.HasListeners());
}

TEST_F(GlobalEventsTest, ListenersRunInSubscriptionOrderWithTheRaisedArguments) {
    Strings got;
    // Just the addresses of these elements matter: they give the two lambdas separate identities.
    // The values are not read, so they can stay uninitialised.
    int keys[2];
    GlobalEvents::onMissionEnd.Subscribe(
        GlobalEvents::GlobalDelegate<Mission*, bool>::Callable(&keys[0], [&](Mission* m, bool ok) {
            got.push_back("a " + std::to_string(m == nullptr) + std::to_string(ok));
        }));
    GlobalEvents::onMissionEnd.Subscribe(GlobalEvents::GlobalDelegate<Mission*, bool>::Callable(
        &keys[1], [&](Mission*, bool ok) { got.push_back("b " + std::to_string(ok)); }));

    GlobalEvents::OnMissionEnd(nullptr, true);

    // In "a 11" the first digit says that the mission pointer was null and the second is the
    // success flag, so both arguments are checked. The order of the lines shows that the first
    // subscriber ran first.
    EXPECT_EQ(got, (Strings{"a 11", "b 1"}));
}

TEST_F(GlobalEventsTest, DuplicatesRunTwiceAndUnsubscribeRemovesTheLastOccurrence) {
    Listener a("a", journal), b("b", journal);
    GlobalEvents::onRestartPressed.Subscribe(a.Restart());
    GlobalEvents::onRestartPressed.Subscribe(b.Restart());
    GlobalEvents::onRestartPressed.Subscribe(a.Restart());
    GlobalEvents::OnRestartPressed();
    EXPECT_EQ(journal, (Strings{"a.restart", "b.restart", "a.restart"}));

    journal.clear();
    // The list is a, b, a. Taking out the last match leaves a, b, while taking out the first would
    // leave b, a, so the order below tells the two apart.
    GlobalEvents::onRestartPressed.Unsubscribe(a.Restart());
    GlobalEvents::OnRestartPressed();
    EXPECT_EQ(journal, (Strings{"a.restart", "b.restart"}));
}

TEST_F(GlobalEventsTest, UnsubscribingAnAbsentListenerChangesNothing) {
    Listener a("a", journal), b("b", journal);
    GlobalEvents::onRestartPressed.Unsubscribe(a.Restart());
    EXPECT_FALSE(GlobalEvents::onRestartPressed.HasListeners());

    GlobalEvents::onRestartPressed.Subscribe(a.Restart());
    // Same handler as the subscribed one but another target, so it must not match.
    GlobalEvents::onRestartPressed.Unsubscribe(b.Restart());
    GlobalEvents::OnRestartPressed();
    EXPECT_EQ(journal, (Strings{"a.restart"}));
}

TEST_F(GlobalEventsTest, RemovingTheOnlyListenerLeavesNoList) {
    Listener a("a", journal);
    GlobalEvents::onRestartPressed.Subscribe(a.Restart());
    GlobalEvents::onRestartPressed.Unsubscribe(a.Restart());
    EXPECT_FALSE(GlobalEvents::onRestartPressed.HasListeners());
    // Raising after the list has gone must behave like raising an event that never had a listener.
    GlobalEvents::OnRestartPressed();
    EXPECT_TRUE(journal.empty());
}

TEST_F(GlobalEventsTest, ListenersAreEqualOnlyWhenTargetAndOperationMatch) {
    Listener a("a", journal), b("b", journal);
    const auto aRestart = RestartListener::Bind<&Listener::OnRestart>(&a);
    EXPECT_EQ(aRestart, RestartListener::Bind<&Listener::OnRestart>(&a));
    EXPECT_FALSE(aRestart == RestartListener::Bind<&Listener::OnReload>(&a));
    EXPECT_FALSE(aRestart == RestartListener::Bind<&Listener::OnRestart>(&b));

    int key = 0, otherKey = 0;
    // The two lambdas have different types and still give equal delegates, because for a callable
    // the key address alone decides. Reusing a key for two unrelated callables would make them
    // interchangeable to Unsubscribe.
    EXPECT_EQ(RestartListener::Callable(&key, [] {}), RestartListener::Callable(&key, [] {}));
    EXPECT_FALSE(RestartListener::Callable(&key, [] {}) == RestartListener::Callable(&otherKey, [] {}));

    // Unsubscribing a's other handler or b's same handler leaves a's registration.
    GlobalEvents::onRestartPressed.Subscribe(aRestart);
    GlobalEvents::onRestartPressed.Unsubscribe(RestartListener::Bind<&Listener::OnReload>(&a));
    GlobalEvents::onRestartPressed.Unsubscribe(RestartListener::Bind<&Listener::OnRestart>(&b));
    EXPECT_EQ(GlobalEvents::onRestartPressed.ListenerCount(), 1u);
}

// A target bound through a base class pointer is the same target.
struct Base {
    virtual ~Base() = default;
    int baseData = 0;
};
struct Handler {
    virtual ~Handler() = default;
    void OnRestart() { ++calls; }
    int calls = 0;
};
// Handler is the second base, so its part of the object typically starts at a different address
// than the Derived object itself. The delegate has to compare the pointer after conversion to
// Handler for the next test to pass.
struct Derived : Base, Handler {};

TEST_F(GlobalEventsTest, ABaseClassPointerNamesTheSameTarget) {
    Derived d;
    GlobalEvents::onRestartPressed.Subscribe(RestartListener::Bind<&Handler::OnRestart>(&d));
    // Subscribed through a Derived pointer and removed through a Handler pointer to the same
    // object, so a comparison of the unconverted addresses would miss it.
    GlobalEvents::onRestartPressed.Unsubscribe(
        RestartListener::Bind<&Handler::OnRestart>(static_cast<Handler*>(&d)));
    EXPECT_FALSE(GlobalEvents::onRestartPressed.HasListeners());
}

// Waits in a start trigger for the horn, then stops listening before it acts.
struct HornWaiter {
    int heard = 0;
    void Arm() { GlobalEvents::onCarHorn.Subscribe(HornListener::Bind<&HornWaiter::OnCarHorn>(this)); }
    // Removes its own registration while the event is still calling its listeners. The raise must
    // neither skip the next listener nor use a list entry that has gone.
    void OnCarHorn(dt::VehicleController*) {
        GlobalEvents::onCarHorn.Unsubscribe(HornListener::Bind<&HornWaiter::OnCarHorn>(this));
        ++heard;
    }
};

TEST_F(GlobalEventsTest, AListenerThatUnsubscribesItselfLetsTheRaiseFinish) {
    HornWaiter waiter;
    Strings after;
    int key = 0;
    waiter.Arm();
    GlobalEvents::onCarHorn.Subscribe(
        HornListener::Callable(&key, [&](dt::VehicleController*) { after.push_back("after"); }));

    // In the first raise both the waiter and the callable behind it run; in the second just the
    // callable does. That gives one horn heard and two "after" entries.
    GlobalEvents::OnCarHorn(nullptr);
    GlobalEvents::OnCarHorn(nullptr);

    EXPECT_EQ(waiter.heard, 1);
    EXPECT_EQ(after, (Strings{"after", "after"}));
}

TEST_F(GlobalEventsTest, UnsubscribingAnotherListenerDuringARaiseDoesNotShortenIt) {
    Listener b("b", journal);
    int key = 0;
    // This listener comes first and removes b before b's turn. The running raise still calls b,
    // and the one after it does not.
    GlobalEvents::onRestartPressed.Subscribe(
        RestartListener::Callable(&key, [&] { GlobalEvents::onRestartPressed.Unsubscribe(b.Restart()); }));
    GlobalEvents::onRestartPressed.Subscribe(b.Restart());

    GlobalEvents::OnRestartPressed();
    EXPECT_EQ(journal, (Strings{"b.restart"}));
    GlobalEvents::OnRestartPressed();
    // The journal is not cleared between the raises, so a single entry means that the second raise
    // added nothing.
    EXPECT_EQ(journal, (Strings{"b.restart"}));
}

TEST_F(GlobalEventsTest, AListenerSubscribedDuringARaiseRunsFromTheNextRaise) {
    Listener late("late", journal);
    int key = 0;
    bool subscribed = false;
    GlobalEvents::onRestartPressed.Subscribe(RestartListener::Callable(&key, [&] {
        journal.push_back("first");
        // The flag keeps the second raise from subscribing the late listener again, so at most one
        // registration is made.
        if (!subscribed) GlobalEvents::onRestartPressed.Subscribe(late.Restart());
        subscribed = true;
    }));

    GlobalEvents::OnRestartPressed();
    EXPECT_EQ(journal, (Strings{"first"}));
    GlobalEvents::OnRestartPressed();
    EXPECT_EQ(journal, (Strings{"first", "first", "late.restart"}));
}

TEST_F(GlobalEventsTest, AnExceptionStopsTheRaiseAndReachesTheRaiser) {
    int keys[3] = {};
    Strings got;
    using Arrest = GlobalEvents::GlobalDelegate<std::string>;
    GlobalEvents::onPlayerArrested.Subscribe(
        Arrest::Callable(&keys[0], [&](const std::string& reason) { got.push_back(reason); }));
    GlobalEvents::onPlayerArrested.Subscribe(
        Arrest::Callable(&keys[1], [](const std::string&) { throw std::runtime_error("listener failed"); }));
    GlobalEvents::onPlayerArrested.Subscribe(
        Arrest::Callable(&keys[2], [&](const std::string&) { got.push_back("never"); }));

    // The first listener has already recorded its reason when the second throws, and the third is
    // not reached. Effects of listeners that ran before the exception are not undone.
    EXPECT_THROW(GlobalEvents::OnPlayerArrested("speed_limit_reached"), std::runtime_error);
    EXPECT_EQ(got, (Strings{"speed_limit_reached"}));
    // A throwing listener stays subscribed, as do the others, so the next raise would call it
    // again.
    EXPECT_EQ(GlobalEvents::onPlayerArrested.ListenerCount(), 3u);
}

TEST_F(GlobalEventsTest, EventsNoComponentRaisesStillDeliverToTheirListeners) {
    int keys[3] = {};
    Strings got;
    // Made-up addresses again: the listeners compare them with what they receive and do not
    // dereference them.
    auto* car = reinterpret_cast<CarState*>(0x20);
    auto* player = reinterpret_cast<PlayerHolder*>(0x30);
    GlobalEvents::onCarBought.Subscribe(GlobalEvents::GlobalDelegate<CarState*>::Callable(
        &keys[0], [&](CarState* c) { got.push_back(c == car ? "bought" : "wrong car"); }));
    GlobalEvents::onWatchedSppedUpDeliveryReward.Subscribe(GlobalEvents::GlobalDelegate<CarState*>::Callable(
        &keys[1], [&](CarState* c) { got.push_back(c == car ? "sped up" : "wrong car"); }));
    GlobalEvents::onChatMessageSent.Subscribe(
        GlobalEvents::GlobalDelegate<std::string, PlayerHolder*>::Callable(
            &keys[2],
            [&](const std::string& m, PlayerHolder* p) { got.push_back(p == player ? m : "wrong player"); }));

    GlobalEvents::OnCarBought(car);
    GlobalEvents::OnWatchedSpeedUpDeliveryReward(car);
    GlobalEvents::OnChatMessageSent("hello", player);

    EXPECT_EQ(got, (Strings{"bought", "sped up", "hello"}));
}

}  // namespace
