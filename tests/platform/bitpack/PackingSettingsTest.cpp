/*
 * Checks that the first PackingSettings component stays in charge across scene loads, turns its
 * list entries into quantizers, and is gone once its object is destroyed. The scenes' build
 * functions create the components, so loading a second scene brings in a rival.
 */
#include "platform/bitpack/PackingSettings.h"

#include "platform/engine/LogCapture.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

// The list is filled after AddComponent returns, so the quantizers have to be built later than
// that. Entry 0 is usable, entry 1 is not.
void BuildSettings(float precision) {
    auto* settings = GameObject::Create("Packing")->AddComponent<PackingSettings>();
    settings->floatQuantizers = {{-1.0f, 1.0f, precision}, {1.0f, 0.0f, 0.1f}};
}

TEST_F(EngineTest, TheFirstSettingsSurviveSceneChangesAndLaterOnesRemoveThemselves) {
    engine.SetBuildList(
        {{"Menu", [](Scene&) { BuildSettings(0.001f); }}, {"City", [](Scene&) { BuildSettings(0.01f); }}});
    engine.LoadScene(0);
    PackingSettings* first = PackingSettings::Instance();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Quantizer(0), nullptr);
    EXPECT_EQ(first->Quantizer(0)->bits(), 11);

    engine.LoadScene(1);
    Frames(1);
    EXPECT_EQ(PackingSettings::Instance(), first);
    // The widths tell the two apart: 0.001 gives 2000 steps and 11 bits, 0.01 would give 200 steps
    // and 8.
    EXPECT_EQ(PackingSettings::Instance()->Quantizer(0)->bits(), 11);
    EXPECT_EQ(GameObject::FindAll<PackingSettings>(true).size(), 1u);
}

TEST_F(EngineTest, MissingAndRefusedEntriesGiveNoQuantizer) {
    engine.SetBuildList({{"Menu", [](Scene&) { BuildSettings(0.001f); }}});
    LogCapture log;
    engine.LoadScene(0);
    PackingSettings* settings = PackingSettings::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);  // entry 1 has its maximum below its minimum
    // Drops the line logged for entry 1, so the count of 3 covers just the lookups: a refused
    // entry, one past the end and a negative index.
    log.Clear();
    EXPECT_EQ(settings->Quantizer(1), nullptr);
    EXPECT_EQ(settings->Quantizer(2), nullptr);
    EXPECT_EQ(settings->Quantizer(-1), nullptr);
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Index is out of range. Check your defined float compressors."));
}

TEST_F(EngineTest, NoInstanceOnceTheSettingsAreGone) {
    engine.SetBuildList({{"Menu", [](Scene&) { BuildSettings(0.001f); }}});
    engine.LoadScene(0);
    ASSERT_NE(PackingSettings::Instance(), nullptr);
    GameObject::Destroy(PackingSettings::Instance()->gameObject());
    // No frame runs between Destroy and this check, so the instance has to be gone at once.
    EXPECT_EQ(PackingSettings::Instance(), nullptr);
}

}  // namespace
}  // namespace dt::test
