#pragma once
// ModelMaterials: the one table of what the cars and the city are painted
// with. Each look is one of the renderer's surface kinds (painted metal,
// glass, rubber, chrome, asphalt, concrete, brick, grass, water, lamps) or a
// plain lit material, with a colour (the tone of a textured kind, or a car's
// paint through `_Color`), a gloss and the texture's size in metres. Window
// rows light by bay and storey at night (an emission map the day-night cycle
// switches on). Every model piece asks for its material here.
//
// Limits: a new material per call (pieces that share one keep the pointer);
// main thread only, as materials are.
#include <memory>
#include <string>

#include "platform/engine/Math.h"
#include "platform/render/Material.h"

namespace drivetown {

enum class ModelLook {
    PaintedMetal,  // car bodies (their colour is the car's)
    Glass,         // car windows, see-through
    Rubber,        // tyres
    Chrome,        // rims
    Plastic,       // bumpers, grilles, arches, mirrors' caps
    Asphalt,       // roads
    Concrete,      // sidewalks, kerbs, roofs, the quay
    Brick,         // brick facades
    Stone,         // stone facades
    FacadeGlass,   // glass office facades
    Window,        // window rows (lit at night)
    ShopWindow,    // shop fronts on the ground floor
    Door,          // entrances
    Awning,        // shop awnings
    Grass,         // the park's lawn
    Water,         // the harbour
    SeaFloor,
    Bark,
    Leaves,
    StreetMetal,    // poles, bins, bollards, sign posts
    Wood,           // benches
    Sign,           // street sign plates
    LampGlow,       // street lamp heads
    RoadLines,      // a street's lanes: texture coordinates in repeats, u across the street
    ZebraCrossing,  // a crossing's stripes: texture coordinates in repeats
};

struct ModelLookEntry {
    ModelLook look;
    const char* kind;  // the surface material kind (MakeSurface); nullptr: a plain Standard one
    dt::Vec4 color;
    float glossiness;
    dt::Vec4 emission;      // black for most
    float metresPerRepeat;  // the kind's texture repeats this often (0: no texture)
};

class ModelMaterials {
public:
    static const ModelLookEntry& Entry(ModelLook look);
    // A new material of `look` named `name`; `color` when given (alpha > 0)
    // replaces the table's colour (a car's own paint).
    static std::shared_ptr<dt::Material> Make(ModelLook look, const std::string& name,
                                              const dt::Vec4& color = dt::Vec4(0.0f));
};

}  // namespace drivetown
