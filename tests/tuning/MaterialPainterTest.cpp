/*
 * Checks how a renderer gets painted without changing other renderers that use the same material.
 * One group of tests follows the private copy that GetInstance puts into a slot, together with the
 * cache the caller keeps for it. The rest check which colour properties each shader name leads to,
 * and when a call copies, writes in place or shares. Renderers come from one helper, so a test
 * decides about sharing by passing one material pointer to it twice or not.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "tests/platform/engine/EngineFixture.h"
#include "tuning/MaterialPainter.h"

using namespace drivetown;

namespace {

class MaterialPainterTest : public dt::test::EngineTest {
protected:
    // Puts the material into slot 0 of a renderer on a new object. The pointer itself is handed
    // on, so two calls with the same one give two renderers that share it.
    dt::MeshRenderer* Renderer(const char* name, std::shared_ptr<dt::Material> material) {
        auto* renderer = dt::GameObject::Create(name)->AddComponent<dt::MeshRenderer>();
        renderer->SetSharedMaterial(std::move(material), 0);
        return renderer;
    }
};

TEST_F(MaterialPainterTest, GivesTheRendererItsOwnCopyOnceAndLeavesTheSharedMaterialAlone) {
    auto shared = std::make_shared<dt::Material>("Standard", "lamp");
    dt::MeshRenderer* left = Renderer("left", shared);
    dt::MeshRenderer* right = Renderer("right", shared);

    std::shared_ptr<dt::Material> cache;
    // The cache starts out null and this first call fills it. The copy also takes the place of the
    // shared material in slot 0.
    auto own = MaterialPainter::GetInstance(left, 0, cache);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(cache, own);
    EXPECT_EQ(left->sharedMaterial(0), own);

    // Later calls, with the cache or without, hand out the same copy.
    EXPECT_EQ(MaterialPainter::GetInstance(left, 0, cache), own);
    // Without a cache the copy is recognised from the slot alone; a second copy here would lose
    // the colours already set on the first.
    EXPECT_EQ(MaterialPainter::GetInstance(left, 0), own);

    own->SetColor("_EmissionColor", dt::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // The colour written to the copy does not show in the shared material, which the right
    // renderer still holds, so lighting one lamp leaves the other dark.
    EXPECT_EQ(shared->GetColor("_EmissionColor"), dt::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(right->sharedMaterial(0), shared);
}

TEST_F(MaterialPainterTest, AStaleCacheIsReplacedWhenTheSlotGetsAnotherMaterial) {
    dt::MeshRenderer* renderer = Renderer("lamp", std::make_shared<dt::Material>());
    std::shared_ptr<dt::Material> cache;
    auto first = MaterialPainter::GetInstance(renderer, 0, cache);

    auto replacement = std::make_shared<dt::Material>();
    replacement->SetColor(dt::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    renderer->SetSharedMaterial(replacement, 0);
    // The cache still holds the first copy while the slot holds the replacement. A cached copy
    // counts only as long as it is the one in the slot, so a new copy is made from the
    // replacement, with its colour of 0.2, 0.4, 0.6, and the cache is overwritten.
    auto second = MaterialPainter::GetInstance(renderer, 0, cache);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(second, replacement);
    EXPECT_EQ(second->color(), replacement->color());
    EXPECT_EQ(cache, second);
}

TEST_F(MaterialPainterTest, NothingForAMissingRendererOrSlot) {
    dt::MeshRenderer* renderer = Renderer("lamp", std::make_shared<dt::Material>());
    renderer->SetSharedMaterial(nullptr, 2);  // slot 1 and 2 exist but are empty
    std::shared_ptr<dt::Material> cache;
    EXPECT_EQ(MaterialPainter::GetInstance(nullptr, 0, cache), nullptr);
    // A negative slot, an empty one (1) and one past the end (7) are refused like a missing
    // renderer, and none of the calls may put anything into the cache.
    EXPECT_EQ(MaterialPainter::GetInstance(renderer, -1, cache), nullptr);
    EXPECT_EQ(MaterialPainter::GetInstance(renderer, 1, cache), nullptr);
    EXPECT_EQ(MaterialPainter::GetInstance(renderer, 7, cache), nullptr);
    EXPECT_EQ(cache, nullptr);
}

}  // namespace

namespace {

// Each shader family takes the colour in its own properties; a copy leaves the
// original alone.
TEST_F(MaterialPainterTest, ColoursGoWhereTheShaderFamilyReadsThem) {
    using Mode = MaterialPainter::ColorMode;
    // One row per shader name: the mode it maps to and the properties that must take the colour.
    // ColorMask is the row with several, and all four get the same colour.
    const struct {
        const char* shader;
        Mode mode;
        std::vector<const char*> written;
    } cases[] = {
        {"QX/MaskedStandart(Specular setup)", Mode::Mask, {"_MaskColor"}},
        {"Custom/StandardColor3 (Specular setup)", Mode::Mask, {"_MaskColor"}},
        {"ColorMask/Standard", Mode::ColorMask, {"_RedColor", "_BlueColor", "_GreenColor", "_AlphaColor"}},
        {"Standard", Mode::Default, {"_Color"}},
    };
    const dt::Vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    for (const auto& c : cases) {
        EXPECT_EQ(MaterialPainter::GetColorMode(c.shader), c.mode) << c.shader;
        auto original = std::make_shared<dt::Material>(c.shader, "m");
        // The last argument asks for a copy. This has to be checked before the call with false,
        // which paints the original itself and returns it; after that the original is red and
        // could no longer prove that it was left alone.
        const auto copy = MaterialPainter::ApplyColor(original, red, true);
        ASSERT_NE(copy, original) << c.shader;
        for (const char* property : c.written) {
            EXPECT_EQ(copy->GetColor(property), red) << c.shader << " " << property;
            EXPECT_NE(original->GetColor(property), red) << c.shader << " " << property;
        }
        EXPECT_EQ(MaterialPainter::ApplyColor(original, red, false), original);
        EXPECT_EQ(original->GetColor(c.written.front()), red) << c.shader;
        dt::MaterialPropertyBlock block;
        MaterialPainter::ApplyColor(block, c.shader, red);
        // A property block has no shader of its own, so the name is passed in. Checking the last
        // property here and the first one above covers both ends of the ColorMask row.
        EXPECT_EQ(block.GetColor(dt::Material::PropertyToId(c.written.back())), red) << c.shader;
    }
}

TEST_F(MaterialPainterTest, ApplyMaterialCopiesIntoTheOwnMaterialOrSharesIt) {
    auto shared = std::make_shared<dt::Material>("Standard", "body");
    dt::MeshRenderer* one = Renderer("one", shared);
    dt::MeshRenderer* two = Renderer("two", shared);
    auto paint = std::make_shared<dt::Material>("Standard", "paint");
    paint->SetColor(dt::Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    paint->SetFloat("_Glossiness", 0.9f);
    // With false the values of the paint, colour and _Glossiness alike, are copied into the
    // renderer's own material. With true, further down, the slot holds the paint object itself, so
    // later changes to the paint would show on that renderer.
    MaterialPainter::ApplyMaterial(paint, 0, one, false);
    EXPECT_EQ(one->material()->color(), paint->color());
    EXPECT_FLOAT_EQ(one->material()->GetFloat("_Glossiness"), 0.9f);
    EXPECT_NE(one->sharedMaterial(), paint);
    EXPECT_NE(two->material()->color(), paint->color()) << "the sibling keeps the shared material";
    MaterialPainter::ApplyMaterial(paint, 0, two, true);
    EXPECT_EQ(two->sharedMaterial(), paint);
    MaterialPainter::ApplyMaterial(paint, -1, two, false);  // refused quietly
    // Neither the bad slot nor the missing paint may clear the slot, which still holds the paint
    // shared just before.
    MaterialPainter::ApplyMaterial(nullptr, 0, two, false);
    EXPECT_EQ(two->sharedMaterial(), paint);
}

}  // namespace
