// The between-tests resets of every test program. The cases run in order in
// one process (dt_test_support_tests.one_process); CTest also runs each alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TestResets.h"

namespace {

// What a registered reset saw of the engine, and in which order resets ran.
std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}
int leftover = 1;  // as a previous test would leave it

// A reset of plain state: it runs after the engine's reset, whatever the order
// the two registered in.
[[maybe_unused]] const bool stateRegistered = dt::TestResets::Add([] {
    leftover = 0;
    Trace().push_back("objects left: " + std::to_string(dt::Engine::Instance().objectCount()));
});

TEST(ResetBetweenTestsTest, RegisteredResetsRunBeforeTheTest) {
    EXPECT_EQ(leftover, 0);
    leftover = 1;
}

TEST(ResetBetweenTestsTest, AnObjectLeftByATestIsDestroyedBeforeTheStateResets) {
    dt::GameObject::Create("left behind");
    dt::Engine::Instance().RunFrames(1, 1.0f / 60.0f);
    ASSERT_EQ(dt::Engine::Instance().objectCount(), 1);
    Trace().clear();
}

TEST(ResetBetweenTestsTest, TheNextTestStartsWithAnEmptyScene) {
    EXPECT_EQ(dt::Engine::Instance().objectCount(), 0);
    ASSERT_FALSE(Trace().empty());
    for (const std::string& line : Trace()) EXPECT_EQ(line, "objects left: 0");
}

}  // namespace
