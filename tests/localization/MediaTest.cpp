/*
 * Checks that localized pictures and sounds reach the components that show and play them. The
 * fixture writes a small English data set with real PNG and WAV files, so each test runs the path
 * from a text id to the file named by that text and on to a material or an audio source. Pictures
 * are applied while an object is activated, so MakeSign configures the entity before it switches
 * the object on. Sounds are applied by a direct call to Apply.
 */
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "localization/MediaLocalization.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "tests/localization/LocalizationFixture.h"

using namespace drivetown;

namespace localization_test {
namespace {

using Lexicor::AudioLocalizableEntity;
using Lexicor::AudioLocalizationManager;
using Lexicor::TextureLocalizableEntity;
using Lexicor::TextureLocalizationManager;

class MediaTest : public LocalizationTest {
protected:
    // The base SetUp comes first because the files below are written under its root(). The texts
    // name the media without the data folder or an extension: "Pictures/sign" stands for
    // data/Pictures/sign.png. No file is written for "lost", and "nothing" has an entry without
    // text.
    void SetUp() override {
        LocalizationTest::SetUp();
        WriteSettings();
        Write("data/English/Data.xml",
              R"(<data><text id="sign">Pictures/sign</text><text id="voice">Sounds/hello</text>
                 <text id="nothing"></text><text id="lost">Pictures/lost</text></data>)");
        WritePng("data/Pictures/sign.png");
        WriteWav("data/Sounds/hello.wav");
    }
    void WritePng(const std::string& relative) {
        // stbi_write_png opens the path but creates no folders, so Write has to put the file in
        // place first.
        Write(relative, "");
        // One red and one green pixel, RGBA. The row stride passed below is 2 pixels * 4 bytes =
        // 8.
        const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};
        ASSERT_NE(stbi_write_png((root() / relative).c_str(), 2, 1, 4, pixels, 8), 0);
    }
    // A tenth of a second of 16-bit mono silence at 8000 Hz.
    void WriteWav(const std::string& relative) {
        const std::uint32_t frames = 800, rate = 8000, bytes = frames * 2;
        std::string wav = "RIFF";
        // The bytes are copied in the host's order, which matches WAV's little-endian fields on
        // little-endian machines.
        const auto u32 = [&wav](std::uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&wav](std::uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
        // The RIFF size counts what follows this field: 36 header bytes + 1600 sample bytes =
        // 1636.
        u32(36 + bytes);
        wav += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        wav += "data";
        u32(bytes);
        wav.append(bytes, '\0');
        Write(relative, wav);
    }
    // A renderer with two shared materials and an entity for `id` on slot `slot`.
    TextureLocalizableEntity* MakeSign(const std::string& id, int slot, bool shared) {
        GameObject()->AddComponent<TextureLocalizationManager>();
        dt::GameObject* object = dt::GameObject::Create("Sign");
        auto* renderer = object->AddComponent<dt::MeshRenderer>();
        renderer->SetSharedMaterials({first, second});
        // Switched off while the entity is filled in, so that activation below finds the id, slot
        // and material mode already set.
        object->SetActive(false);
        auto* entity = object->AddComponent<TextureLocalizableEntity>();
        entity->ID = id;
        entity->materialndex = slot;
        entity->useSharedMaterial = shared;
        object->SetActive(true);
        return entity;
    }
    // Each call creates another object, so a test that calls MakeSign in a loop gets a new manager
    // each time.
    static dt::GameObject* GameObject() { return dt::GameObject::Create("Localization"); }

    std::shared_ptr<dt::Material> first = std::make_shared<dt::Material>();
    std::shared_ptr<dt::Material> second = std::make_shared<dt::Material>();
};

TEST_F(MediaTest, APictureGoesToTheRenderersOwnCopyOfTheSlot) {
    TextureLocalizableEntity* entity = MakeSign("sign", 1, false);
    auto* renderer = entity->gameObject()->GetComponent<dt::MeshRenderer>();
    // Slot 1 now holds the renderer's copy, so reading it through sharedMaterial finds the picture
    // while `second` has none. Width 2 identifies sign.png.
    const std::shared_ptr<dt::Texture> texture = renderer->sharedMaterial(1)->GetTexture("_MainTex");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_TRUE(renderer->HasOwnMaterial(1));
    EXPECT_EQ(second->GetTexture("_MainTex"), nullptr) << "the shared material stays as it was";
    EXPECT_EQ(first->GetTexture("_MainTex"), nullptr);
}

TEST_F(MediaTest, WithSharedMaterialsThePictureGoesToTheSharedOne) {
    MakeSign("sign", 0, true);
    EXPECT_NE(first->GetTexture("_MainTex"), nullptr);
}

TEST_F(MediaTest, ASlotTheRendererDoesNotHaveChangesNothing) {
    // The renderer has slots 0 and 1, so 2 is just past the end and -1 just before the start.
    for (int slot : {2, -1}) {
        TextureLocalizableEntity* entity = MakeSign("sign", slot, false);
        auto* renderer = entity->gameObject()->GetComponent<dt::MeshRenderer>();
        EXPECT_FALSE(renderer->HasOwnMaterial(0) || renderer->HasOwnMaterial(1)) << slot;
        EXPECT_EQ(first->GetTexture("_MainTex"), nullptr) << slot;
        EXPECT_EQ(second->GetTexture("_MainTex"), nullptr) << slot;
    }
}

TEST_F(MediaTest, EmptyMissingOrUnknownPicturesClearTheTexture) {
    // The material starts with a texture, so a null afterwards proves that it was cleared and not
    // merely left unset.
    first->SetTexture("_MainTex", dt::Texture::Solid(dt::Vec4(1.0f)));
    for (const char* id : {"nothing", "no_such_id", "lost"}) {
        dt::LogCapture log;
        MakeSign(id, 0, true);
        EXPECT_EQ(first->GetTexture("_MainTex"), nullptr) << id;
        // An empty text or an unknown id is quiet; a text naming a file that does not exist logs
        // one line.
        EXPECT_EQ(log.Lines().size(), std::string(id) == "lost" ? 1u : 0u) << id;
        // Puts a texture back for the next id, which would otherwise find the material already
        // cleared.
        first->SetTexture("_MainTex", dt::Texture::Solid(dt::Vec4(1.0f)));
    }
}

TEST_F(MediaTest, ASoundBecomesTheSourcesClipAndPlaysWhenTheSourcePlaysOnCreation) {
    GameObject()->AddComponent<AudioLocalizationManager>();
    for (bool playOnCreation : {true, false}) {
        dt::GameObject* object = dt::GameObject::Create("Voice");
        auto* source = object->AddComponent<dt::AudioSource>();
        source->playOnCreation = playOnCreation;
        auto* entity = object->AddComponent<AudioLocalizableEntity>();
        entity->ID = "voice";
        // The object was active before the ID was set, so the sound is applied by hand.
        entity->Apply();
        ASSERT_NE(source->clip(), nullptr);
        // 800 frames / 8000 Hz = 0.1 s.
        EXPECT_NEAR(source->clip()->length(), 0.1f, 1e-4f);
        EXPECT_EQ(source->isPlaying(), playOnCreation);
    }
    // The way back: the manager turns a loaded clip into the text it came from.
    auto* manager = dt::GameObject::FindFirst<AudioLocalizationManager>();
    EXPECT_EQ(manager->WriteRaw(*manager->GetValue("voice")), "Sounds/hello");
}

}  // namespace
}  // namespace localization_test
