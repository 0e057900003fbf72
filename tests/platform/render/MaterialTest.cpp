// Material properties, per-renderer copies and property blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/LogCapture.h"
#include "platform/render/MeshRenderer.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt {
namespace {

// Checks how materials store properties, how textures refuse bad pictures, and how a renderer
// hands out materials and property blocks. The first tests need no engine and work on local
// objects, while the renderer tests use a fixture with one game object, one MeshRenderer and a
// shared "Paint" material. Their central rule is that asking a slot for its material puts a
// private copy there, whereas assigning a shared material or setting a block never writes to the
// shared one. Refusals are counted through a LogCapture that is created before the calls it has to
// record.
TEST(MaterialTest, PropertyIdsAreStableAndDistinct) {
    const int emission = Material::PropertyToId("_EmissionColor");
    EXPECT_EQ(Material::PropertyToId("_EmissionColor"), emission);
    EXPECT_NE(Material::PropertyToId("_Color"), emission);
    // Names are case-sensitive, so a different spelling gets its own id.
    EXPECT_NE(Material::PropertyToId("_emissioncolor"), emission);
    EXPECT_EQ(Material::PropertyName(emission), "_EmissionColor");
    EXPECT_EQ(Material::PropertyName(-5), "");
}

TEST(MaterialTest, ANewMaterialHasItsShadersPropertiesAtTheirDefaults) {
    const Material standard("Standard");
    EXPECT_EQ(standard.color(), Vec4(1.0f));
    EXPECT_TRUE(standard.HasProperty("_MainTex"));
    EXPECT_EQ(standard.GetColor("_EmissionColor"), Vec4(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(standard.GetFloat("_Glossiness"), 0.5f);
    EXPECT_EQ(standard.renderQueue(), Material::kDefaultQueue);
    EXPECT_FALSE(standard.isTransparent());

    const Material sky("Sky");
    EXPECT_TRUE(sky.HasProperty("_Tint"));
    EXPECT_TRUE(sky.HasProperty("_AtmosphereThickness"));

    // A shader the renderer does not know keeps only what is set on it.
    Material masked("QX/MaskedStandart(Specular setup)");
    EXPECT_FALSE(masked.HasProperty("_Color"));
    masked.SetColor("_MaskColor", Vec4(0, 1, 0, 1));
    EXPECT_TRUE(masked.HasProperty("_MaskColor"));
}

TEST(MaterialTest, APropertyHoldsOneKindAndReadsOfTheWrongKindGiveDefaults) {
    Material m("Standard");
    // The colour read that follows must give all zeros, not the 2.0 spread over four channels.
    // Setting a colour afterwards replaces the float, which then reads as 0 instead of 2.
    m.SetFloat("_Tint", 2.0f);
    EXPECT_EQ(m.GetColor("_Tint"), Vec4(0.0f));
    m.SetColor("_Tint", Vec4(0.5f));
    EXPECT_FLOAT_EQ(m.GetFloat("_Tint"), 0.0f);
    EXPECT_EQ(m.GetColor("_Tint"), Vec4(0.5f));

    EXPECT_FALSE(m.HasProperty("_Missing"));
    EXPECT_EQ(m.GetColor("_Missing"), Vec4(0.0f));
    EXPECT_EQ(m.GetTexture("_Missing"), nullptr);
    // The default scale is 1 rather than 0, so coordinates multiplied by it keep their value.
    EXPECT_EQ(m.GetTextureScale(Material::PropertyToId("_Missing")), Vec2(1.0f));

    const auto texture = Texture::Solid(Vec4(1, 0, 0, 1));
    // The offset is set before there is a texture, to show that assigning one later does not reset
    // it.
    m.SetTextureOffset("_MainTex", Vec2(0.25f, 0.5f));
    m.SetTexture("_MainTex", texture);
    EXPECT_EQ(m.GetTexture("_MainTex"), texture);
    EXPECT_EQ(m.GetTextureOffset(Material::PropertyToId("_MainTex")), Vec2(0.25f, 0.5f));
}

TEST(MaterialTest, CopyingPropertiesSetsTheOthersAndKeepsShaderQueueAndExtras) {
    Material finish("Standard", "Finish");
    finish.SetColor(Vec4(0, 0, 1, 1));
    finish.SetFloat("_Glossiness", 0.9f);
    Material body("ColorMask/Standard", "Body");
    body.SetRenderQueue(2100);
    // Finish has no _RedColor, so this value survives only if copying merges into the target
    // instead of clearing it first.
    body.SetColor("_RedColor", Vec4(1, 0, 0, 1));
    body.CopyPropertiesFrom(finish);
    EXPECT_EQ(body.color(), Vec4(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(body.GetFloat("_Glossiness"), 0.9f);
    EXPECT_EQ(body.GetColor("_RedColor"), Vec4(1, 0, 0, 1));
    EXPECT_EQ(body.shader(), "ColorMask/Standard");
    EXPECT_EQ(body.renderQueue(), 2100);
}

TEST(MaterialTest, RenderQueuesFrom2500AreTransparent) {
    Material m("Standard");
    // 2500 is the boundary value itself, so the comparison has to include it.
    m.SetRenderQueue(2500);
    EXPECT_TRUE(m.isTransparent());
    m.SetRenderQueue(-1);
    EXPECT_FALSE(m.isTransparent());
    // Here no queue is set at all: the shader alone makes the material transparent.
    EXPECT_TRUE(Material("Transparent").isTransparent());
}

TEST(TextureTest, BadPicturesAreRefused) {
    LogCapture log;
    EXPECT_EQ(Texture::Load("/no/such/picture.png"), nullptr);
    const auto notAPicture = std::filesystem::temp_directory_path() / "dt_not_a_picture.png";
    std::ofstream(notAPicture) << "plain text";
    EXPECT_EQ(Texture::Load(notAPicture), nullptr);
    std::filesystem::remove(notAPicture);

    Texture texture("Sign");
    // A picture needs four bytes per pixel, so 2 x 2 takes 16 and these 12 are too few.
    EXPECT_FALSE(texture.SetImage(Picture{2, 2, std::vector<std::uint8_t>(12)}));
    // The buffer has the right length for its width, so only the size limit can refuse this one.
    EXPECT_FALSE(texture.SetImage(
        Picture{Texture::kMaxSize + 1, 1, std::vector<std::uint8_t>((Texture::kMaxSize + 1) * 4)}));
    // The version counts accepted pictures only. Both refusals leave it at 0, and the first good
    // picture makes it 1.
    EXPECT_EQ(texture.version(), 0u);
    EXPECT_TRUE(texture.SetImage(Picture{1, 1, {1, 2, 3, 4}}));
    EXPECT_EQ(texture.version(), 1u);
    int errors = 0;
    for (const auto& line : log.Lines()) errors += line.level == LogLevel::Error ? 1 : 0;
    // One error for each refusal: the missing file, the text file, the short buffer and the
    // oversized picture.
    EXPECT_EQ(errors, 4);
}

class RendererMaterialTest : public test::EngineTest {
protected:
    void SetUp() override {
        // The base fixture is set up before the first game object is created.
        EngineTest::SetUp();
        renderer = GameObject::Create("Car")->AddComponent<MeshRenderer>();
    }
    MeshRenderer* renderer = nullptr;
    // Googletest builds a new fixture for each test, so every test starts with an unchanged paint.
    std::shared_ptr<Material> paint = std::make_shared<Material>("Standard", "Paint");
};

TEST_F(RendererMaterialTest, TheOwnCopyIsMadeOnceAndTakesTheSlot) {
    renderer->SetSharedMaterial(paint, 1);
    // Filling slot 1 first grows the list to two and leaves slot 0 empty.
    EXPECT_EQ(renderer->materialCount(), 2);
    EXPECT_EQ(renderer->material(0), nullptr);  // an empty slot has nothing to copy

    // The first call makes the copy and stores it in the slot. Later calls, and the shared getter
    // too, return that same object.
    const auto own = renderer->material(1);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, paint);
    EXPECT_EQ(own->name(), "Paint (Instance)");
    EXPECT_EQ(renderer->material(1), own);
    EXPECT_EQ(renderer->sharedMaterial(1), own);
    EXPECT_TRUE(renderer->HasOwnMaterial(1));

    own->SetColor(Vec4(1, 0, 0, 1));
    EXPECT_EQ(paint->color(), Vec4(1.0f));

    // Assigning a shared material replaces the copy, so the slot no longer counts as having its
    // own.
    renderer->SetSharedMaterial(paint, 1);
    EXPECT_FALSE(renderer->HasOwnMaterial(1));
    EXPECT_EQ(renderer->sharedMaterial(1), paint);
}

TEST_F(RendererMaterialTest, OwnCopiesAreNotSharedBetweenRenderers) {
    auto* other = GameObject::Create("Other car")->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(paint);
    other->SetSharedMaterial(paint);
    renderer->material()->SetColor(Vec4(1, 0, 0, 1));
    // This call makes the second renderer's copy, taken from the paint, which is still white
    // because the red went into the first renderer's copy.
    EXPECT_EQ(other->material()->color(), Vec4(1.0f));
    EXPECT_EQ(renderer->materials().size(), 1u);
}

TEST_F(RendererMaterialTest, ASlotBlockWinsOverTheRendererBlock) {
    // Both slots hold the same material, so a difference in colour can only come from the blocks.
    renderer->SetSharedMaterials({paint, paint});
    MaterialPropertyBlock all;
    all.SetColor("_Color", Vec4(0, 1, 0, 1));
    renderer->SetPropertyBlock(all);
    MaterialPropertyBlock second;
    second.SetColor("_Color", Vec4(0, 0, 1, 1));
    renderer->SetPropertyBlock(second, 1);

    const int color = Material::PropertyToId("_Color");
    ASSERT_NE(renderer->BlockFor(0), nullptr);
    EXPECT_EQ(renderer->BlockFor(0)->GetColor(color), Vec4(0, 1, 0, 1));
    EXPECT_EQ(renderer->BlockFor(1)->GetColor(color), Vec4(0, 0, 1, 1));
    EXPECT_EQ(renderer->GetPropertyBlock(1).GetColor(color), Vec4(0, 0, 1, 1));
    EXPECT_EQ(paint->color(), Vec4(1.0f));

    // An empty block removes the slot's own block, and slot 1 falls back to the green one set for
    // the whole renderer.
    renderer->SetPropertyBlock(MaterialPropertyBlock(), 1);
    EXPECT_EQ(renderer->BlockFor(1)->GetColor(color), Vec4(0, 1, 0, 1));
    renderer->ClearPropertyBlocks();
    EXPECT_EQ(renderer->BlockFor(0), nullptr);
    EXPECT_FALSE(renderer->HasPropertyBlock());
}

TEST_F(RendererMaterialTest, NegativeSlotsAreRefused) {
    LogCapture log;
    renderer->SetSharedMaterial(paint, -1);
    renderer->SetPropertyBlock(MaterialPropertyBlock(), -2);
    EXPECT_EQ(renderer->materialCount(), 0);
    EXPECT_EQ(renderer->sharedMaterial(-1), nullptr);
    // Two lines, one for each refused setter. Reading slot -1 just gives null.
    EXPECT_EQ(log.Lines().size(), 2u);
}

}  // namespace
}  // namespace dt
