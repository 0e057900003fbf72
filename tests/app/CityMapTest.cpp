// The city's maps: the picture drawn from the layout lies under the maps'
// projection of the same places, and the places and the parked car have icons.
#include <gtest/gtest.h>

#include <string>

#include "SceneTestFixture.h"
#include "core/player/PlayerCar.h"
#include "map/InteractiveMap.h"
#include "platform/ui/Image.h"
#include "scenes/CityLayoutHolder.h"
#include "scenes/CityMap.h"

namespace {

using app_test::CitySceneFixture;

// Checks that the city's two maps agree with the layout they depict. SetUp loads the city and
// sorts the interactive maps into the minimap and the full map by type. The picture test projects
// world points with each map's own CalculateScreenPosition and reads the texture pixel found
// there, so an error in either the drawing or the projection shows up as a wrong colour. The icon
// test compares the projected places with the layout's lots, and a separate table test covers the
// naming rule behind them.
class CityMapTest : public CitySceneFixture {
protected:
    void SetUp() override {
        CitySceneFixture::SetUp();
        dt::Engine::Instance().LoadScene(build_index::kCity);
        Frames(2);
        holder = dt::GameObject::FindFirst<CityLayoutHolder>();
        ASSERT_NE(holder, nullptr);
        // The conditional picks which member is assigned: a DYNAMIC map becomes minimap, and any
        // other type becomes fullMap.
        for (InteractiveMap* m : dt::GameObject::FindAll<InteractiveMap>(true))
            (m->type == InteractiveMap::MapType::DYNAMIC ? minimap : fullMap) = m;
        ASSERT_NE(minimap, nullptr);
        ASSERT_NE(fullMap, nullptr);
    }

    // The picture's colour under the map position of a world point.
    dt::Vec4 ColourAt(const InteractiveMap& map, const dt::Vec3& world) const {
        const auto* image = map.minimapRect->gameObject()->GetComponent<dt::Image>();
        const dt::UiTexture& texture = *image->sprite.texture;
        const dt::UiRect rect = map.minimapRect->rect();
        const dt::Vec3 p = map.CalculateScreenPosition(world);
        // The position within the rect is scaled to texture columns. With rect.x = -100, a width
        // of 200 and a texture 400 wide, p.x = 50 gives 150 / 200 * 400 = column 300.
        const int x = static_cast<int>((p.x - rect.x) / rect.width * static_cast<float>(texture.width));
        // Rows count down from the top while the rect's y grows upwards, so the distance is taken
        // from the top edge. With rect.y = -100, height 200 and 400 rows, p.y = 50 gives 50 / 200
        // * 400 = row 100.
        const int y =
            static_cast<int>((rect.y + rect.height - p.y) / rect.height * static_cast<float>(texture.height));
        // A point off the picture returns -1 in each channel, a value no pixel can produce, so the
        // comparison fails instead of reading outside the texture.
        if (x < 0 || y < 0 || x >= texture.width || y >= texture.height) return dt::Vec4(-1.0f);
        // Pixels are stored row by row, four bytes each.
        const std::uint8_t* px = &texture.rgba[(static_cast<std::size_t>(y) * texture.width + x) * 4];
        return dt::Vec4(px[0], px[1], px[2], px[3]) / 255.0f;
    }

    // One step of an 8-bit channel is about 0.004, so the tolerance absorbs rounding to bytes but
    // not a visibly different colour.
    static bool Same(const dt::Vec4& a, const dt::Vec4& b) { return glm::length(a - b) < 0.01f; }

    CityLayoutHolder* holder = nullptr;
    InteractiveMap* minimap = nullptr;
    InteractiveMap* fullMap = nullptr;
};

TEST_F(CityMapTest, ThePictureShowsTheLayoutWhereTheMapsProjectIt) {
    const CityLayout& city = holder->layout;
    // The full map as the map button opens it.
    fullMap->transform()->parent()->gameObject()->SetActive(true);
    // The full map sits under a closed parent, so the test makes sure that opening it really
    // enabled the map before projecting through it.
    ASSERT_TRUE(fullMap->isActiveAndEnabled());
    for (const InteractiveMap* map : {minimap, fullMap}) {
        for (const CityStreet& street : city.streets)
            EXPECT_TRUE(Same(ColourAt(*map, street.area.center()), city_map::kStreet)) << street.from;
        for (const CityBuilding& building : city.buildings)
            EXPECT_TRUE(Same(ColourAt(*map, building.box.center()), city_map::kBuilding)) << building.block;
        for (const CityBlock& block : city.blocks) {
            // Only park blocks have one expected colour at their centre; the others are covered
            // through their buildings.
            if (block.park) {
                EXPECT_TRUE(Same(ColourAt(*map, block.inner.center()), city_map::kPark));
            }
        }
        EXPECT_TRUE(Same(ColourAt(*map, city.harbour.water.center()), city_map::kWater));
    }
}

TEST_F(CityMapTest, PlacesByFamilyAndTheParkedCarHaveIconsOnBothMaps) {
    const CityLayout& city = holder->layout;
    int shown = 0;
    for (MapProjectable* place : dt::GameObject::FindAll<PlaceMapProjectable>()) {
        EXPECT_NE(minimap->IconOf(*place), nullptr) << place->gameObject()->name();
        EXPECT_NE(fullMap->IconOf(*place), nullptr) << place->gameObject()->name();
        ++shown;
    }
    int expected = 0;
    // Each comparison adds 1 for a lot that belongs to a family and 0 otherwise. Matching this
    // with shown catches a lot without a place as well as a place too many.
    for (const CityLot& lot : city.lots)
        expected += city_map::FamilyOfLot(lot.name) != city_map::PlaceFamily::None;
    EXPECT_EQ(shown, expected);
    EXPECT_GE(expected, 4) << "two gas stations, the service and the delivery job at least";

    // A fresh start is on foot beside the car: the car shows.
    auto* car = dt::GameObject::FindFirst<CarMapProjectable>();
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->IsProjeted());
    EXPECT_NE(minimap->IconOf(*car), nullptr);
    EXPECT_EQ(minimap->target.get(), PlayerCar::Player()->transform()) << "the minimap follows the walker";
}

// Needs no scene, as the family comes from the name alone. The pairs guard against matching too
// loosely: police_post_1 is Police but police_blinker_pickup is None, and delivery_start is a
// Mission while delivery_finish is None.
TEST(CityMapFamilies, LotsAreShownByTheFamilyTheirNameSays) {
    const struct {
        const char* lot;
        city_map::PlaceFamily family;
    } cases[] = {
        {"gas_station_2", city_map::PlaceFamily::GasStation},
        {"car_service", city_map::PlaceFamily::CarService},
        {"delivery_start", city_map::PlaceFamily::Mission},
        {"delivery_finish", city_map::PlaceFamily::None},
        {"police_post_1", city_map::PlaceFamily::Police},
        {"police_blinker_pickup", city_map::PlaceFamily::None},
        {"money_pickup_3", city_map::PlaceFamily::None},
        {"robbery_start", city_map::PlaceFamily::Mission},
    };
    for (const auto& c : cases) EXPECT_EQ(city_map::FamilyOfLot(c.lot), c.family) << c.lot;
}

}  // namespace
