// Random, Notification, Application, the log's quoting of outside data, and a
// determinism check over a whole run.
#include <cstdint>
#include <cstring>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

TEST(RandomTest, SameSeedSameSequenceOtherSeedOtherSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        // Once a difference is found, c is no longer drawn from. That does no harm, as nothing
        // later uses c, while a and b must be drawn in step.
        differs = differs || x != c.NextU32();
    }
    EXPECT_TRUE(differs);
    // Both generators are far into their sequences by now, so this also shows that seeding starts
    // a used generator afresh.
    a.Seed(7);
    b.Seed(7);
    EXPECT_EQ(a.Int(0, 1000000), b.Int(0, 1000000));
}

TEST(RandomTest, RangesStayInsideTheirBounds) {
    Random r(1);
    bool sawMin = false, sawMax = false;
    // The range holds only seven values, so this many draws should meet both ends, and the fixed
    // seed makes every run the same.
    for (int i = 0; i < 20000; ++i) {
        const int v = r.Int(-3, 4);
        ASSERT_GE(v, -3);
        // The upper bound of Int is excluded, so 3 is the largest result. Float may return its
        // upper bound, while Value stays below 1.
        ASSERT_LT(v, 4);
        sawMin = sawMin || v == -3;
        sawMax = sawMax || v == 3;
        const float f = r.Float(2.0f, 5.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 5.0f);
        const float u = r.Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
    EXPECT_TRUE(sawMin && sawMax);
    EXPECT_EQ(r.Int(5, 5), 5);  // empty range
    // An empty or reversed integer range gives the first argument, whereas Float accepts its
    // bounds in either order.
    EXPECT_EQ(r.Int(5, 2), 5);
    const float swapped = r.Float(5.0f, 2.0f);
    EXPECT_TRUE(swapped >= 2.0f && swapped <= 5.0f);
    // The width of this range is 2^32 - 1, which would overflow if it were worked out as a signed
    // 32-bit int.
    const int wide = r.Int(INT32_MIN, INT32_MAX);  // a range wider than int
    EXPECT_LT(wide, INT32_MAX);
}

TEST(NotificationTest, CallsInOrderAndToleratesChangesWhileInvoking) {
    Notification<int> n;
    n.Invoke(1);  // empty: nothing happens
    std::vector<std::string> calls;
    n.AddListener([&](int v) { calls.push_back("a" + std::to_string(v)); });
    const auto idB = n.AddListener([&](int v) {
        calls.push_back("b" + std::to_string(v));
        // Adds to the list while it is being called. The next listener then clears the list, so
        // neither this addition nor "d" gets its turn.
        n.AddListener([&](int w) { calls.push_back("late" + std::to_string(w)); });
    });
    n.AddListener([&](int v) {
        calls.push_back("c" + std::to_string(v));
        // This removes the listener that is running as well, so its function must stay usable
        // until the call returns.
        n.RemoveAllListeners();
    });
    n.AddListener([&](int v) { calls.push_back("d" + std::to_string(v)); });
    n.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2", "c2"}));
    EXPECT_EQ(n.listenerCount(), 0);

    calls.clear();
    const auto idA = n.AddListener([&](int v) { calls.push_back("a" + std::to_string(v)); });
    n.AddListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
    n.RemoveListener(idA);
    // An id must not be given out again: if the new "b" had the old number, this line would remove
    // it and "b3" would be missing.
    n.RemoveListener(idB);  // long gone: nothing happens
    n.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"b3"}));
}

TEST(NotificationTest, TextAndBoolArguments) {
    Notification<std::string> text;
    Notification<bool> flag;
    Notification<> plain;
    std::string got;
    bool on = false;
    int count = 0;
    text.AddListener([&](std::string s) { got = s; });
    flag.AddListener([&](bool b) { on = b; });
    plain.AddListener([&] { ++count; });
    // The literal is turned into a std::string for the listener, so no pointer to the caller's
    // text is passed on.
    text.Invoke("Ready");
    flag.Invoke(true);
    plain.Invoke();
    EXPECT_EQ(got, "Ready");
    EXPECT_TRUE(on);
    EXPECT_EQ(count, 1);
}

TEST(LogTest, OutsideDataIsQuotedEscapedAndClipped) {
    // Quote escapes quotation marks and backslashes, Clip leaves them alone, and both write a
    // newline as \x0a. Ten bytes with a limit of 4 leave 6 more. In the last row a cut at 4 would
    // split a two-byte character, so it moves back to 3 and leaves 3 of the 6 bytes.
    const struct {
        const char* name;
        // The row with the accent splits its literal before "f", because a hex escape takes in
        // every hex digit after it and f is one.
        std::string text;
        std::size_t max;
        std::string quoted, clipped;
    } cases[] = {
        {"short", "tps", 200, "\"tps\"", "tps"},
        {"quotes and controls", "a\"b\\c\nd", 200, "\"a\\\"b\\\\c\\x0ad\"", "a\"b\\c\\x0ad"},
        {"clipped", "abcdefghij", 4, "\"abcd\" (+6 more bytes)", "abcd (+6 more bytes)"},
        // Not inside the two bytes of the e acute.
        {"clipped at a character",
         "abc\xc3\xa9"
         "f",
         4, "\"abc\" (+3 more bytes)", "abc (+3 more bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Log::Quote(c.text, c.max), c.quoted);
        EXPECT_EQ(Log::Clip(c.text, c.max), c.clipped);
    }
    // A stored value of 20 MB makes a line of a few hundred bytes.
    const std::string huge(20u << 20, 'x');
    const std::string line = Log::Quote(huge);
    // The extra 40 bytes make room for the two quotation marks and the note with the number of
    // bytes left out.
    EXPECT_LE(line.size(), Log::kQuoteBytes + 40);
    EXPECT_NE(line.find("(+" + std::to_string(huge.size() - Log::kQuoteBytes) + " more bytes)"),
              std::string::npos);
}

TEST_F(EngineTest, ApplicationNamesAndQuitRequest) {
    EXPECT_EQ(Application::productName(), "Drivetown");
    EXPECT_FALSE(Application::version().empty());
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    // The quit request outlives the call that made it; without a reset it would still be set for
    // whatever runs next.
    engine.ResetForTests();
    EXPECT_FALSE(Application::quitRequested());
}

// Moves about at random each frame; the first ones spawn short-lived followers now and then.
struct Wanderer : Component {
    // Off for spawned followers, so they never spawn more and the number of objects cannot
    // snowball.
    bool spawns = false;
    void OnFixedStep() override {
        // All wanderers draw from one shared generator, so a change in the order of their calls
        // changes every later draw. That is how the run check notices such a change.
        Random& r = Random::Shared();
        transform()->Translate(Vec3(r.Float(-1, 1), 0, r.Float(-1, 1)) * Time::deltaTime());
    }
    void OnFrame() override {
        Random& r = Random::Shared();
        transform()->Rotate(Vec3(0, r.Float(0, 90) * Time::deltaTime(), 0));
        // The order of the two conditions matters: followers stop at the first and draw no number
        // for the second.
        if (spawns && r.Int(0, 20) == 0) {
            GameObject* o = GameObject::Create("Spawn");
            o->transform()->SetPosition(transform()->position());
            o->AddComponent<Wanderer>();
            GameObject::Destroy(o, r.Float(0.1f, 2.0f));
        }
    }
};

// Resets the engine, seeds the generator and only then loads the scene, so that every draw in the
// run comes after the seed. Everything left at the end is folded into one number.
std::uint64_t RunAndHash(std::uint64_t seed) {
    Engine& engine = Engine::Instance();
    engine.ResetForTests();
    Random::Shared().Seed(seed);
    engine.SetBuildList({{"Walk", [](Scene&) {
                              for (int i = 0; i < 5; ++i)
                                  GameObject::Create("W")->AddComponent<Wanderer>()->spawns = true;
                          }}});
    engine.LoadScene(0);
    // Ten seconds of game time, far longer than the 2 s a follower can live, so the run covers
    // both spawning and destroying.
    engine.RunFrames(600, 1.0f / 60.0f);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over every position and rotation
    // Folds in the exact bits, lowest byte first, so a difference in the last bit of one float
    // changes the input. Copying with memcpy reads those bits without breaking the aliasing rules.
    const auto mix = [&hash](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    // The hash depends on the order of this list, so the objects must come back in the same order
    // in both runs.
    for (Wanderer* w : GameObject::FindAll<Wanderer>(true)) {
        const Vec3 p = w->transform()->position();
        const Quat q = w->transform()->rotation();
        for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) mix(f);
    }
    mix(static_cast<float>(engine.objectCount()));
    return hash;
}

TEST_F(EngineTest, SameSeedGivesTheSameRun) {
    const std::uint64_t first = RunAndHash(5);
    EXPECT_EQ(RunAndHash(5), first);
    // Guards against a hash that ignores the run: a constant would pass the check above but not
    // this one.
    EXPECT_NE(RunAndHash(6), first);
}

}  // namespace
}  // namespace dt::test
