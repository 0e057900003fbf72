// The main of every test program (dt_add_test): GoogleTest's, plus a listener
// that runs every registered between-tests reset (platform/engine/TestResets.h)
// before and after each test, so a test cannot start from another's leftovers
// or forget one of the resets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/TestResets.h"

namespace {

class ResetBetweenTests : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { dt::TestResets::RunAll(); }
    void OnTestEnd(const ::testing::TestInfo&) override { dt::TestResets::RunAll(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
    return RUN_ALL_TESTS();
}
