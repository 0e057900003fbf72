/*
 * Checks a process-wide store of values under string keys, where each value keeps the kind it was
 * put in with. Reads name a kind and a default, and the default comes back when the key is missing
 * or holds another kind. As the instance is shared, the fixture resets it before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/scenes/SceneTransaction.h"

using namespace drivetown;

namespace scenes_test {
namespace {

class SceneTransactionTest : public ::testing::Test {
protected:
    void SetUp() override { SceneTransaction::ResetForTests(); }
    void TearDown() override { SceneTransaction::ResetForTests(); }
    // Bound before SetUp runs, so it relies on the reset keeping the same instance.
    SceneTransaction& transaction = SceneTransaction::Instance();
};

TEST_F(SceneTransactionTest, AValueAnswersOnlyToItsOwnKind) {
    transaction.Put(SceneTransaction::ONLINE_TAG, true)
        .Put("level", 3)
        .Put("speed", 2.5f)
        .Put("name", "Downtown")
        .Put("ratio", 0.5);
    // ONLINE_TAG and the literal "online" are the same key.
    EXPECT_TRUE(transaction.Get<bool>("online", false));
    EXPECT_EQ(transaction.GetInt("online", -1), -1);
    EXPECT_EQ(transaction.GetInt("level", -1), 3);
    // Numbers are not converted: the int 3 read as a float gives the default.
    EXPECT_EQ(transaction.GetFloat("level", -1.0f), -1.0f);
    EXPECT_EQ(transaction.GetFloat("speed", -1.0f), 2.5f);
    EXPECT_EQ(transaction.GetString("name", "none"), "Downtown");  // a literal is kept as text
    EXPECT_EQ(transaction.GetFloat("ratio", -1.0f), -1.0f);        // a double is not a float
    EXPECT_EQ(transaction.GetString("missing", "none"), "none");
}

TEST_F(SceneTransactionTest, PutReplacesWhateverKindWasThere) {
    transaction.Put("online", 1).Put("online", false);
    EXPECT_EQ(transaction.GetInt("online", -1), -1);
    EXPECT_FALSE(transaction.Get<bool>("online", true));
}

TEST_F(SceneTransactionTest, PopRemovesTheKeyEvenOnAKindMismatch) {
    transaction.Put("online", true).Put("level", 2);
    // The key holds a bool, so the int default 7 is returned, yet the entry is gone afterwards.
    EXPECT_EQ(transaction.Pop<int>("online", 7), 7);
    EXPECT_FALSE(transaction.HasKey("online"));
    EXPECT_EQ(transaction.Pop<int>("level", 7), 2);
    EXPECT_FALSE(transaction.HasKey("level"));
}

TEST_F(SceneTransactionTest, RemoveAndClear) {
    transaction.Put("a", 1).Put("b", 2);
    // Remove returns the transaction, so calls can be chained.
    EXPECT_TRUE(transaction.Remove("a").HasKey("b"));
    EXPECT_FALSE(transaction.HasKey("a"));
    transaction.Clear();
    EXPECT_FALSE(transaction.HasKey("b"));
}

}  // namespace
}  // namespace scenes_test
