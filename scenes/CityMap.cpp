// The city's map and minimap: the picture drawn from the layout, the two maps
// on it, their icons and their buttons.
#include "scenes/CityMap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/player/PlayerCar.h"
#include "localization/LocalizableEntity.h"
#include "map/InteractiveMap.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "scenes/SceneUi.h"
#include "services/AnalyticsManager.h"
#include "vehicle/player/EnterExitCar.h"

namespace drivetown {

// Merges the ground, the harbour water and the blocks into one box, then squares it around its
// centre. The square matters because FillBox scales both axes by the same factor and the picture
// is as wide as it is high. With a merged box of 300 by 200, half is 150 + 10 = 160, so the result
// is 320 by 320 and the shorter axis gets the extra land. The height is flattened to 0.
CityBox CityMapArea(const CityLayout& city) {
    CityBox area = city.ground;
    const CityBox& water = city.harbour.water;
    area.min = glm::min(area.min, water.min);
    area.max = glm::max(area.max, water.max);
    for (const CityBlock& block : city.blocks) {
        area.min = glm::min(area.min, block.area.min);
        area.max = glm::max(area.max, block.area.max);
    }
    // A margin of land round the city, and a square.
    constexpr float kMargin = 10.0f;
    const dt::Vec3 centre = area.center();
    const float half = std::max(area.size().x, area.size().z) * 0.5f + kMargin;
    return CityBox{dt::Vec3(centre.x - half, 0.0f, centre.z - half),
                   dt::Vec3(centre.x + half, 0.0f, centre.z + half)};
}

namespace city_map {

// Sorts a lot by its name alone, and the first matching test wins, so the order is part of the
// rule. Pickups go first: "gas_station_pickup" is None although it begins like a gas station. In
// the same way "police_start" is Police, not Mission, because the prefix is tested before the
// "_start" ending.
PlaceFamily FamilyOfLot(std::string_view name) {
    const auto starts = [&](std::string_view p) { return name.substr(0, p.size()) == p; };
    const auto ends = [&](std::string_view s) {
        // The size test has to come first: with a name shorter than the ending the unsigned
        // subtraction would wrap round and substr would throw. The prefix test needs no such
        // guard, as substr cuts its length to what is there.
        return name.size() >= s.size() && name.substr(name.size() - s.size()) == s;
    };
    if (ends("_pickup") || starts(CityLayout::kMoneyPickupPrefix)) return PlaceFamily::None;
    if (starts("gas_station")) return PlaceFamily::GasStation;
    if (name == CityLayout::kCarServiceLot) return PlaceFamily::CarService;
    if (starts("police_")) return PlaceFamily::Police;
    if (ends("_start")) return PlaceFamily::Mission;
    return PlaceFamily::None;
}

}  // namespace city_map

namespace {

// Paints one world box into the picture, over whatever was there. Low edges are rounded down and
// high edges up, so a pixel the box only partly covers is painted too and thin boxes stay visible.
// With an area 320 wide and 512 pixels the scale is 1.6: a box from 11 to 19 units off the west
// edge gives 17.6 and 30.4, so columns 17 to 30 are filled. Parts outside the picture are clipped.
void FillBox(dt::Picture& picture, const CityBox& area, const CityBox& box, const dt::Vec4& colour) {
    const float size = static_cast<float>(picture.width);
    const float toPixels = size / area.size().x;
    // Columns grow with x, rows grow southwards (against z).
    const int x0 = std::max(0, static_cast<int>(std::floor((box.min.x - area.min.x) * toPixels)));
    const int x1 = std::min(picture.width, static_cast<int>(std::ceil((box.max.x - area.min.x) * toPixels)));
    // The first row comes from the box's largest z and the last from its smallest, which puts
    // north at the top.
    const int y0 = std::max(0, static_cast<int>(std::floor((area.max.z - box.max.z) * toPixels)));
    const int y1 = std::min(picture.height, static_cast<int>(std::ceil((area.max.z - box.min.z) * toPixels)));
    // Adding 0.5 before the cast rounds to the nearest byte: 0.5 becomes 128. The channels must
    // lie within 0 to 1 to fit a byte. The colour's own alpha is ignored, and each painted pixel
    // is opaque.
    const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(colour.r * 255.0f + 0.5f),
                                  static_cast<std::uint8_t>(colour.g * 255.0f + 0.5f),
                                  static_cast<std::uint8_t>(colour.b * 255.0f + 0.5f), 255};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            std::copy(rgba, rgba + 4, picture.rgba.begin() + (y * picture.width + x) * 4);
}

}  // namespace

// Paints from the back to the front, each fill covering the ones before it, so the order of the
// calls decides what shows where boxes overlap. The size is clamped to 16 to 2048, so a caller
// passing something outside that range must read the real size from the returned picture.
dt::Picture DrawCityMap(const CityLayout& city, int pixels) {
    dt::Picture picture;
    pixels = std::clamp(pixels, 16, 2048);
    picture.width = pixels;
    picture.height = pixels;
    picture.rgba.assign(static_cast<std::size_t>(pixels) * static_cast<std::size_t>(pixels) * 4, 0);
    const CityBox area = CityMapArea(city);
    // Covers the whole area first, so no pixel keeps the transparent zero it was assigned.
    FillBox(picture, area, area, city_map::kLand);
    FillBox(picture, area, city.harbour.water, city_map::kWater);
    // Drawn after the water, so where the two overlap the ground shows. What the blocks leave
    // uncovered of it reads as streets.
    FillBox(picture, area, city.ground, city_map::kStreet);
    for (const CityBlock& block : city.blocks) {
        FillBox(picture, area, block.area, city_map::kSidewalk);
        // Only the inner box turns green, which leaves the sidewalk as a ring around the park.
        if (block.park) FillBox(picture, area, block.inner, city_map::kPark);
    }
    for (const CityBuilding& building : city.buildings)
        FillBox(picture, area, building.box, city_map::kBuilding);
    return picture;
}

// A named namespace: the unity build puts this file beside the other city builders.
namespace city_map_build {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::Place;

constexpr int kMinimapOrder = 2;  // over the overlays' drag areas, under the panels
constexpr int kMapOrder = 6;      // over everything but the advert
// The picture's side in canvas units, independent of the 512 pixels of its texture. The map
// reference markers in BuildMap are derived from it, so picture and markers change size together.
constexpr float kPictureSize = 600.0f;
constexpr int kPicturePixels = 512;
constexpr float kIconSize = 16.0f;

// Returns the text it was given, so the call can wrap AddText. The text itself is created empty or
// blank, and its content is looked up by the id.
dt::Text* Localized(dt::Text* text, const char* id) {
    text->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
    return text;
}

// An upward arrow, white on clear: the player, turned by the heading.
std::shared_ptr<const dt::UiTexture> ArrowTexture() {
    constexpr int kSize = 32;
    std::vector<std::uint8_t> rgba(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The tip at the top middle, the base along the bottom, a notch in it.
            const float u = (static_cast<float>(x) + 0.5f) / kSize - 0.5f;
            const float v = (static_cast<float>(y) + 0.5f) / kSize;
            const bool inside = std::abs(u) * 2.0f <= v * 0.9f && v <= 1.0f - std::abs(u) * 0.6f;
            if (!inside) continue;
            // Pixels outside the shape keep the zero alpha of the initial fill. The shape is white
            // so that the image's colour, set in BuildMap, decides how the arrow looks.
            std::uint8_t* p = &rgba[(y * kSize + x) * 4];
            p[0] = 255;
            p[1] = 255;
            p[2] = 255;
            p[3] = 255;
        }
    }
    return dt::UiTexture::Create(kSize, kSize, std::move(rgba));
}

// Ties a family to its colour and its legend line. The table below feeds both the legend and the
// place icons, so the two cannot disagree, and a family without a row gets neither.
struct FamilyLook {
    city_map::PlaceFamily family;
    dt::Vec4 colour;
    const char* legendId;
};
const FamilyLook kFamilies[] = {
    {city_map::PlaceFamily::GasStation, {0.95f, 0.55f, 0.10f, 1.0f}, "map_legend_gas"},
    {city_map::PlaceFamily::CarService, {0.20f, 0.45f, 0.95f, 1.0f}, "map_legend_service"},
    {city_map::PlaceFamily::Mission, {0.30f, 0.85f, 0.30f, 1.0f}, "map_legend_mission"},
    {city_map::PlaceFamily::Police, {0.10f, 0.15f, 0.55f, 1.0f}, "map_legend_police"},
};
// Used for both the legend row and the icon on the car, as the arrow's colour below is for the
// legend and the arrow.
const dt::Vec4 kCarColour{0.90f, 0.15f, 0.20f, 1.0f};
const dt::Vec4 kArrowColour{1.0f, 0.95f, 0.2f, 1.0f};

// Hands over a recipe rather than an object: the map runs the function with a parent whenever it
// needs another icon. The icons are no raycast targets, so a drag that begins on one still reaches
// the window beneath.
dt::Template IconTemplate() {
    return dt::Template{"Map icon", [](dt::Transform* parent) {
                            dt::GameObject* icon = dt::CreateUiObject("Map icon", parent);
                            icon->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(kIconSize));
                            icon->AddComponent<dt::Image>()->raycastTarget = false;
                            return icon;
                        }};
}

// Reports the button's clicks as `event` (with its argument when there is one).
void Reported(dt::Button* button, const char* event, const char* arg = "") {
    auto* report = button->gameObject()->AddComponent<GUIAnalyticsButton>();
    report->eventName = event;
    report->arg = arg;
}

// A rect of size (w, h) whose bottom-left corner sits at (x, y) of its
// parent's bottom-left corner, its pivot (the maps' origin) in its centre.
dt::GameObject* CentredPlace(const std::string& name, dt::Transform* parent, float x, float y, float w,
                             float h) {
    dt::GameObject* object = dt::CreateUiObject(name, parent);
    auto* rect = object->GetComponent<dt::RectTransform>();
    rect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(0.0f));
    rect->SetSizeDelta(dt::Vec2(w, h));
    // The position is that of the pivot, hence the half sizes: the full map's window at (40, 40)
    // with size 900 by 610 is placed at (490, 345).
    rect->SetAnchoredPosition(dt::Vec2(x + w * 0.5f, y + h * 0.5f));
    return object;
}

// One map: the window (masked), the picture with its reference markers and
// the icons' container, the arrow. `window` is the masked rect.
InteractiveMap* BuildMap(dt::GameObject* window, const CityBox& area, const dt::Sprite& picture,
                         InteractiveMap::MapType type, int defaultZoom, int maxZoom) {
    // The mask clips the window's children, so the picture may be larger than the window or moved
    // partly out of it.
    window->AddComponent<dt::RectMask>();
    dt::GameObject* pictureObject = dt::CreateUiObject("Map picture", window->transform());
    pictureObject->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(kPictureSize));
    auto* image = pictureObject->AddComponent<dt::Image>();
    image->sprite = picture;
    image->raycastTarget = false;
    // A child of the picture, so the icons follow when the picture is moved or scaled. The arrow
    // below hangs on the window instead and is not carried along.
    dt::GameObject* icons = dt::CreateUiObject("Map icons", pictureObject->transform());
    dt::GameObject* arrow = dt::CreateUiObject("Map arrow", window->transform());
    arrow->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(24.0f));
    auto* arrowImage = arrow->AddComponent<dt::Image>();
    arrowImage->sprite = dt::Sprite::FromTexture("map_arrow", ArrowTexture());
    arrowImage->color = kArrowColour;
    arrowImage->raycastTarget = false;

    // The picture's corners and the area's: bottom left is the south-west.
    const auto marker = [](const char* name, dt::Transform* parent, const dt::Vec3& local) {
        dt::GameObject* o = dt::GameObject::Create(name, parent);
        o->transform()->SetLocalPosition(local);
        return o->transform();
    };
    // The world markers get a root of their own outside the canvas, so no canvas scaling touches
    // them. It stays where it was created, and their local positions then count as world
    // positions.
    dt::GameObject* world = dt::GameObject::Create(std::string(window->name()) + " references");
    const float half = kPictureSize * 0.5f;

    auto* map = window->AddComponent<InteractiveMap>();
    map->type = type;
    // Two pairs of matching points tie the world to the picture: its south-west and north-east
    // corners. They hold only because the picture was drawn over this same area. With an area 320
    // wide, the 600 units of the picture give 1.875 units for each world unit.
    map->bottomLeft =
        GPSPoint{marker("World south-west", world->transform(), area.min),
                 marker("Map south-west", pictureObject->transform(), dt::Vec3(-half, -half, 0.0f))};
    map->topRight =
        GPSPoint{marker("World north-east", world->transform(), area.max),
                 marker("Map north-east", pictureObject->transform(), dt::Vec3(half, half, 0.0f))};
    map->maskRect = window->GetComponent<dt::RectTransform>();
    map->minimapRect = pictureObject->GetComponent<dt::RectTransform>();
    map->positionRect = arrow->GetComponent<dt::RectTransform>();
    map->container = icons->transform();
    map->objectTemplate = IconTemplate();
    map->defaultZoomFactor = defaultZoom;
    map->maxZoomFactor = maxZoom;
    // Half the picture's side, 300 units, the same distance the corner markers lie from its
    // centre.
    map->maxOffset = half;
    return map;
}

InteractiveMap* BuildMinimap(dt::Transform* canvas, const CityBox& area, const dt::Sprite& picture,
                             dt::GameObject* fullMap) {
    // The frame is 208 wide and the window inside it 200, inset by 4, so a border of 4 shows on
    // each side.
    dt::GameObject* frame = Place("Minimap frame", canvas, 16.0f, 356.0f, 208.0f, 208.0f);
    frame->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    dt::GameObject* window = CentredPlace("Minimap", frame->transform(), 4.0f, 4.0f, 200.0f, 200.0f);
    window->AddComponent<dt::Image>()->color = city_map::kLand;
    InteractiveMap* map = BuildMap(window, area, picture, InteractiveMap::MapType::DYNAMIC, 1, 3);

    dt::Button* open = AddButton(Place("Map button", canvas, 232.0f, 356.0f, 110.0f, 50.0f), " ", 22.0f);
    // The caption is reached through the child named "Label", so that name has to match what
    // AddButton creates. The full map's buttons rely on it too.
    Localized(open->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), "map_button");
    Reported(open, "map_open");
    const dt::Ref<dt::GameObject> mapRef(fullMap);
    // Opening the map only activates the root that BuildFullMap left inactive. The Ref is tested
    // at the click, in case the map has been destroyed by then.
    open->onClick.AddListener([mapRef] {
        if (dt::GameObject* m = mapRef.get()) m->SetActive(true);
    });
    return map;
}

// Gives back two things: the root, which the buttons show and hide, and through `map` the
// component the place icons are projected on. The caller needs both.
dt::GameObject* BuildFullMap(const CityBox& area, const dt::Sprite& picture, InteractiveMap*& map) {
    dt::Canvas* canvas = scene_ui::CreateCanvas("City map canvas", kMapOrder);
    dt::GameObject* root = scene_ui::Fill("City map", canvas->transform());
    // The panel takes every touch: nothing under the map is reached.
    root->AddComponent<dt::Image>()->color = dt::Vec4(0.05f, 0.06f, 0.08f, 0.92f);
    dt::Transform* r = root->transform();
    Localized(AddText(Place("Map title", r, 40.0f, 660.0f, 400.0f, 44.0f), "", 32.0f), "map_title");

    dt::GameObject* window = CentredPlace("Map window", r, 40.0f, 40.0f, 900.0f, 610.0f);
    // The window is 900 wide and the unscaled picture only 600, so the bare window shows beside
    // it. It has the land colour of the picture's margin, so no edge is seen.
    window->AddComponent<dt::Image>()->color = city_map::kLand;
    map = BuildMap(window, area, picture, InteractiveMap::MapType::STATIC, 0, 3);
    map->pinchToZoom = true;
    const dt::Ref<InteractiveMap> ref(map);
    // Drags are caught on the window and passed on to the map. The picture, the arrow and the
    // icons are no raycast targets, so they do not intercept them.
    window->AddComponent<dt::PointerArea>()->onDrag.AddListener([ref](const dt::PointerEventData& e) {
        if (InteractiveMap* m = ref.get()) m->OnDrag(e);
    });

    dt::Button* zoomIn = AddButton(Place("Zoom in", r, 980.0f, 560.0f, 120.0f, 70.0f), " ", 40.0f);
    Localized(zoomIn->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), "map_zoom_in");
    zoomIn->onClick.AddListener([ref] {
        if (InteractiveMap* m = ref.get()) m->ZoomIn();
    });
    Reported(zoomIn, "map_zoom", "in");
    dt::Button* zoomOut = AddButton(Place("Zoom out", r, 1120.0f, 560.0f, 120.0f, 70.0f), " ", 40.0f);
    Localized(zoomOut->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), "map_zoom_out");
    zoomOut->onClick.AddListener([ref] {
        if (InteractiveMap* m = ref.get()) m->ZoomOut();
    });
    Reported(zoomOut, "map_zoom", "out");
    // The label object carries both the text and the component that fills it from this map.
    dt::GameObject* zoomLabel = Place("Map zoom", r, 980.0f, 510.0f, 260.0f, 40.0f);
    auto* zoomText = zoomLabel->AddComponent<MapText>();
    zoomText->text = AddText(zoomLabel, "", 26.0f, scene_ui::kLight, true);
    zoomText->format = "x{0}";
    zoomText->map = map;

    // The legend: one square of each family's colour and its name.
    float y = 450.0f;
    // Each call draws one row and moves y down by 44, so the order of the calls is the order on
    // screen. The six rows run from 450 to 230. The close button spans 40 to 110, so two more rows
    // (186 and 142) would fit and a third would run into it. The square is 20 high and offset by
    // 8, which centres it in the row's 36.
    const auto legendRow = [&](const dt::Vec4& colour, const char* id) {
        dt::GameObject* square = Place(std::string(id) + " icon", r, 990.0f, y + 8.0f, 20.0f, 20.0f);
        square->AddComponent<dt::Image>()->color = colour;
        Localized(AddText(Place(id, r, 1020.0f, y, 240.0f, 36.0f), "", 22.0f), id);
        y -= 44.0f;
    };
    for (const FamilyLook& look : kFamilies) legendRow(look.colour, look.legendId);
    legendRow(kCarColour, "map_legend_car");
    legendRow(kArrowColour, "map_legend_you");

    dt::Button* close = AddButton(Place("Close map", r, 980.0f, 40.0f, 260.0f, 70.0f), " ", 26.0f);
    Localized(close->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), "map_close");
    Reported(close, "map_close");
    const dt::Ref<dt::GameObject> rootRef(root);
    // Closing hides the map instead of destroying it, so the same objects serve the next opening.
    close->onClick.AddListener([rootRef] {
        if (dt::GameObject* m = rootRef.get()) m->SetActive(false);
    });
    // Hidden last, once all children and listeners are in place. The map button activates it.
    root->SetActive(false);
    return root;
}

// Puts a place icon on every lot of a shown family.
void BuildPlaces(const CityLayout& city, InteractiveMap* minimap, InteractiveMap* fullMap) {
    dt::GameObject* places = dt::GameObject::Create("Map places");
    for (const CityLot& lot : city.lots) {
        // None has no row in kFamilies, so pickups and lots with unknown names find no look and
        // are skipped.
        const city_map::PlaceFamily family = city_map::FamilyOfLot(lot.name);
        const FamilyLook* look = nullptr;
        for (const FamilyLook& f : kFamilies)
            if (f.family == family) look = &f;
        if (!look) continue;
        dt::GameObject* place = dt::GameObject::Create("Map place " + lot.name, places->transform());
        place->transform()->SetPosition(lot.center);
        // Inactive while the fields are filled in, so the projectable first becomes active with
        // both maps and its colour already set.
        place->SetActive(false);
        auto* projectable = place->AddComponent<PlaceMapProjectable>();
        projectable->mainMap = minimap;
        projectable->additionalMaps.emplace_back(fullMap);
        // Both ends are the same colour, which makes the gradient a constant one.
        projectable->color = dt::Gradient::Between(look->colour, look->colour);
        projectable->holdInMap = family != city_map::PlaceFamily::None;
        place->SetActive(true);
    }
}

// Gives each car the player drives a car icon of its own, shown while the
// player is not in it. The car is spawned after the scene is built, so this
// follows the player and current-car state.
class MapCarMarker : public dt::Component {
public:
    // The id returned here is kept because OnDestroy needs it to stop the notifications. Without
    // that they could still call Mark on a destroyed component.
    void OnCreate() override { listener_ = PlayerCar::Follow<&MapCarMarker::Mark>(this); }
    void OnDestroy() override { PlayerCar::Unfollow(listener_); }

    // Runs on each notification and may be repeated freely: a car that already has its projectable
    // is left alone, and a different car gets one of its own. With no car, or a car without an
    // EnterExitCar, nothing is added and the next notification tries again.
    void Mark() {
        dt::GameObject* car = PlayerCar::Car();
        if (!car || car->GetComponent<CarMapProjectable>()) return;
        auto* enterExit = car->GetComponentInChildren<EnterExitCar>(true);
        if (!enterExit) return;
        // Enabled at once (projected unless the player sits in it); the look
        // is set after, and an icon made already takes it again.
        auto* projectable = car->AddComponent<CarMapProjectable>();
        projectable->car = enterExit;
        projectable->color = dt::Gradient::Between(kCarColour, kCarColour);
        projectable->holdInMap = true;
        projectable->scale = 1.25f;
        if (projectable->IsProjeted()) projectable->Project();
    }

private:
    dt::Notification<>::ListenerId listener_ = 0;
};

}  // namespace city_map_build

// The order follows what each step needs: the full map comes before the minimap, whose button
// opens it, and both maps before the places, which are projected on the two. The area computed
// here equals the one DrawCityMap computes for itself, which keeps the icons aligned with the
// picture.
void BuildCityMap(const CityLayout& city) {
    using namespace city_map_build;
    const CityBox area = CityMapArea(city);
    auto texture =
        dt::UiTexture::Create(kPicturePixels, kPicturePixels, DrawCityMap(city, kPicturePixels).rgba);
    // A failed texture is only logged. The maps, icons and buttons are still built, and the
    // land-coloured windows stand in for the picture.
    if (!texture) {
        dt::Log::Warning("City: the map picture could not be made; the maps show plain land");
    }
    const dt::Sprite picture = dt::Sprite::FromTexture("city_map", texture);
    InteractiveMap* fullMap = nullptr;
    dt::GameObject* fullMapRoot = BuildFullMap(area, picture, fullMap);
    dt::Canvas* canvas = scene_ui::CreateCanvas("Minimap canvas", kMinimapOrder);
    InteractiveMap* minimap = BuildMinimap(canvas->transform(), area, picture, fullMapRoot);
    BuildPlaces(city, minimap, fullMap);
    dt::GameObject::Create("Map car marker")->AddComponent<MapCarMarker>();
}

}  // namespace drivetown
