// The map and the minimap: projection through the reference points, the zoom
// and its limits, the pan, icons held on the window's rim, a car's icon with
// the player in it, and the zoom text.
#include "map/InteractiveMap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/events/GlobalEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"

using namespace drivetown;

namespace {

// Side of the square window. The picture is centred in it, so the window reaches 200 units from
// its middle each way.
constexpr float kMaskSize = 400.0f;
// Side of an icon before its own scale. Half of it is kept free at the rim so that the whole icon
// stays inside.
constexpr float kIconSize = 20.0f;

// A window of 400 x 400 on a canvas, a picture of 800 x 800 in it with the
// icons' container, and two reference points: world (0, 0, 0) is map
// (-200, -100) and world (100, 0, 200) is map (200, 100): 4 map units per
// metre along x, 1 along z.
class InteractiveMapTest : public ::testing::Test {
protected:
    // Builds the scene but leaves the map object switched off, so a test can still change fields,
    // reference points or the player before it calls Open.
    void SetUp() override {
        dt::GameObject* canvasObject = dt::CreateUiObject("Canvas", nullptr);
        canvasObject->AddComponent<dt::Canvas>();
        dt::GameObject* mask = dt::CreateUiObject("Window", canvasObject->transform());
        mask->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(kMaskSize));
        // The picture is a child of the window and the icons are children of the picture. Moving
        // or scaling the picture therefore carries the icons along, while the arrow, a child of
        // the window, does not zoom.
        dt::GameObject* picture = dt::CreateUiObject("Picture", mask->transform());
        picture->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(800.0f));
        dt::GameObject* icons = dt::CreateUiObject("Icons", picture->transform());
        dt::GameObject* arrow = dt::CreateUiObject("Arrow", mask->transform());

        worldBottomLeft = dt::GameObject::Create("World bottom left")->transform();
        worldTopRight = dt::GameObject::Create("World top right")->transform();
        // With the other point at the origin this spans 100 m along x and 200 m along z. The map
        // points below span 400 and 200 units, which gives the factors 4 and 1.
        worldTopRight->SetPosition(dt::Vec3(100.0f, 0.0f, 200.0f));
        mapBottomLeft = dt::CreateUiObject("Map bottom left", picture->transform())->transform();
        mapBottomLeft->SetLocalPosition(dt::Vec3(-200.0f, -100.0f, 0.0f));
        mapTopRight = dt::CreateUiObject("Map top right", picture->transform())->transform();
        mapTopRight->SetLocalPosition(dt::Vec3(200.0f, 100.0f, 0.0f));

        player = dt::GameObject::Create("Player")->transform();
        // x: -200 + 50 * 4 = 0; z: -100 + 100 * 1 = 0. With the player on the picture's middle,
        // tests can read offsets and icon places without subtracting the player's own.
        player->SetPosition(dt::Vec3(50.0f, 0.0f, 100.0f));  // map (0, 0)

        // Made inactive so that the test sets it up before it is enabled.
        mapObject = dt::GameObject::Create("Map", mask->transform());
        mapObject->SetActive(false);
        map = mapObject->AddComponent<InteractiveMap>();
        // Keeps the map on the target set below and not on a car.
        map->followPlayerCar = false;
        map->target = player;
        // Each pair ties one world spot to one spot on the picture; the projection is derived from
        // the two pairs.
        map->bottomLeft = GPSPoint{worldBottomLeft, mapBottomLeft};
        map->topRight = GPSPoint{worldTopRight, mapTopRight};
        map->maskRect = mask->GetComponent<dt::RectTransform>();
        map->minimapRect = picture->GetComponent<dt::RectTransform>();
        map->positionRect = arrow->GetComponent<dt::RectTransform>();
        map->container = icons->transform();
        // Makes one icon under the parent the map passes in. It has a size but is given no image
        // here.
        map->objectTemplate =
            dt::Template{"Icon", [](dt::Transform* parent) {
                             dt::GameObject* icon = dt::CreateUiObject("Icon", parent);
                             icon->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(kIconSize));
                             return icon;
                         }};
        // A plain copy of the pointer, for the tests that read where the picture went.
        pictureRect = map->minimapRect.get();
    }

    // Runs whole engine frames of 1/60 s, so Frames(30) is half a second, enough for a zoom step
    // to finish easing.
    static void Frames(int n) { dt::Engine::Instance().RunFrames(n, 1.0f / 60.0f); }
    // Enabling is what starts the map, so fields that take effect at start must be set before
    // this.
    void Open() { mapObject->SetActive(true); }

    // Where an icon is drawn in the window: the picture's place plus the icon's place scaled by the zoom.
    dt::Vec2 OnWindow(const dt::GameObject& icon) const {
        // The icon's place is relative to the picture, which is itself moved and scaled; at zoom
        // 4, a picture at (-400, -200) draws an icon at (100, 50) in the window's middle.
        const dt::Vec3 p = pictureRect->localPosition();
        const dt::Vec3 q = icon.transform()->localPosition();
        return dt::Vec2(p.x, p.y) + dt::Vec2(q.x, q.y) * map->zoomFactor;
    }

    // Plain pointers to scene objects made in SetUp. The fixture deletes none of them itself.
    dt::Transform* worldBottomLeft = nullptr;
    dt::Transform* worldTopRight = nullptr;
    dt::Transform* mapBottomLeft = nullptr;
    dt::Transform* mapTopRight = nullptr;
    dt::Transform* player = nullptr;
    dt::GameObject* mapObject = nullptr;
    InteractiveMap* map = nullptr;
    dt::RectTransform* pictureRect = nullptr;
};

TEST_F(InteractiveMapTest, WorldPositionsLandOnTheMapLinearlyFromTheReferencePoints) {
    // The world reference points stand above the ground: their height changes nothing.
    worldBottomLeft->SetPosition(dt::Vec3(0.0f, 30.0f, 0.0f));
    // Both points are raised, and the expected values are still those of the ground plane: world x
    // goes to map x, world z to map y, and height plays no part.
    worldTopRight->SetPosition(dt::Vec3(100.0f, 30.0f, 200.0f));
    Open();
    const struct {
        dt::Vec3 world;
        dt::Vec2 expected;
    } cases[] = {
        {{100.0f, 0.0f, 0.0f}, {200.0f, -100.0f}},   // the bottom-right corner
        {{0.0f, 0.0f, 0.0f}, {-200.0f, -100.0f}},    // bottom left
        {{100.0f, 5.0f, 200.0f}, {200.0f, 100.0f}},  // top right, height ignored
        {{50.0f, 0.0f, 100.0f}, {0.0f, 0.0f}},
        {{150.0f, 0.0f, 50.0f}, {400.0f, -50.0f}},  // east of the map stays east
        {{-25.0f, 0.0f, -40.0f}, {-300.0f, -140.0f}},
    };
    // Points outside the reference rectangle are extended, not clamped: world (150, 50) gives x =
    // -200 + 150 * 4 = 400 and y = -100 + 50 = -50.
    for (const auto& c : cases) {
        const dt::Vec3 p = map->CalculateScreenPosition(c.world);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.world.x << ", " << c.world.z;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.world.x << ", " << c.world.z;
    }
}

TEST_F(InteractiveMapTest, CoincidingReferencePointsGiveFinitePositionsAndAWarning) {
    // Created before Open, so a warning given while the map starts is caught as well.
    const dt::LogCapture log;
    // Both world points on one spot: no distance along either axis.
    worldTopRight->SetPosition(dt::Vec3(0.0f));
    Open();
    for (const dt::Vec3& world : {dt::Vec3(0.0f), dt::Vec3(30.0f, 0.0f, -70.0f)}) {
        const dt::Vec3 p = map->CalculateScreenPosition(world);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << world.x;
        // Every world position lands on one spot, (200, -100): the top right point's x with the
        // bottom left point's y.
        EXPECT_FLOAT_EQ(p.x, 200.0f) << "the reference's map x";
        EXPECT_FLOAT_EQ(p.y, -100.0f) << "the reference's map y";
    }
    // The frames carry the projected player position into the picture's place, which must stay
    // finite too.
    Frames(2);
    EXPECT_TRUE(std::isfinite(pictureRect->localPosition().x));
    EXPECT_TRUE(std::isfinite(pictureRect->localPosition().y));
    bool warned = false;
    for (const auto& line : log.Lines()) warned |= line.text.find("coincide") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(InteractiveMapTest, TheMapOpensAtItsDefaultZoomCentredOnThePlayer) {
    // The default is a power of two, not a factor: 2 opens the map at 2^2 = 4.
    map->defaultZoomFactor = 2;
    player->SetPosition(dt::Vec3(75.0f, 0.0f, 150.0f));  // map (100, 50)
    auto* legend = dt::CreateUiObject("Legend", mapObject->transform())->transform();
    // Legend icons are scaled by the inverse of the zoom, here 1 / 4 = 0.25, which cancels the
    // zoom for them.
    map->legendIcons.emplace_back(legend);
    Open();
    EXPECT_FLOAT_EQ(map->ZoomFactor(), 4.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(legend->localScale().x, 0.25f);
    EXPECT_NEAR(map->positionRect->localPosition().x, 0.0f, 1e-3f) << "the player in the middle";
    EXPECT_NEAR(map->positionRect->localPosition().y, 0.0f, 1e-3f);
    // To bring the player's spot to the window's middle the picture moves by minus that spot times
    // the zoom: -(100 * 4) = -400 and -(50 * 4) = -200.
    EXPECT_NEAR(pictureRect->localPosition().x, -400.0f, 1e-3f);
    EXPECT_NEAR(pictureRect->localPosition().y, -200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pictureRect->localScale().x, 4.0f);
}

TEST_F(InteractiveMapTest, ButtonsZoomInPowersOfTwoWithinTheLimits) {
    // Opens at 2^9 = 512, one step below the highest power.
    map->defaultZoomFactor = 9;
    Open();
    map->ZoomIn();
    // Zooming eases over time, so the factor is read after the frames have run and not right after
    // the button.
    Frames(30);
    EXPECT_FLOAT_EQ(map->ZoomFactor(), 1024.0f);
    map->ZoomIn();
    Frames(30);
    // The power itself has to stop at 10. If it ran on past the limit, the first presses of zoom
    // out would seem to do nothing.
    EXPECT_EQ(map->zoomPow, 10);
    EXPECT_FLOAT_EQ(map->ZoomFactor(), 1024.0f) << "zoom in from the highest power stays there";
    // Ten steps lead from 1024 to 1; the two extra ones must not take the power below 0.
    for (int i = 0; i < 12; ++i) map->ZoomOut();
    Frames(30);
    EXPECT_EQ(map->zoomPow, 0);
    EXPECT_FLOAT_EQ(map->ZoomFactor(), 1.0f) << "zoom out from power 0 stays at 1";
}

TEST_F(InteractiveMapTest, ZoomNeverReachesZeroOrInfinityWhateverThePinchOrTheLimitsSay) {
    const struct {
        int maxZoomFactor;
        float zoomTime;
        float pinch;
        float expected;
    } cases[] = {
        {10, 0.2f, -5.0f, 1.0f},        // a pinch past 1 would reach 0 and below
        {10, 0.2f, -1.0f, 1.0f},        // exactly to 0
        {10, 0.2f, 1e9f, 1024.0f},      // past the highest power
        {-3, 0.2f, 2.0f, 1.0f},         // a negative limit counts as 0
        {1000, 0.0f, 1e30f, 65536.0f},  // a huge limit is capped; no easing time
        {10, 0.2f, NAN, 1.0f},          // ignored
    };
    for (const auto& c : cases) {
        // Closing and reopening starts each case from zoom 1. The last case relies on it: it
        // expects 1 right after a case that reached 65536.
        mapObject->SetActive(false);
        map->maxZoomFactor = c.maxZoomFactor;
        map->zoomTime = c.zoomTime;
        Open();
        // A pinch takes effect at once, so the factor is checked without running a frame.
        map->Gesture_onZoom(c.pinch);
        EXPECT_FLOAT_EQ(map->ZoomFactor(), c.expected) << c.maxZoomFactor << " " << c.pinch;
        // The legend's factor is an inverse of the zoom, so a zoom of 0 would show up here as
        // infinity and an infinite zoom as 0.
        EXPECT_TRUE(std::isfinite(map->legendZoomFactor) && map->legendZoomFactor > 0.0f);
        // A move is divided by the zoom, which makes the offset another place where a zoom of 0
        // would spread.
        map->Gesture_onMove(dt::Vec2(10.0f, 0.0f));
        EXPECT_TRUE(std::isfinite(map->offset.x));
        // After an extreme pinch the buttons must still work from a valid state and ease to a zoom
        // between 1 and MaxZoom. Half a second covers the longest easing time in the table, 0.2 s.
        map->ZoomIn();
        Frames(30);
        EXPECT_TRUE(std::isfinite(map->ZoomFactor()) && map->ZoomFactor() >= 1.0f) << c.maxZoomFactor;
        EXPECT_LE(map->ZoomFactor(), map->MaxZoom());
    }
}

TEST_F(InteractiveMapTest, APanStopsAtTheLargestOffsetInTheSwipesDirection) {
    Open();
    Frames(1);
    // Starts from no offset, so the result below comes from this one swipe.
    map->offset = dt::Vec2(0.0f);
    map->Gesture_onMove(dt::Vec2(600.0f, 800.0f));
    // The swipe is 1000 long and its direction is (0.6, 0.8). Cut to 200 it gives (120, 160);
    // limiting x and y separately would bend the direction.
    EXPECT_NEAR(glm::length(map->offset), 200.0f, 1e-3f);
    EXPECT_NEAR(map->offset.x, 120.0f, 1e-3f);
    EXPECT_NEAR(map->offset.y, 160.0f, 1e-3f);
    // Zoomed in, a swipe moves the picture by what the finger moved.
    map->offset = dt::Vec2(0.0f);
    map->SetZoomFactor(4.0f);
    map->Gesture_onMove(dt::Vec2(100.0f, 0.0f));
    // 100 / 4 = 25: the offset is kept in map units, and the zoom multiplies it back to 100 on the
    // window.
    EXPECT_NEAR(map->offset.x, 25.0f, 1e-3f);
    Frames(1);
    EXPECT_NEAR(pictureRect->localPosition().x, 100.0f, 1e-3f);
}

TEST_F(InteractiveMapTest, TwoFingersOnTheWindowZoomByHowFarTheySpreadAndOneFingerElsewhereDoesNot) {
    // The window in the middle of a 1280 x 720 screen: 440..840 across, 160..560 down.
    dt::Screen::SetSize(1280, 720);
    // The UI system keeps its own screen size, so both are set to make the window's place on the
    // screen match the touches.
    dt::UiSystem::Instance().SetScreenSize(dt::Vec2(1280.0f, 720.0f));
    map->pinchToZoom = true;
    Open();
    Frames(1);
    // The fingers start 80 apart, both inside 440..840. The frame after the touches lets the map
    // see this first distance before they move.
    dt::Input::InjectTouchDown(3, dt::Vec2(600.0f, 360.0f));
    dt::Input::InjectTouchDown(4, dt::Vec2(680.0f, 360.0f));
    Frames(1);
    // Now 160 apart: 160 / 80 = 2.
    dt::Input::InjectTouchMove(3, dt::Vec2(560.0f, 360.0f));
    dt::Input::InjectTouchMove(4, dt::Vec2(720.0f, 360.0f));
    Frames(1);
    EXPECT_NEAR(map->ZoomFactor(), 2.0f, 1e-4f) << "twice the distance, twice the zoom";
    dt::Input::InjectTouchMove(3, dt::Vec2(600.0f, 360.0f));
    dt::Input::InjectTouchMove(4, dt::Vec2(680.0f, 360.0f));
    Frames(1);
    EXPECT_NEAR(map->ZoomFactor(), 1.0f, 1e-4f) << "back to half the distance";
    dt::Input::InjectTouchUp(3, dt::Vec2(600.0f, 360.0f));
    dt::Input::InjectTouchUp(4, dt::Vec2(680.0f, 360.0f));
    // Gives the lifted fingers time to be forgotten before the next pair arrives.
    Frames(2);
    // One of the two fingers outside the window: no pinch.
    dt::Input::InjectTouchDown(5, dt::Vec2(600.0f, 360.0f));
    // x = 100 lies left of the window, whose left side is at 440.
    dt::Input::InjectTouchDown(6, dt::Vec2(100.0f, 360.0f));
    Frames(1);
    // The distance grows from 500 to 750, which would zoom by 1.5 if the pair counted as a pinch.
    dt::Input::InjectTouchMove(5, dt::Vec2(800.0f, 360.0f));
    dt::Input::InjectTouchMove(6, dt::Vec2(50.0f, 360.0f));
    Frames(1);
    EXPECT_FLOAT_EQ(map->ZoomFactor(), 1.0f);
}

TEST_F(InteractiveMapTest, AnIconHeldInTheMapSitsOnTheWindowsRimInItsDirectionAtEveryZoom) {
    map->type = InteractiveMap::MapType::DYNAMIC;
    // The loop below goes up to 2^10, so the limit must allow it.
    map->maxZoomFactor = 10;
    dt::GameObject* far = dt::GameObject::Create("Far place");
    far->transform()->SetPosition(dt::Vec3(95.0f, 0.0f, 195.0f));  // map (180, 95): north-east, outside
    // Inactive until its fields are set, so that the map learns about the place with holdInMap and
    // scale in force.
    far->SetActive(false);
    auto* place = far->AddComponent<PlaceMapProjectable>();
    place->holdInMap = true;
    place->scale = 1.5f;
    dt::GameObject* near = dt::GameObject::Create("Near place");
    // x: -200 + 51 * 4 = 4; y: -100 + 101 = 1.
    near->transform()->SetPosition(dt::Vec3(51.0f, 0.0f, 101.0f));  // map (4, 1)
    near->SetActive(false);
    near->AddComponent<PlaceMapProjectable>()->holdInMap = true;
    Open();
    far->SetActive(true);
    near->SetActive(true);
    place->mainMap = map;
    // 200 - 10 * 1.5 = 185. The far place is about 203.5 units from the player at zoom 1 already,
    // so it is beyond the rim at every power tested.
    const float rim = kMaskSize * 0.5f - kIconSize * 0.5f * place->scale;
    // The player is on map (0, 0), so the far place's map position is also its direction from the
    // window's middle.
    const dt::Vec2 direction = glm::normalize(dt::Vec2(180.0f, 95.0f));
    for (int power = 0; power <= 10; ++power) {
        // ldexp gives the exact powers 1, 2, 4 and so on up to 1024.
        map->SetZoomFactor(std::ldexp(1.0f, power));
        Frames(1);
        const dt::GameObject* icon = map->IconOf(*place);
        ASSERT_NE(icon, nullptr);
        const dt::Vec2 drawn = OnWindow(*icon);
        EXPECT_NEAR(glm::length(drawn), rim, 1e-2f) << "zoom 2^" << power;
        // The dot product of two unit vectors is 1 when they point the same way, so this checks
        // the direction apart from the distance.
        EXPECT_NEAR(glm::dot(glm::normalize(drawn), direction), 1.0f, 1e-4f) << "zoom 2^" << power;
        // Dividing by the zoom undoes the picture's scale, so the icon keeps its size on the
        // window: at zoom 4 its local scale is 1.5 / 4 = 0.375.
        EXPECT_NEAR(icon->transform()->localScale().x, place->scale / map->zoomFactor, 1e-6f);
        // Near the player and inside the window, the near place is where it is.
        const dt::Vec2 nearDrawn = OnWindow(*map->IconOf(*near->GetComponent<PlaceMapProjectable>()));
        const dt::Vec2 nearExpected = dt::Vec2(4.0f, 1.0f) * map->zoomFactor;
        // The near place is about 4.12 units out. At zoom 32 that is 132 and it is drawn in place;
        // at 64 it is 264, so from there on it is held on the rim too. Its scale is 1, which puts
        // its rim at 190 and not at 185.
        if (glm::length(nearExpected) < rim) {
            EXPECT_NEAR(nearDrawn.x, nearExpected.x, 1e-2f) << "zoom 2^" << power;
            EXPECT_NEAR(nearDrawn.y, nearExpected.y, 1e-2f) << "zoom 2^" << power;
        } else {
            EXPECT_NEAR(glm::length(nearDrawn), kMaskSize * 0.5f - kIconSize * 0.5f, 1e-2f);
        }
    }
}

TEST_F(InteractiveMapTest, ACarsIconGoesWhileThePlayerSitsInItAndComesBackWhenTheyLeave) {
    Open();
    dt::GameObject* carObject = dt::GameObject::Create("Parked car");
    // The car must be known before the projectable is enabled, since enabling it makes the icon.
    carObject->SetActive(false);
    auto* projectable = carObject->AddComponent<CarMapProjectable>();
    // Only compared with the bus's argument, never used.
    int thisCar = 0;
    int otherCar = 0;
    // Two distinct addresses are enough to stand for two cars. Neither may be dereferenced, as
    // there is no EnterExitCar behind them.
    auto* const self = reinterpret_cast<EnterExitCar*>(&thisCar);
    auto* const other = reinterpret_cast<EnterExitCar*>(&otherCar);
    projectable->car = self;
    carObject->SetActive(true);
    EXPECT_TRUE(projectable->IsProjeted());
    ASSERT_NE(map->IconOf(*projectable), nullptr) << "on every map of the scene";

    // The event goes to all listeners, so a projectable must compare the car it is given with its
    // own.
    GlobalEvents::OnPlayerInCarStateChanged(true, other);
    EXPECT_NE(map->IconOf(*projectable), nullptr) << "another car entered";
    GlobalEvents::OnPlayerInCarStateChanged(true, self);
    // The icon is removed within the event call itself; no frame is run before this check.
    EXPECT_FALSE(projectable->IsProjeted());
    EXPECT_EQ(map->IconOf(*projectable), nullptr);
    GlobalEvents::OnPlayerInCarStateChanged(false, self);
    EXPECT_TRUE(projectable->IsProjeted());
    EXPECT_NE(map->IconOf(*projectable), nullptr);

    carObject->SetActive(false);
    EXPECT_EQ(map->IconOf(*projectable), nullptr);
    // The bus is static and would outlive the projectable, so a listener left behind would be
    // called for an object that is gone.
    EXPECT_FALSE(GlobalEvents::onPlayerInCarStateChanged.HasListeners()) << "stops listening when disabled";
}

TEST_F(InteractiveMapTest, AnIconTakesItsColourAndSpriteAndGoesWithItsObject) {
    Open();
    dt::GameObject* station = dt::GameObject::Create("Gas station");
    station->SetActive(false);
    auto* place = station->AddComponent<PlaceMapProjectable>();
    // The ends differ in every channel, and the values expected below are those of the second end.
    place->color = dt::Gradient::Between(dt::Vec4(0.0f), dt::Vec4(0.9f, 0.5f, 0.1f, 1.0f));
    station->SetActive(true);
    dt::GameObject* icon = map->IconOf(*place);
    ASSERT_NE(icon, nullptr);
    // The icon template adds no Image, yet the icon is expected to have one with the place's
    // colour.
    const dt::Vec4 colour = icon->GetComponent<dt::Image>()->color;
    EXPECT_FLOAT_EQ(colour.r, 0.9f);
    EXPECT_FLOAT_EQ(colour.g, 0.5f);
    station->SetActive(false);
    // The map forgets the icon, and after this frame its object has also left the container.
    Frames(1);
    EXPECT_EQ(map->IconOf(*place), nullptr);
    EXPECT_EQ(map->container->childCount(), 0);
}

TEST_F(InteractiveMapTest, TheZoomTextIsWrittenWhenTheZoomChangesOnly) {
    dt::GameObject* label = dt::CreateUiObject("Zoom text", mapObject->transform());
    auto* text = label->AddComponent<dt::Text>();
    // The map object is still inactive, so the text and format can be set before MapText first
    // runs.
    auto* zoomText = label->AddComponent<MapText>();
    zoomText->text = text;
    // {0} is replaced by the zoom factor, so zoom 1 reads "x1".
    zoomText->format = "x{0}";
    Open();
    Frames(1);
    EXPECT_EQ(text->text(), "x1");
    const auto revision = text->revision();
    // Frames with an unchanged zoom must not touch the text. The revision would reveal even a
    // rewrite of the same "x1".
    Frames(2);
    EXPECT_EQ(text->revision(), revision);
    map->ZoomIn();
    map->ZoomIn();
    // Two steps lead to 2^2 = 4. The text is read once the easing has ended, because values in
    // between may be written on the way.
    Frames(30);
    EXPECT_EQ(text->text(), "x4");
}

TEST_F(InteractiveMapTest, ABillboardLooksFromItsMainTransformAndTheLinearMinimapScalesTheTarget) {
    dt::GameObject* sign = dt::GameObject::Create("Sign");
    auto* billboard = sign->AddComponent<BillboardObject>();
    dt::GameObject* eye = dt::GameObject::Create("Eye");
    eye->transform()->SetPosition(dt::Vec3(10.0f, 0.0f, 0.0f));
    dt::GameObject* pivot = dt::GameObject::Create("Pivot");
    pivot->transform()->SetPosition(dt::Vec3(10.0f, 0.0f, -10.0f));
    // The sign stands at the origin and the eye at x = 10, so the direction from the sign to the
    // eye is +X.
    billboard->lookTransform = eye->transform();
    Frames(3);
    EXPECT_NEAR(glm::dot(sign->transform()->forward(), dt::Vec3(1.0f, 0.0f, 0.0f)), 1.0f, 1e-4f);
    // From the custom transform: straight north to the eye.
    billboard->useCustomTransform = true;
    // From the pivot at z = -10 to the eye at z = 0 the direction is +Z, although the sign itself
    // has not moved.
    billboard->customTransform = pivot->transform();
    Frames(3);
    EXPECT_NEAR(glm::dot(sign->transform()->forward(), dt::Vec3(0.0f, 0.0f, 1.0f)), 1.0f, 1e-4f);

    auto* linear = mapObject->AddComponent<MinimapController>();
    linear->target = player;
    // This controller is given the same picture and arrow as the fixture's map.
    linear->minimapRect = pictureRect;
    linear->positionRect = map->positionRect;
    linear->mapType = MinimapController::MapType::DYNAMIC_MAP;
    // The offset's z is added to the picture's y. With the player at (50, 100) the picture ends at
    // (18.05, 21.1).
    linear->positionOffset = dt::Vec3(5.0f, 0.0f, -5.0f);
    // Both components sit on the same object and move the same picture, so the interactive map is
    // disabled to keep it from overwriting the result.
    map->SetEnabled(false);
    Open();
    Frames(1);
    // 5 + 0.261 * 50 across, -5 + 0.261 * 100 up.
    EXPECT_NEAR(pictureRect->localPosition().x, 5.0f + 0.261f * 50.0f, 1e-3f);
    EXPECT_NEAR(pictureRect->localPosition().y, -5.0f + 0.261f * 100.0f, 1e-3f);
}

}  // namespace
