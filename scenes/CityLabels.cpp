/*
 * Finds the city's fixed labels by canvas name and path and gives each a localizable entity with
 * its text id. A table lists most of them; the quality levels' ids are built from the engine's
 * level names. A label that already has an entity is left alone, so a second pass over the same
 * canvas adds nothing.
 */
#include "scenes/CityLabels.h"

#include <cctype>
#include <string>

#include "localization/LocalizableEntity.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace drivetown {

namespace {

// The canvas is matched by its object's exact name, and the path is looked up from that canvas's
// transform. Renaming an object on either side breaks the match.
struct CityLabel {
    const char* canvas;
    const char* path;
    const char* textId;
};

// The same path can appear under two canvases, as "Settings button/Label" does, so a row is
// identified by both together.
constexpr CityLabel kLabels[] = {
    {"Settings canvas", "Settings panel/Title", "menu_city_settings_title"},
    {"Settings canvas", "Settings panel/Damage/Label", "menu_city_damage"},
    {"Settings canvas", "Settings panel/Transmission/Label", "menu_city_manual_gearbox"},
    {"Settings canvas", "Settings panel/Inverse/Label", "menu_city_invert_look"},
    {"Settings canvas", "Settings panel/Controls label", "menu_city_steering"},
    {"Settings canvas", "Settings panel/Controls/Tilt/Label", "menu_city_tilt"},
    {"Settings canvas", "Settings panel/Controls/Arrows/Label", "menu_city_arrows"},
    {"Settings canvas", "Settings panel/Controls/Wheel/Label", "menu_city_wheel"},
    {"Settings canvas", "Settings panel/Look label", "menu_city_look_speed"},
    {"Settings canvas", "Settings panel/Steer label", "menu_city_steering_speed"},
    {"Settings canvas", "Settings panel/Quality label", "menu_city_quality"},
    {"Settings canvas", "Settings panel/Language label", "menu_city_language"},
    {"Settings canvas", "Settings panel/Close/Label", "menu_city_close"},
    {"On-foot overlay", "Settings button/Label", "menu_city_settings"},
    {"On-foot overlay", "Hints/Label", "menu_city_hints"},
    {"On-foot overlay", "Enter car button/Label", "menu_city_get_in"},
    {"In-car overlay", "Settings button/Label", "menu_city_settings"},
    {"In-car overlay", "Hints/Label", "menu_city_hints"},
    {"In-car overlay", "Exit button/Label", "menu_city_get_out"},
    {"In-car overlay", "Camera button/Label", "menu_city_camera"},
    {"In-car overlay", "Speed unit", "menu_city_kmh"},
    {"In-car overlay", "Odometer unit", "menu_city_km"},
    {"In-car overlay", "Switches/Left/Label", "menu_city_left"},
    {"In-car overlay", "Switches/Hazard/Label", "menu_city_hazard"},
    {"In-car overlay", "Switches/Right/Label", "menu_city_right"},
    {"In-car overlay", "Switches/Lights/Label", "menu_city_lights"},
    {"In-car overlay", "Switches/Horn/Label", "menu_city_horn"},
    {"In-car overlay", "Switches/Siren/Siren toggle/Label", "menu_city_siren"},
    {"In-car overlay", "Door open/Label", "menu_city_door_open"},
    {"In-car overlay", "Fuel gauge/AcceptButton/Label", "menu_city_refill"},
    {"Drowning overlay", "Drowned/Label", "menu_city_drowned"},
};

dt::Transform* CanvasNamed(const std::string& name) {
    // The first canvas with the name wins, so canvas names must be unique for the table to reach
    // the right one.
    for (dt::Canvas* canvas : dt::GameObject::FindAll<dt::Canvas>(true))
        if (canvas->gameObject()->name() == name) return canvas->transform();
    return nullptr;
}

void Localize(dt::Transform* at, const std::string& id) {
    dt::GameObject* object = at->gameObject();
    // The text has to sit on the found object itself; one on a child does not count.
    if (!object->GetComponent<dt::Text>()) {
        dt::Log::Warning("City labels: " + dt::Log::Quote(object->name()) + " holds no text for " + id);
        return;
    }
    // An entity already there keeps its id, even if the table now names another.
    if (!object->GetComponent<Lexicor::TextLocalizableEntity>())
        object->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
}

}  // namespace

void LocalizeCityLabels() {
    for (const CityLabel& label : kLabels) {
        dt::Transform* canvas = CanvasNamed(label.canvas);
        // The advert canvas lives for the run: a scene built after the menu finds it localized already.
        if (!canvas) continue;
        if (dt::Transform* at = canvas->Find(label.path))
            Localize(at, label.textId);
        else
            dt::Log::Warning(std::string("City labels: no ") + label.path + " on " + label.canvas);
    }
    // The quality levels, by their names in the engine's list: "menu_city_quality_low" ...
    if (dt::Transform* canvas = CanvasNamed("Settings canvas")) {
        // The path keeps the level's name as it is and only the id is lowered: a level named "Low"
        // is sought at "Settings panel/Quality/Low/Label" and gets "menu_city_quality_low".
        for (int i = 0; i < dt::QualitySettings::levelCount(); ++i) {
            const std::string name = dt::QualitySettings::level(i).name;
            std::string id = "menu_city_quality_";
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which a plain char can hold.
            for (char c : name) id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Unlike the table's rows, a level with no label on the panel is passed over without a
            // warning.
            if (dt::Transform* at = canvas->Find("Settings panel/Quality/" + name + "/Label"))
                Localize(at, id);
        }
    }
}

}  // namespace drivetown
