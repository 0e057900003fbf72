// NetworkView and NetStream on their own: typed stream items, typed remote-call
// handlers, and what happens when their owners go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "platform/net/NetworkView.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

// A default-constructed stream writes and one built from a list of items reads, so
// `writing.items()` stands in here for what would travel between peers. Items carry their type,
// and a read has to ask for the type that is next in line.
TEST(NetStreamTest, ReadsTypedItemsInOrderAndRefusesOthers) {
    NetStream writing;
    writing.Send(NetBytes{1, 2});
    writing.Send(std::int32_t{7});
    writing.Send(0.5f);
    writing.Send(Vec3(1.0f, 2.0f, 3.0f));
    std::int32_t ignored = 0;
    EXPECT_FALSE(writing.Receive(ignored)) << "a writing stream has nothing to read";
    ASSERT_EQ(writing.items().size(), 4u);

    NetStream reading(writing.items());
    float f = -1.0f;
    // A mismatched read must change neither the output nor the read position. The -1 set above
    // survives, and the byte array is still the next item when it is asked for by its own type
    // below.
    EXPECT_FALSE(reading.Receive(f)) << "the first item is a byte array";
    EXPECT_EQ(f, -1.0f);
    NetBytes bytes;
    std::int32_t i = 0;
    Vec3 v(0.0f);
    EXPECT_TRUE(reading.Receive(bytes));
    EXPECT_TRUE(reading.Receive(i));
    EXPECT_TRUE(reading.Receive(f));
    EXPECT_TRUE(reading.Receive(v));
    EXPECT_EQ(bytes, (NetBytes{1, 2}));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(v, Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(reading.Receive(i)) << "past the end";
    reading.Send(std::int32_t{1});
    EXPECT_EQ(reading.remaining(), 0u) << "a reading stream takes no items";
}

// An empty component that serves as a handler's owner, so that its destruction can be watched
// separately from the view's.
class Owner : public Component {};

class NetworkViewTest : public EngineTest {};

TEST_F(NetworkViewTest, HandlersGetTheirTypedArgumentsOrNothing) {
    NetworkView* view = GameObject::Create("View")->AddComponent<NetworkView>();
    std::vector<std::string> got;
    // The template arguments fix the number, order and types of the values the handler accepts. In
    // the recorded text the second part is the actor passed as an argument and the third is the
    // sender from the message info, so "hi/3/3" shows that both arrived.
    view->AddRpc<std::string, std::int32_t>(
        "Chat", nullptr, [&](const std::string& text, std::int32_t actor, const NetMessageInfo& info) {
            got.push_back(text + "/" + std::to_string(actor) + "/" + std::to_string(info.senderActor));
        });
    view->AddRpc<>("Go", nullptr, [&](const NetMessageInfo&) { got.push_back("go"); });

    LogCapture log;
    const NetMessageInfo from3{3, nullptr, view};
    // The first call matches. The next three fail on a missing argument, on swapped arguments, and
    // on a byte where a 32-bit integer is declared, since integers are not widened to fit.
    view->DispatchRpc("Chat", {NetValue("hi"), NetValue(std::int32_t{3})}, from3);
    view->DispatchRpc("Chat", {NetValue("hi")}, from3);
    view->DispatchRpc("Chat", {NetValue(std::int32_t{3}), NetValue("hi")}, from3);
    view->DispatchRpc("Chat", {NetValue("hi"), NetValue(std::uint8_t{3})}, from3);
    view->DispatchRpc("Go", {}, from3);
    // A handler without arguments refuses extra ones too. This is the fourth mismatch counted
    // below; the unknown name after it gets a different warning and stays out of that count.
    view->DispatchRpc("Go", {NetValue(true)}, from3);
    view->DispatchRpc("Nobody", {}, from3);
    EXPECT_EQ(got, (std::vector<std::string>{"hi/3/3", "go"}));
    int wrong = 0;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Warning && line.text.find("has the wrong arguments") != std::string::npos)
            ++wrong;
    EXPECT_EQ(wrong, 4);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "NetworkView 0: no handler for remote call 'Nobody'"));
}

TEST_F(NetworkViewTest, HandlersAndObservedComponentsGoWithTheirOwners) {
    struct Observer : Component, NetworkObserved {
        // The counter is reached through a pointer because the component is created by
        // AddComponent without arguments. It must be set before the first Serialize, which would
        // otherwise dereference null.
        int* calls = nullptr;
        void OnSerializeView(NetStream&, const NetMessageInfo&) override { ++*calls; }
    };
    GameObject* go = GameObject::Create("Car");
    NetworkView* view = go->AddComponent<NetworkView>();
    Owner* owner = GameObject::Create("Owner")->AddComponent<Owner>();
    int calls = 0, serialized = 0;
    // The owner sits on a different game object from the view, so destroying it leaves the view
    // alive and puts the handler's removal to the test.
    view->AddRpc<bool>("Lights", owner, [&](bool, const NetMessageInfo&) { ++calls; });
    Observer* observer = GameObject::Create("Observer")->AddComponent<Observer>();
    observer->calls = &serialized;
    view->AddObserved(observer);
    view->AddObserved(observer);
    EXPECT_EQ(view->observedCount(), 1) << "observed once";

    NetStream stream;
    view->Serialize(stream, {});
    view->DispatchRpc("Lights", {NetValue(true)}, {});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(serialized, 1);

    GameObject::Destroy(owner->gameObject());
    GameObject::Destroy(observer->gameObject());
    // The checks run after one frame, so the test does not demand that Destroy takes effect
    // immediately.
    Frames(1);
    LogCapture log;
    view->Serialize(stream, {});
    view->DispatchRpc("Lights", {NetValue(true)}, {});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(serialized, 1);
    EXPECT_EQ(view->observedCount(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "NetworkView 0: no handler for remote call 'Lights'"));
}

TEST_F(NetworkViewTest, SceneViewIdsAreBounded) {
    NetClient client;
    LogCapture log;
    // 1000 is the first id past the allowed range. The view is still created, but it falls back to
    // id 0, the id the log messages above show for a view made without one.
    NetworkView* bad = GameObject::Create("Bad")->AddComponent<NetworkView>(1000, &client);
    EXPECT_EQ(bad->viewId(), 0);
    EXPECT_TRUE(log.Contains(
        LogLevel::Error, "NetworkView: scene view ids are 1 to 999, not 1000; the view is not networked"));
    NetworkView* good = GameObject::Create("Good")->AddComponent<NetworkView>(12, &client);
    EXPECT_EQ(client.FindView(12), good);
    EXPECT_TRUE(good->isSceneView());
    EXPECT_TRUE(good->isMine()) << "out of a room, a scene view is the player's own";
    EXPECT_FALSE(good->Rpc("Lights", net::RpcTarget::Others, true)) << "not in a room";

    NetworkView* twin = GameObject::Create("Twin")->AddComponent<NetworkView>(12, &client);
    EXPECT_EQ(client.FindView(12), good) << "the first view keeps the id";
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Network: view id 12 is taken; the second view is not networked"));
    // Destroying the holder frees the id but does not hand it on: the lookup gives null and not
    // the twin, whose earlier refusal stands.
    GameObject::Destroy(good->gameObject());
    Frames(1);
    EXPECT_EQ(client.FindView(12), nullptr);
    (void)twin;
}

}  // namespace
}  // namespace dt::test
