/*
 * Turns a table of car figures into finished cars: painted body, glass, wheels, hinged panels,
 * lamps and mount points, with physics on request. The table is made once, on first use; each
 * entry's driving figures become a vehicle record, whose axle places also shape the body. Building
 * reduces an entry to a few heights and lengths, then to wheel openings and window corners, and
 * cuts the body's meshes and colliders from those, so that they agree. While the car runs, a
 * per-frame component copies the simulated wheel poses onto the wheel objects, paired by a common
 * name order.
 */
#include "content/cars/CarModels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "content/shapes/ModelMaterials.h"
#include "content/shapes/ShapeBuilder.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "tuning/MaterialPainter.h"
#include "tuning/TuningMarkers.h"

namespace drivetown {

namespace {

using dt::Vec3;
using dt::Vec4;
using Names = CarModelNames;

// Where the road is below the chassis origin of a car at rest.
constexpr float kGroundY = -0.155f;
// The axles' roll centres above the road, m.
constexpr float kRollCenterHeight = 0.0f;
// The order is that of the vehicle record's wheels: even indexes on the left, the first two in
// front. CarWheelVisuals finds the objects by these names but hands out poses by index, so
// reordering one side alone would put poses on the wrong wheels.
const char* const kWheelNames[4] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};

// Makes a new material at each call, even for a name used before. A caller that wants one material
// for many objects has to keep the result, as BuildSpoilerWing does in a static.
std::shared_ptr<dt::Material> Paint(const std::string& name, const Vec4& color) {
    auto material = std::make_shared<dt::Material>("Standard", name);
    material->SetColor(color);
    return material;
}

// The position is relative to the parent. Parts, Lights and the other holders sit at the car's
// origin, so their children can be placed straight in car axes.
dt::GameObject* Child(const char* name, dt::GameObject* parent, const Vec3& localPosition = Vec3(0.0f)) {
    dt::GameObject* child = dt::GameObject::Create(name, parent->transform());
    child->transform()->SetLocalPosition(localPosition);
    return child;
}

// A box mesh of `size` centred at `center` of `object`, in `material`.
void Box(dt::GameObject* object, const Vec3& size, const std::shared_ptr<dt::Material>& material,
         const Vec3& center = Vec3(0.0f)) {
    dt::GameObject* shape = object;
    // The box is centred on the object that draws it, so an offset box needs a child of its own to
    // carry the offset.
    if (center != Vec3(0.0f)) shape = Child("Mesh", object, center);
    auto* renderer = shape->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(size));
    renderer->SetSharedMaterial(material);
}

// The mesh is drawn relative to the object it is put on. A mesh worked out in car axes must
// therefore be shifted by the object's place first, as LidMesh, PaneMesh and DoorMesh do with
// their origin.
void Draw(dt::GameObject* object, const std::shared_ptr<dt::Mesh>& mesh,
          const std::shared_ptr<dt::Material>& material) {
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->SetSharedMaterial(material);
}

void Collide(dt::GameObject* object, const Vec3& size, bool withPhysics) {
    // The layer is set with or without physics; just the collider depends on the flag.
    object->SetLayer(CarModels::kCarLayer);
    if (!withPhysics) return;
    object->AddComponent<dt::BoxCollider>()->SetSize(size);
}

// The heights and spans of a car's body, from its traits.
struct Frame {
    float width, length;
    // Heights count from the chassis origin, not from the road: add 0.155 for the height above the
    // road. Positions along Z grow towards the nose.
    float bodyBottom, bodyTop, roof;
    float cabinFront, cabinRear;
};

Frame FrameOf(const CarModelTraits& traits) {
    Frame f{};
    f.width = traits.size.x;
    f.length = traits.size.z;
    // A bed or a height above 1.7 m gives 0.38, a height below 1.3 m gives 0.2, the rest 0.27. The
    // SUV at 1.75 m gets 0.38 by its height, the coupe at 1.25 m gets 0.2.
    const float clearance =
        traits.pickupBed || traits.size.y > 1.7f ? 0.38f : (traits.size.y < 1.3f ? 0.2f : 0.27f);
    f.bodyBottom = kGroundY + clearance;
    f.roof = kGroundY + traits.size.y;
    // The window line lies halfway between the underside and the roof, so raising the clearance by
    // 10 cm lifts it by 5 cm and makes both halves thinner.
    f.bodyTop = f.bodyBottom + (f.roof - f.bodyBottom) * 0.5f;
    const float cabinLength = traits.size.z * (traits.fourDoors ? 0.5f : 0.4f);
    // The pickup's cab stands ahead of the middle to leave room for the bed behind it; the other
    // cabins stand a little behind the middle.
    const float cabinCenter = traits.pickupBed ? f.length * 0.1f : -f.length * 0.05f;
    f.cabinFront = cabinCenter + cabinLength * 0.5f;
    f.cabinRear = cabinCenter - cabinLength * 0.5f;
    return f;
}

// The body's lines, from the frame, the wheels and the style: where the
// wheel openings are, the glasshouse's corners and the top's fall at the ends.
struct Lines {
    float halfWidth = 0.0f;
    float roof = 0.0f;  // the glasshouse's top (below a light bar)
    float frontAxle = 0.0f, rearAxle = 0.0f;
    float wheelRadius = 0.0f;
    float opening = 0.0f;                     // half the length of a wheel opening
    float archTop = 0.0f;                     // the top of a wheel opening
    float wellHalfWidth = 0.0f;               // the body's half width inside the wheels
    float glassBase = 0.0f, glassTop = 0.0f;  // half widths of the glasshouse
    float baseRear = 0.0f, baseFront = 0.0f;  // glasshouse corners along Z at the body's top
    float roofRear = 0.0f, roofFront = 0.0f;  // and at the roof
    float noseDrop = 0.06f, tailDrop = 0.03f;
    float bedFloor = 0.0f;  // the pickup's bed floor
};

// Reads wheels 0 and 2, which Record places at the front left and rear left; the right side is
// taken as their mirror image. The record must already hold its wheels when this runs. The front
// radius serves both axles, which fits because Record gives all wheels one radius.
Lines LinesOf(const CarModelTraits& traits, const Frame& f) {
    Lines l;
    const dt::WheelSettings& front = traits.vehicle.wheels[0];
    const dt::WheelSettings& rear = traits.vehicle.wheels[2];
    l.halfWidth = f.width * 0.5f;
    // The light bar takes the top 0.12 m of the stated height, so the glasshouse ends lower and
    // the car with its bar still fits traits.size.
    l.roof = f.roof - (traits.sirenBar ? 0.12f : 0.0f);
    l.frontAxle = front.position.z;
    l.rearAxle = rear.position.z;
    l.wheelRadius = front.radius;
    l.opening = front.radius + 0.07f;
    // The opening ends 4 cm above the tyre at rest but no nearer than 6 cm to the body's top. For
    // the hatchback this is -0.155 + 0.6 + 0.04 = 0.485, below the limit of 0.655.
    l.archTop = std::min(kGroundY + 2.0f * front.radius + 0.04f, f.bodyTop - 0.06f);
    // This is the inner face of the tyre less 4 cm of play. The minimum of 0.2 keeps a body
    // between the wheels when the track is narrow or the tyres are wide.
    l.wellHalfWidth = std::max(0.2f, std::fabs(front.position.x) - front.width * 0.5f - 0.04f);
    l.glassBase = l.halfWidth * 0.96f;
    l.glassTop = l.halfWidth * 0.8f;
    const float cf = f.cabinFront, cr = f.cabinRear;
    // The base corners lie at the body's top and the roof corners at the roof, so their difference
    // is the rake of the screen: 0.8 m on the sedan, 1.0 m on the coupe. There is no default case:
    // a new style without its own case would leave all four corners at zero and flatten the
    // glasshouse to nothing.
    switch (traits.style) {
        case CarBodyStyle::Hatchback:
            l.baseFront = cf + 0.15f, l.roofFront = cf - 0.5f, l.roofRear = cr - 0.05f,
            l.baseRear = cr - 0.3f;
            break;
        case CarBodyStyle::Sedan:
            l.baseFront = cf + 0.2f, l.roofFront = cf - 0.6f, l.roofRear = cr + 0.45f, l.baseRear = cr - 0.1f;
            break;
        case CarBodyStyle::Coupe:
            l.baseFront = cf + 0.3f, l.roofFront = cf - 0.7f, l.roofRear = cr + 0.4f, l.baseRear = cr - 0.5f;
            break;
        case CarBodyStyle::Pickup:
            l.baseFront = cf + 0.1f, l.roofFront = cf - 0.4f, l.roofRear = cr + 0.08f, l.baseRear = cr;
            // The sides of the bed run level to the tailgate, so the usual fall at the tail is
            // switched off.
            l.tailDrop = 0.0f;
            break;
        case CarBodyStyle::Suv:
            l.baseFront = cf + 0.15f, l.roofFront = cf - 0.45f;
            // Measured from the tail instead of the cabin, so that the glass reaches over the
            // luggage space: to 0.28 m from the tail at the roof and 0.18 m at the base.
            l.roofRear = -f.length * 0.5f + 0.28f, l.baseRear = -f.length * 0.5f + 0.18f;
            break;
    }
    // Worked out for any car, but used just where there is a bed.
    l.bedFloor = f.bodyTop - 0.38f;
    return l;
}

// The top of the body at `z`: flat, falling at the nose and the tail.
float TopAt(const Frame& f, const Lines& l, float z) {
    const float front = f.length * 0.5f - z;
    const float back = z + f.length * 0.5f;
    float top = f.bodyTop;
    // The fall is linear over the last 0.3 m: 0.15 m from the nose the top is 0.03 m lower, at the
    // nose itself 0.06 m. Shell and LidMesh both ask this function, which keeps the hood and trunk
    // lid on the body they cover.
    if (front < 0.3f) top -= l.noseDrop * (1.0f - front / 0.3f);
    if (back < 0.2f) top -= l.tailDrop * (1.0f - back / 0.2f);
    return top;
}

// The glasshouse's front and rear edge at height `y` (a line from its base to the roof).
float GlassFrontAt(const Frame& f, const Lines& l, float y) {
    // The clamp holds the end value for heights outside the glass. The hatchback's windscreen
    // stands at 0.94 at its base and 0.29 at the roof, so halfway up it is at 0.615. The roof must
    // be higher than the body's top, or the division breaks down.
    const float t = std::clamp((y - f.bodyTop) / (l.roof - f.bodyTop), 0.0f, 1.0f);
    return l.baseFront + (l.roofFront - l.baseFront) * t;
}
float GlassRearAt(const Frame& f, const Lines& l, float y) {
    const float t = std::clamp((y - f.bodyTop) / (l.roof - f.bodyTop), 0.0f, 1.0f);
    return l.baseRear + (l.roofRear - l.baseRear) * t;
}
// The sides lean in from 0.96 of the body's half width at the base to 0.8 at the roof. PaneMesh
// takes its X from here, so the door windows lean with them.
float GlassHalfWidthAt(const Frame& f, const Lines& l, float y) {
    const float t = std::clamp((y - f.bodyTop) / (l.roof - f.bodyTop), 0.0f, 1.0f);
    return l.glassBase + (l.glassTop - l.glassBase) * t;
}

// A cross-section of the body: counter-clockwise seen from the front, with a
// shoulder at the top, cut in where a wheel turns, hollow where the bed is.
std::vector<dt::Vec2> Outline(const Lines& l, float bottom, float top, float scale, bool well, bool bed) {
    // The scale narrows the outer skin alone; the inner wall of a wheel well keeps its place.
    const float w = l.halfWidth * scale;
    const float shoulder = top - 0.08f;
    std::vector<dt::Vec2> p;
    // A plain outline has 8 points, one over a wheel 10, and a bed adds 4. Shell gives all
    // sections of one loft the same two flags, so their points correspond one to one; mixing flags
    // within a loft would break that.
    if (well) {
        p = {{-l.wellHalfWidth, bottom},
             {l.wellHalfWidth, bottom},
             {l.wellHalfWidth, l.archTop},
             {w, l.archTop}};
    } else {
        // The underside is 4 % narrower than the sides and meets them 10 cm up, which bevels the
        // sill.
        p = {{-w * 0.96f, bottom}, {w * 0.96f, bottom}, {w, bottom + 0.1f}};
    }
    p.push_back({w, shoulder});
    if (bed) {
        const float wall = 0.07f;
        p.insert(p.end(), {{w - 0.02f, top},
                           {w - wall, top},
                           {w - wall, l.bedFloor},
                           {-w + wall, l.bedFloor},
                           {-w + wall, top},
                           {-w + 0.02f, top}});
    } else {
        p.insert(p.end(), {{w * 0.97f, top}, {-w * 0.97f, top}});
    }
    p.push_back({-w, shoulder});
    // The left side repeats the right one in reverse order, from top to bottom. The last point
    // joins up with the first, which is not repeated.
    if (well) {
        p.insert(p.end(), {{-w, l.archTop}, {-l.wellHalfWidth, l.archTop}});
    } else {
        p.push_back({-w, bottom + 0.1f});
    }
    return p;
}

// The painted body, in the car's axes: the lofted lower body in pieces
// between the wheel openings, the roof and the pillars.
void Shell(ShapeBuilder& shape, const CarModelTraits& traits, const Frame& f, const Lines& l) {
    const float half = f.length * 0.5f;
    // The cross-section changes its shape at these places, so each stretch between two of them is
    // lofted by itself. On the hatchback they are -1.975, -1.595, -0.855, 0.855, 1.595 and 1.975:
    // tail, rear wheel, middle, front wheel, nose.
    std::vector<float> breaks = {-half,
                                 l.rearAxle - l.opening,
                                 l.rearAxle + l.opening,
                                 l.frontAxle - l.opening,
                                 l.frontAxle + l.opening,
                                 half};
    if (traits.pickupBed) breaks.push_back(f.cabinRear);
    // The back of the cab was added last but belongs in the middle, at -0.53 on the pickup. The
    // loop needs rising values, both for the lengths of the stretches and for knowing the first
    // and last one as the car's ends.
    std::sort(breaks.begin(), breaks.end());
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const float z0 = breaks[i], z1 = breaks[i + 1];
        // Two cuts that nearly coincide would leave a sliver with next to no length, so it is
        // dropped.
        if (z1 - z0 < 0.01f) continue;
        // The middle decides what kind of stretch this is. Its ends lie exactly on the limits of
        // the openings, where rounding could tip the test either way.
        const float mid = (z0 + z1) * 0.5f;
        const bool well = std::fabs(mid - l.frontAxle) < l.opening || std::fabs(mid - l.rearAxle) < l.opening;
        const bool bed = traits.pickupBed && mid < f.cabinRear;
        std::vector<float> zs = {z0};
        // The ends round off over their last few centimetres.
        if (i == 0) zs.push_back(std::min(z0 + 0.2f, mid));
        // The extra section goes where the nose starts to fall, 0.3 m before the end, but not
        // before the stretch's middle, so the sections stay in rising order on a short stretch.
        // The hatchback's nose from 1.595 to 1.975 gets it at 1.785, since 1.675 lies before the
        // middle.
        if (i + 2 == breaks.size()) zs.push_back(std::max(z1 - 0.3f, mid));
        zs.push_back(z1);
        std::vector<LoftSection> sections;
        for (float z : zs) {
            // The outermost sections are lifted 6 cm at the bottom and narrowed to 95 %. Together
            // with the fall of TopAt this rounds off the nose and the tail. The small tolerance
            // allows for rounding in z.
            const bool end = z <= -half + 1e-4f || z >= half - 1e-4f;
            const float bottom = f.bodyBottom + (end ? 0.06f : 0.0f);
            sections.push_back({z, Outline(l, bottom, TopAt(f, l, z), end ? 0.95f : 1.0f, well, bed)});
        }
        shape.Loft(sections);
    }

    // The roof, a little over the glass, and the pillars along the glass's edges.
    const float t = 0.05f;
    // The corners are given as a lower ring and an upper ring, both running round in the same
    // order. The upper ring is drawn in on all sides, which bevels the roof's edges.
    shape.Hexahedron({Vec3(-l.glassTop - 0.01f, l.roof, l.roofRear - 0.02f),
                      Vec3(l.glassTop + 0.01f, l.roof, l.roofRear - 0.02f),
                      Vec3(l.glassTop + 0.01f, l.roof, l.roofFront + 0.02f),
                      Vec3(-l.glassTop - 0.01f, l.roof, l.roofFront + 0.02f),
                      Vec3(-l.glassTop + 0.03f, l.roof + 0.045f, l.roofRear + 0.02f),
                      Vec3(l.glassTop - 0.03f, l.roof + 0.045f, l.roofRear + 0.02f),
                      Vec3(l.glassTop - 0.03f, l.roof + 0.045f, l.roofFront - 0.03f),
                      Vec3(-l.glassTop + 0.03f, l.roof + 0.045f, l.roofFront - 0.03f)});
    for (float side : {-1.0f, 1.0f}) {
        const float xb = side * (l.glassBase - t * 0.3f), xt = side * (l.glassTop - t * 0.3f);
        shape.Beam(Vec3(xb, f.bodyTop, l.baseFront), Vec3(xt, l.roof, l.roofFront), t);
        shape.Beam(Vec3(xb, f.bodyTop, l.baseRear), Vec3(xt, l.roof, l.roofRear), t * 1.6f);
        if (traits.fourDoors) {
            // The middle pillar stands where the front and rear doors meet. BuildHierarchy works
            // out its door split by the same formula, so the two have to change together.
            const float split = (f.cabinFront + f.cabinRear) * 0.5f;
            shape.Beam(Vec3(xb, f.bodyTop, split), Vec3(xt, l.roof, split), t);
        }
    }
}

// The glasshouse between the body's top and the roof, in the car's axes.
void Glasshouse(ShapeBuilder& shape, const Frame& f, const Lines& l) {
    const float y0 = f.bodyTop, y1 = l.roof;
    // These are the corners the pillars in Shell run between, apart from a small shift inwards
    // there, so glass and pillars move together when LinesOf changes.
    shape.Hexahedron({Vec3(-l.glassBase, y0, l.baseRear), Vec3(l.glassBase, y0, l.baseRear),
                      Vec3(l.glassBase, y0, l.baseFront), Vec3(-l.glassBase, y0, l.baseFront),
                      Vec3(-l.glassTop, y1, l.roofRear), Vec3(l.glassTop, y1, l.roofRear),
                      Vec3(l.glassTop, y1, l.roofFront), Vec3(-l.glassTop, y1, l.roofFront)});
}

// Bumpers, grille, wheel arches, and the style's extras, in the car's axes.
void Trim(ShapeBuilder& shape, const CarModelTraits& traits, const Frame& f, const Lines& l) {
    const float half = f.length * 0.5f;
    // The bumper is 16 cm deep around a point 2 cm inside the nose, so it stands out by 6 cm.
    shape.Block(Vec3(0.0f, f.bodyBottom + 0.08f, half - 0.02f), Vec3(f.width * 0.98f, 0.18f, 0.16f));
    shape.Block(Vec3(0.0f, f.bodyBottom + 0.02f, -half + 0.02f), Vec3(f.width * 0.98f, 0.08f, 0.14f));
    shape.Block(Vec3(0.0f, f.bodyTop - 0.14f, half - 0.01f), Vec3(f.width * 0.36f, 0.12f, 0.04f));
    for (float side : {-1.0f, 1.0f})
        for (float axle : {l.frontAxle, l.rearAxle})
            shape.Arch(Vec3(side * (l.halfWidth - 0.02f), kGroundY + l.wheelRadius, axle),
                       l.wheelRadius + 0.04f, l.wheelRadius + 0.1f, 0.08f, 6);
    if (traits.pickupBed) {
        // The lining leaves 7 cm on each side, the thickness of the bed walls in Outline, and 1 cm
        // at each end. Its middle is halfway between the back of the cab and the tail.
        shape.Block(Vec3(0.0f, l.bedFloor + 0.01f, (f.cabinRear - half) * 0.5f),
                    Vec3(f.width - 0.14f, 0.02f, f.cabinRear + half - 0.02f));
    }
    if (traits.style == CarBodyStyle::Suv) {
        // Roof rails.
        for (float side : {-1.0f, 1.0f})
            shape.Beam(Vec3(side * l.glassTop * 0.85f, l.roof + 0.08f, l.roofRear + 0.1f),
                       Vec3(side * l.glassTop * 0.85f, l.roof + 0.08f, l.roofFront - 0.1f), 0.04f);
    }
    if (traits.sirenBar) {
        // A push bar ahead of the grille and the light bar's base.
        shape.Block(Vec3(0.0f, f.bodyBottom + 0.2f, half + 0.1f), Vec3(f.width * 0.5f, 0.3f, 0.05f));
        const float mid = (l.roofFront + l.roofRear) * 0.5f;
        // With the roof lowered by 0.12 for the bar, 0.06 above it equals f.roof - 0.06, the
        // height at which BuildHierarchy hangs the siren lights.
        shape.Block(Vec3(0.0f, l.roof + 0.06f, mid), Vec3(1.2f, 0.04f, 0.26f));
    }
}

// A panel that lies on the body's top from `z0` to `z1` (car axes), as a
// mesh around `origin`, the panel's place in the car.
std::shared_ptr<dt::Mesh> LidMesh(const Frame& f, const Lines& l, float z0, float z1, float width,
                                  const Vec3& origin, const char* name) {
    ShapeBuilder shape;
    std::vector<LoftSection> sections;
    const int steps = 4;
    // Five sections along the length let the panel bend with the body's top. With the two ends
    // alone, a hood would cut straight across the place where the nose begins to fall.
    for (int i = 0; i <= steps; ++i) {
        const float z = z0 + (z1 - z0) * static_cast<float>(i) / static_cast<float>(steps);
        const float y = TopAt(f, l, z) - origin.y;
        const float w = width * 0.5f;
        // A slight crown across the panel.
        sections.push_back(
            {z - origin.z,
             {{-w, y - 0.02f}, {w, y - 0.02f}, {w, y + 0.01f}, {0.0f, y + 0.03f}, {-w, y + 0.01f}}});
    }
    // The trunk lid is asked for from its hinge backwards, so its sections come out with falling
    // z. They are turned round to rise, the order in which Shell also lofts.
    if (sections.front().z > sections.back().z) std::reverse(sections.begin(), sections.end());
    shape.Loft(sections);
    return shape.Build(name);
}

// A door window between the door's front and back (car axes) up to the
// glasshouse's edges, leaning in with its side, around the pane's place.
std::shared_ptr<dt::Mesh> PaneMesh(const Frame& f, const Lines& l, float side, float front, float back,
                                   float height, const Vec3& origin) {
    const float y0 = f.bodyTop + 0.01f, y1 = f.bodyTop + height;
    const auto corner = [&](float y, bool atFront, float inset) {
        // A corner keeps to the door's edge or to the sloping edge of the glass, whichever is
        // tighter. On the hatchback's front door the upper front corner is at height 1.195, where
        // the windscreen has come back to 0.42, so it lands at 0.40 instead of 0.76.
        const float z = atFront ? std::min(front - 0.03f, GlassFrontAt(f, l, y) - 0.02f)
                                : std::max(back + 0.03f, GlassRearAt(f, l, y) + 0.02f);
        // An inset of 0 gives the outer face, 12 mm outside the glasshouse, and 0.02 the inner
        // one, 8 mm inside it. The pane is thus 2 cm thick and its outer face does not coincide
        // with the cabin's glass.
        const float x = side * (GlassHalfWidthAt(f, l, y) + 0.012f - inset);
        return Vec3(x, y, z) - origin;
    };
    ShapeBuilder shape;
    shape.Hexahedron({corner(y0, false, 0.02f), corner(y0, true, 0.02f), corner(y1, true, 0.02f),
                      corner(y1, false, 0.02f), corner(y0, false, 0.0f), corner(y0, true, 0.0f),
                      corner(y1, true, 0.0f), corner(y1, false, 0.0f)});
    return shape.Build("Door Window");
}

// A door panel from `front` to `back` (car axes), cut above a wheel opening
// it reaches over, around the panel's place.
std::shared_ptr<dt::Mesh> DoorMesh(const Frame& f, const Lines& l, float side, float front, float back,
                                   const Vec3& origin) {
    // The panel is 5 cm thick around a point 2 cm outside the body, so its skin stands 4.5 cm out
    // and its inner face lies just within the side.
    const float x = side * (l.halfWidth + 0.02f) - origin.x;
    const float height = (f.bodyTop - f.bodyBottom) * 0.92f;
    const float y0 = f.bodyBottom + 0.04f, y1 = y0 + height;
    // The full-height part ends where the front wheel opening begins, and what reaches past it
    // starts above the arch. The pickup's door runs forward to 1.59 but the opening begins at
    // 1.15, so the last 0.44 m starts at 0.665. The hatchback's door ends at 0.79, before its
    // opening at 0.855, and stays one block.
    const float cut = std::min(front, l.frontAxle - l.opening);
    ShapeBuilder shape;
    const auto block = [&](float z0, float z1, float bottom) {
        shape.Block(Vec3(x, (bottom + y1) * 0.5f - origin.y, (z0 + z1) * 0.5f - origin.z),
                    Vec3(0.05f, y1 - bottom, z1 - z0));
    };
    block(back, cut, y0);
    if (front - cut > 0.01f) block(cut, front, l.archTop + 0.02f);
    return shape.Build("Door");
}

// The wheel's face: a rim, a hub and five spokes, across X.
std::shared_ptr<dt::Mesh> RimMesh(float radius, float width, float share, int sides) {
    ShapeBuilder shape;
    // The rim is 6 mm wider than the tyre and the hub 5 cm wider, so both show outside the tyre's
    // flat sides instead of lying in the same plane and flickering.
    shape.Disc(Vec3(0.0f), radius * share, width + 0.006f, sides);
    shape.Disc(Vec3(0.0f), radius * 0.2f, width + 0.05f, 8);
    for (float face : {-1.0f, 1.0f}) {
        const float x = face * (width * 0.5f + 0.012f);
        for (int i = 0; i < 5; ++i) {
            // Five spokes, 72 degrees apart in the plane across the axle. They start inside the
            // hub and end just short of the rim's edge.
            const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 5.0f;
            const Vec3 dir(0.0f, std::sin(a), std::cos(a));
            shape.Beam(Vec3(x, 0.0f, 0.0f) + dir * (radius * 0.15f),
                       Vec3(x, 0.0f, 0.0f) + dir * (radius * share * 0.95f), radius * 0.1f);
        }
    }
    return shape.Build("Rim");
}

// A hinge pivot under Parts at `pivot`, its panel of `size` at `panelOffset` from it.
// `mesh`, when given, is drawn instead of a box of `size`.
dt::GameObject* Hinged(const char* name, dt::GameObject* parts, const Vec3& pivot, const Vec3& size,
                       const Vec3& panelOffset, const std::shared_ptr<dt::Material>& material,
                       const std::shared_ptr<dt::Mesh>& mesh = nullptr) {
    // The hinge is an empty object at the pivot and the panel hangs from it, so turning the hinge
    // swings the panel about its edge. Code that needs the panel finds it by its fixed name, as
    // Door does for the mirror.
    dt::GameObject* hinge = Child(name, parts, pivot);
    dt::GameObject* panel = Child(Names::kPanel, hinge, panelOffset);
    if (mesh) {
        Draw(panel, mesh, material);
    } else {
        Box(panel, size, material);
    }
    panel->SetLayer(CarModels::kCarLayer);
    return hinge;
}

void Door(const char* door, const char* window, float side, float front, float back, const Frame& f,
          const Lines& l, dt::GameObject* parts, const std::shared_ptr<dt::Material>& body,
          const std::shared_ptr<dt::Material>& glass) {
    const float length = front - back;
    const float height = f.bodyTop - f.bodyBottom;
    // The door turns about its front edge, at the bottom of the body's side; the panel lies behind
    // that by half its length. Side is -1 on the left and 1 on the right and mirrors the X values.
    const Vec3 pivot(side * f.width * 0.5f, f.bodyBottom, front);
    const Vec3 panelOffset(side * 0.025f, height * 0.5f, -length * 0.5f);
    // The mesh is worked out around pivot + panelOffset, the place in the car where Hinged hangs
    // the panel. If the two sums differ, the door is drawn beside its opening.
    dt::GameObject* hinge = Hinged(door, parts, pivot, Vec3(0.05f, height * 0.92f, length * 0.97f),
                                   panelOffset, body, DoorMesh(f, l, side, front, back, pivot + panelOffset));
    // Rear doors begin at the door split, well behind the cabin's front, so they get no mirror.
    // The 1 cm allows for rounding.
    if (front > f.cabinFront - 0.01f) {
        // The mirror swings with the front door.
        dt::GameObject* panel = hinge->transform()->FindChild(Names::kPanel)->gameObject();
        // The mirror's place is chosen in car axes; taking off the pivot and the panel's offset
        // turns it into a place relative to the panel.
        const Vec3 mirror(side * (l.halfWidth + 0.12f), f.bodyTop + 0.06f, front - 0.14f);
        Box(Child("Mirror", panel, mirror - pivot - panelOffset), Vec3(0.16f, 0.1f, 0.07f), body);
    }
    // The window slides down into the door from its pivot at the door's top edge.
    const float glassHeight = (l.roof - f.bodyTop) * 0.8f;
    const Vec3 panePivot(side * 0.02f, height, -length * 0.5f);
    dt::GameObject* pane = Child(window, hinge, panePivot);
    const Vec3 paneOffset(0.0f, glassHeight * 0.5f, 0.0f);
    dt::GameObject* panel = Child(Names::kPanel, pane, paneOffset);
    // Three nested offsets, hinge, window and panel, add up to the pane's place in the car, and
    // PaneMesh needs that sum to give points relative to the panel.
    Draw(panel, PaneMesh(f, l, side, front, back, glassHeight, pivot + panePivot + paneOffset), glass);
}

void Lamp(dt::GameObject* lights, const char* name, float xFromSide, float y, float z, const Frame& f,
          const std::shared_ptr<dt::Material>& material, const Vec3& size = Vec3(0.18f, 0.08f, 0.04f)) {
    // The distance counts inwards from the body's side, so one call places a mirrored pair. With
    // 0.3 on the 1.72 m wide hatchback, the lamps come to X -0.56 for L and 0.56 for R.
    for (int side : {-1, 1}) {
        const std::string lampName = std::string(name) + (side < 0 ? " L" : " R");
        dt::GameObject* lamp = dt::GameObject::Create(lampName, lights->transform());
        lamp->transform()->SetLocalPosition(Vec3(side * (f.width * 0.5f - xFromSide), y, z));
        Box(lamp, size, material);
    }
}

// A soft dark patch on the road under the body, so the car sits on the
// ground where the sun casts no shadow (at night, beyond the shadow map, with
// shadows off). One material for every car: transparent black, its alpha a
// blob that fades out towards the rim.
const std::shared_ptr<dt::Material>& ContactShadowMaterial() {
    static const std::shared_ptr<dt::Material> material = [] {
        constexpr int kSize = 64;
        dt::Picture picture{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 0)};
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // A rounded rectangle: distance from the middle in a super-ellipse.
                const float u = std::abs((static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f);
                const float v = std::abs((static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f);
                // The fourth powers give a rectangle with round corners: r is 1 at the middle of
                // an edge but about 1.19 in a corner, so the corners fall outside the blob and
                // stay clear.
                const float r = std::pow(std::pow(u, 4.0f) + std::pow(v, 4.0f), 0.25f);
                // Darkest under the body, fading out over the last 40 % to the rim.
                const float t = std::clamp((1.0f - r) / 0.4f, 0.0f, 1.0f);
                // Writes the alpha byte alone; the colour bytes stay 0, which is black. Up to r =
                // 0.6 the alpha is 180 of 255, so the road still shows through; at r = 0.8 the
                // smoothed value is one half and gives 90.
                picture.rgba[static_cast<std::size_t>(y * kSize + x) * 4 + 3] =
                    static_cast<std::uint8_t>(t * t * (3.0f - 2.0f * t) * 180.0f);
            }
        auto texture = std::make_shared<dt::Texture>("Contact shadow");
        texture->SetImage(std::move(picture));
        auto m = std::make_shared<dt::Material>("Transparent", "Contact shadow");
        m->SetColor(Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        m->SetFloat("_Glossiness", 0.0f);
        m->SetTexture("_MainTex", texture);
        return m;
    }();
    return material;
}

// The frame and the lines are worked out once and handed to every panel, so a door, its window and
// the body around it use the same numbers. Pieces in body paint or glass must be hung on before
// the loop that marks them for the tuning, near the end.
void BuildHierarchy(const CarModelTraits& traits, dt::GameObject* root, bool withPhysics) {
    const Frame f = FrameOf(traits);
    const auto body = ModelMaterials::Make(ModelLook::PaintedMetal, traits.name + " Body", traits.bodyColor);
    const auto trim = ModelMaterials::Make(ModelLook::Plastic, traits.name + " Trim", traits.trimColor);
    // See-through, so that the glass tint shows.
    const auto glass = ModelMaterials::Make(ModelLook::Glass, traits.name + " Glass");
    const auto tyre = ModelMaterials::Make(ModelLook::Rubber, "Tyre");

    // Body and cabin (the pickup's body is its nose and bed, the cabin its cab):
    // shaped meshes over the colliders' boxes.
    const Lines l = LinesOf(traits, f);
    const float bodyHeight = f.bodyTop - f.bodyBottom;
    const Vec3 bodyCenter(0.0f, f.bodyBottom + bodyHeight * 0.5f, 0.0f);
    // The shapes are drawn in car axes while the object stands at bodyCenter. The same centre goes
    // to Build for the meshes on it, so the object's place and that argument have to change
    // together.
    dt::GameObject* bodyObject = Child(Names::kBody, root, bodyCenter);
    ShapeBuilder shell;
    Shell(shell, traits, f, l);
    Draw(bodyObject, shell.Build("Body", bodyCenter), body);
    const Vec3 bodySize(f.width, bodyHeight, f.length);
    // The collider is a plain box around the lower body; it leaves out the wheel openings, the bed
    // and the rounded ends.
    Collide(bodyObject, bodySize, withPhysics);
    ShapeBuilder trimShape;
    Trim(trimShape, traits, f, l);
    Draw(Child("Trim", bodyObject), trimShape.Build("Trim", bodyCenter), trim);
    // Equals the height of the glasshouse, from the body's top to l.roof, so the cabin's collider
    // ends below the light bar as the glass does.
    const float cabinHeight = f.roof - f.bodyTop - (traits.sirenBar ? 0.12f : 0.0f);
    // The box has 0.9 of the car's width, between the glass's 0.96 at the base and 0.8 at the
    // roof, and ignores the slope of the screens.
    const Vec3 cabinSize(f.width * 0.9f, cabinHeight, f.cabinFront - f.cabinRear);
    const Vec3 cabinCenter(0.0f, f.bodyTop + cabinHeight * 0.5f, (f.cabinFront + f.cabinRear) * 0.5f);
    dt::GameObject* cabin = Child(Names::kCabin, root, cabinCenter);
    ShapeBuilder house;
    Glasshouse(house, f, l);
    Draw(cabin, house.Build("Glasshouse", cabinCenter), glass);
    Collide(cabin, cabinSize, withPhysics);

    // Just above the road, clear of it when the body dips under braking.
    Draw(Child("Contact shadow", root, Vec3(0.0f, kGroundY + 0.04f, 0.0f)),
         dt::Mesh::Plane(f.width * 1.5f, f.length * 1.25f), ContactShadowMaterial());

    // Wheels, at rest until the controller moves them.
    const auto steel = ModelMaterials::Make(ModelLook::Chrome, "Steel Rim");
    dt::GameObject* wheels = Child(Names::kWheels, root);
    for (int i = 0; i < 4; ++i) {
        // At rest a wheel's centre is one radius above the road. CarWheelVisuals later overwrites
        // this on cars with physics; without physics the wheels stay here.
        const dt::WheelSettings& settings = traits.vehicle.wheels[static_cast<std::size_t>(i)];
        dt::GameObject* wheel =
            Child(kWheelNames[i], wheels,
                  Vec3(settings.position.x, kGroundY + settings.radius, settings.position.z));
        // A mount: the tuning replaces its children by the chosen wheel model.
        wheel->AddComponent<CarWheel>();
        dt::GameObject* rim = Child("Tyre", wheel);
        // The quarter turn lays the cylinder's axis along the axle. The rim beside it needs none,
        // since RimMesh already draws across X.
        rim->transform()->SetLocalRotation(dt::QuatFromEuler(Vec3(0.0f, 0.0f, 90.0f)));
        auto* renderer = rim->AddComponent<dt::MeshRenderer>();
        renderer->SetMesh(dt::Mesh::Cylinder(settings.radius, settings.width, 16));
        renderer->SetSharedMaterial(tyre);
        Draw(Child("Rim", wheel), RimMesh(settings.radius, settings.width, 0.62f, 12), steel);
    }

    // Openable parts on their hinges.
    dt::GameObject* parts = Child(Names::kParts, root);
    // With four doors the front ones end in the middle of the cabin; with two they cover three
    // quarters of it. The coupe's cabin runs from 0.66 to -1.1, so its doors end at -0.66.
    const float doorSplit = traits.fourDoors ? (f.cabinFront + f.cabinRear) * 0.5f
                                             : f.cabinFront - (f.cabinFront - f.cabinRear) * 0.75f;
    Door(Names::kDoorFL, "Window FL", -1.0f, f.cabinFront, doorSplit, f, l, parts, body, glass);
    Door(Names::kDoorFR, "Window FR", 1.0f, f.cabinFront, doorSplit, f, l, parts, body, glass);
    if (traits.fourDoors) {
        Door(Names::kDoorRL, "Window RL", -1.0f, doorSplit, f.cabinRear + 0.1f, f, l, parts, body, glass);
        Door(Names::kDoorRR, "Window RR", 1.0f, doorSplit, f.cabinRear + 0.1f, f, l, parts, body, glass);
    }
    // The hood starts at the cabin and stops 5 cm short of the nose: 1.975 - 0.79 - 0.05 = 1.135 m
    // on the hatchback. Its hinge is the rear edge, so the front end lifts.
    const float hoodLength = f.length * 0.5f - f.cabinFront - 0.05f;
    const Vec3 hoodPivot(0.0f, f.bodyTop, f.cabinFront), hoodOffset(0.0f, 0.02f, hoodLength * 0.5f);
    Hinged(Names::kHood, parts, hoodPivot, Vec3(f.width * 0.92f, 0.04f, hoodLength), hoodOffset, body,
           LidMesh(f, l, f.cabinFront, f.cabinFront + hoodLength, f.width * 0.92f, hoodPivot + hoodOffset,
                   "Hood"));
    if (traits.pickupBed) {
        // The tailgate, hinged at its bottom edge.
        Hinged(Names::kTrunk, parts, Vec3(0.0f, f.bodyBottom + 0.05f, -f.length * 0.5f),
               Vec3(f.width * 0.9f, bodyHeight * 0.9f, 0.05f), Vec3(0.0f, bodyHeight * 0.45f, -0.025f), body);
    } else {
        // The lid hangs backwards from the cabin's rear, hence the negative offset and the falling
        // range given to LidMesh. On the hatchback it is 0.74 m long.
        const float lidLength = f.cabinRear + f.length * 0.5f - 0.05f;
        const Vec3 lidPivot(0.0f, f.bodyTop, f.cabinRear), lidOffset(0.0f, 0.02f, -lidLength * 0.5f);
        Hinged(Names::kTrunk, parts, lidPivot, Vec3(f.width * 0.92f, 0.04f, lidLength), lidOffset, body,
               LidMesh(f, l, f.cabinRear, f.cabinRear - lidLength, f.width * 0.92f, lidPivot + lidOffset,
                       "Trunk"));
    }
    // The cap is in trim, not body paint, so the marking loop passes it by and a new chassis
    // colour leaves it as it is.
    Hinged(Names::kGasCap, parts, Vec3(f.width * 0.5f, f.bodyTop - 0.15f, -f.length * 0.5f + 0.8f),
           Vec3(0.02f, 0.14f, 0.14f), Vec3(0.01f, 0.0f, -0.07f), trim);

    // Lamps at their real sides.
    const auto headLamp = Paint("Head Lamp", Vec4(0.95f, 0.95f, 0.85f, 1.0f));
    const auto brakeLamp = Paint("Brake Lamp", Vec4(0.55f, 0.02f, 0.02f, 1.0f));
    const auto reverseLamp = Paint("Reverse Lamp", Vec4(0.85f, 0.85f, 0.85f, 1.0f));
    const auto runningLamp = Paint("Running Lamp", Vec4(0.9f, 0.9f, 0.8f, 1.0f));
    const auto indicatorLamp = Paint("Indicator Lamp", Vec4(0.9f, 0.5f, 0.05f, 1.0f));
    dt::GameObject* lights = Child(Names::kLights, root);
    const float front = f.length * 0.5f + 0.01f;
    const float rear = -f.length * 0.5f - 0.01f;
    // Lamp heights hang from the window line, so they follow a car's clearance and height without
    // figures of their own.
    const float lampY = f.bodyTop - 0.12f;
    Lamp(lights, Names::kHeadLight, 0.3f, lampY, front, f, headLamp, Vec3(0.28f, 0.1f, 0.05f));
    Lamp(lights, Names::kRunningLight, 0.3f, lampY - 0.14f, front, f, runningLamp);
    Lamp(lights, Names::kIndicatorFront, 0.1f, lampY, front, f, indicatorLamp);
    Lamp(lights, Names::kBrakeLight, 0.22f, lampY, rear, f, brakeLamp, Vec3(0.24f, 0.11f, 0.05f));
    Lamp(lights, Names::kReverseLight, 0.45f, lampY - 0.1f, rear, f, reverseLamp);
    Lamp(lights, Names::kIndicatorRear, 0.06f, lampY, rear, f, indicatorLamp);

    // The places of the car's devices and of the player.
    dt::GameObject* getOut =
        Child(Names::kGetOut, root, Vec3(-(f.width * 0.5f + 0.9f), kGroundY + 0.05f, f.cabinFront - 0.4f));
    getOut->transform()->SetLocalRotation(dt::IdentityQuat());
    Child(Names::kHorn, root, Vec3(0.0f, f.bodyTop - 0.2f, f.length * 0.5f - 0.3f));
    Child(Names::kRadio, root, Vec3(0.0f, f.bodyTop + 0.1f, f.cabinFront - 0.35f));
    dt::GameObject* slots = Child(Names::kTrunkSlots, root);
    // The middle between the cabin's rear and the tail, -1.58 on the hatchback. The three slots
    // stand side by side there, 0.28 of the car's width apart.
    const float trunkZ = (f.cabinRear - f.length * 0.5f) * 0.5f;
    // On the bed floor of the pickup, on the boot floor of the others.
    const float floorY = traits.pickupBed ? l.bedFloor + 0.03f : f.bodyBottom + 0.15f;
    for (int i = 0; i < 3; ++i)
        Child(("Slot " + std::to_string(i + 1)).c_str(), slots,
              Vec3((static_cast<float>(i) - 1.0f) * f.width * 0.28f, floorY, trunkZ));

    // Touch controls: beside each part outside, on the dashboard inside.
    dt::GameObject* thumbs = Child(Names::kThumbs, root);
    const float handleY = f.bodyTop - 0.05f;
    const float outside = f.width * 0.5f + 0.15f;
    // Just ahead of the front door's rear edge, the end away from the hinge, and 15 cm outside the
    // body.
    Child("Thumb Door FL", thumbs, Vec3(-outside, handleY, doorSplit + 0.15f));
    Child("Thumb Door FR", thumbs, Vec3(outside, handleY, doorSplit + 0.15f));
    if (traits.fourDoors) {
        // Lower than the front ones, so the two stand apart on screen seen from behind.
        Child("Thumb Door RL", thumbs, Vec3(-outside, handleY - 0.3f, f.cabinRear + 0.25f));
        Child("Thumb Door RR", thumbs, Vec3(outside, handleY - 0.3f, f.cabinRear + 0.25f));
    }
    Child("Thumb Hood", thumbs, Vec3(0.0f, f.bodyTop + 0.3f, f.length * 0.5f - 0.2f));
    Child("Thumb Trunk", thumbs, Vec3(0.0f, f.bodyTop + 0.3f, -f.length * 0.5f + 0.2f));
    Child("Thumb Gas Cap", thumbs, Vec3(outside, f.bodyTop - 0.15f, -f.length * 0.5f + 0.8f));
    const float dashY = f.bodyTop + 0.15f;
    const float dashZ = f.cabinFront - 0.45f;
    // Far enough apart that their controls do not cover each other on screen.
    Child("Thumb Horn", thumbs, Vec3(-0.3f, dashY, dashZ));
    Child("Thumb Emergency", thumbs, Vec3(0.15f, dashY, dashZ));
    Child("Thumb Radio", thumbs, Vec3(0.5f, dashY, dashZ));

    // Camera mounts: the driver's eyes, and low beside the front-left wheel looking ahead.
    dt::GameObject* mounts = Child(Names::kCameraMounts, root);
    // The mount is left of the middle, 55 % of the way from the window line to the roof; on the
    // hatchback that is a height of about 1.045.
    Child(Names::kHoodCamera, mounts,
          Vec3(-0.35f, f.bodyTop + (f.roof - f.bodyTop) * 0.55f, f.cabinFront - 0.55f));
    Child(Names::kWheelCamera, mounts,
          Vec3(-(f.width * 0.5f + 0.12f), kGroundY + 0.35f, traits.wheelBase * 0.5f - 0.7f));

    // Tuning: the spoiler mount on the trunk lid, the number plate below it.
    Child(Names::kSpoiler, root, Vec3(0.0f, f.bodyTop, -f.length * 0.5f + 0.2f))
        ->AddComponent<StylingEntity>()
        ->type = StylingEntity::Type::SPOILER;
    // The plate's lower edge is 0.065 above the body's bottom and the rear bumper ends at 0.06, so
    // the plate clears it by 5 mm. It stands slightly behind the tail so that its face is not
    // buried in the body.
    dt::GameObject* plate =
        Child(Names::kNumberPlate, root, Vec3(0.0f, f.bodyBottom + 0.12f, -f.length * 0.5f - 0.012f));
    Box(plate, Vec3(0.52f, 0.11f, 0.01f), Paint("Number Plate", Vec4(0.95f, 0.95f, 0.92f, 1.0f)));
    plate->AddComponent<CarNumber>();

    dt::GameObject* audio = Child(Names::kAudioSources, root);
    auto* indicatorSound = Child(Names::kIndicatorSound, audio)->AddComponent<dt::AudioSource>();
    // The source gets no clip here and must not start by itself.
    indicatorSound->playOnCreation = false;
    indicatorSound->spatialBlend = 1.0f;

    // Every piece in the body paint takes the chassis colour, every glass the tint.
    for (dt::MeshRenderer* renderer : root->GetComponentsInChildren<dt::MeshRenderer>(true)) {
        // Pieces are told apart by the material object itself, not by name, so this has to run
        // after the doors, mirrors, hood and trunk are in place. A painted piece added further
        // down would keep its old colour when the car is repainted.
        if (renderer->sharedMaterial() == body) renderer->gameObject()->AddComponent<CarChassisRenderer>();
        if (renderer->sharedMaterial() == glass) renderer->gameObject()->AddComponent<CarToneRenderer>();
    }

    if (traits.sirenBar) {
        // The two lights bring their own paints, so they are neither chassis colour nor glass and
        // need no marker.
        dt::GameObject* siren =
            Child(Names::kSiren, root, Vec3(0.0f, f.roof - 0.06f, (f.cabinFront + f.cabinRear) * 0.5f));
        Box(Child("Siren Light L", siren, Vec3(-0.3f, 0.0f, 0.0f)), Vec3(0.55f, 0.1f, 0.22f),
            Paint("Siren Red", Vec4(0.8f, 0.05f, 0.05f, 1.0f)));
        Box(Child("Siren Light R", siren, Vec3(0.3f, 0.0f, 0.0f)), Vec3(0.55f, 0.1f, 0.22f),
            Paint("Siren Blue", Vec4(0.05f, 0.15f, 0.85f, 1.0f)));
    }
}

// A model's driving character, from which its vehicle record is made: a
// four-wheeled car with these wheels and this drive.
struct Character {
    // The values choose which differentials Record creates; the fields below that a model leaves
    // out keep their defaults.
    enum Drive { Front, Rear, All };

    float mass = 0.0f;           // kg
    float power = 0.0f;          // kW, the engine's peak
    float maxSpeed = 0.0f;       // km/h, no drive above it
    float grip = 1.0f;           // factor on the tyres' friction (1: the package's own)
    float wheelRadius = 0.0f;    // m
    float wheelBase = 0.0f;      // m between the front and rear axles
    float track = 0.0f;          // m between the left and right wheels
    float travel = 0.0f;         // m of suspension travel
    std::vector<float> gears;    // forward gear ratios, first gear first
    float finalDrive = 0.0f;     // ratio of the differential
    Drive drive = Front;         // the driven axles
    float centerOfMassY = 0.0f;  // m above the chassis origin
    float rollBars = 1.0f;       // factor on the anti-roll bars' stiffness
    float drag = 0.42f;          // N per (m/s)^2: half the air's density x drag coefficient x frontal area
    // The engine's range and the automatic's shift points, rpm.
    float idleRpm = 850.0f;
    float maxRpm = 6500.0f;
    // The up and down points must lie far enough apart that a change of gear does not undo itself.
    // The hatchback leaves first gear at 6000 rpm and arrives in second at 6000 x 2.0 / 3.5 =
    // 3429, safely above 2500. Check this when changing ratios or shift points.
    float shiftUpRpm = 6000.0f;
    float shiftDownRpm = 2500.0f;
    float launchRpm = 2500.0f;
};

// Starts from the package's four-wheeled car and replaces the values a model decides; what is not
// set here, such as a wheel's width or its target position, stays as it comes.
dt::VehicleSettingsRecord Record(const Character& c) {
    dt::VehicleSettingsRecord car = dt::VehicleSettingsRecord::FourWheelCar();
    car.mass = c.mass;
    car.centerOfMass = Vec3(0.0f, c.centerOfMassY, 0.05f);
    car.maxSpeed = c.maxSpeed;
    // Brake torque grows with the mass, so light and heavy cars get the same torque per kilogram.
    // The figures hold for 1300 kg; the hatchback's 1050 kg give about 1777.
    car.brakeTorque = 2200.0f * c.mass / 1300.0f;
    car.handbrakeTorque = 3500.0f * c.mass / 1300.0f;
    car.engine.maxPower = c.power;
    car.engine.minRpm = c.idleRpm;
    car.engine.maxRpm = c.maxRpm;
    car.dragCoefficient = c.drag;
    car.gearbox.forwardRatios = c.gears;
    car.gearbox.finalDrive = c.finalDrive;
    car.gearbox.shiftUpRpm = c.shiftUpRpm;
    car.gearbox.shiftDownRpm = c.shiftDownRpm;
    car.gearbox.launchRpm = c.launchRpm;
    const float load = c.mass / 1300.0f;
    for (std::size_t i = 0; i < car.wheels.size(); ++i) {
        dt::WheelSettings& wheel = car.wheels[i];
        // Even indexes go left, the first two to the front: wheel 1 of the hatchback stands at X
        // 0.74 and Z 1.225. The order must match kWheelNames and the wheel pairs of the
        // differentials and anti-roll bars below.
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * c.track * 0.5f;
        const float z = (i < 2 ? 1.0f : -1.0f) * c.wheelBase * 0.5f;
        wheel.radius = c.wheelRadius;
        wheel.suspensionDistance = c.travel;
        // Fully extended where the spring at its target leaves the origin 0.155 m above the road.
        wheel.position = Vec3(x, c.wheelRadius + kGroundY + wheel.targetPosition * c.travel, z);
        // Stiffness grows in step with the mass, so the springs of all models sink by about the
        // same length under their own car. The pickup's load of 1.654 gives about 57900.
        wheel.spring = 35000.0f * load;
        // The damper grows with the square root, more slowly than the spring: the pickup gets
        // about 5790, not 7440.
        wheel.damper = 4500.0f * std::sqrt(load);
        wheel.longitudinalFriction = 1.0f * c.grip;
        wheel.lateralFriction = 0.88f * c.grip;
        wheel.rollCenterHeight = kRollCenterHeight;
    }
    // The base record's own differentials must go first, or the new ones would be added to them
    // and drive further wheels. With all wheels driven the shares of 0.45 and 0.55 add up to 1.
    car.differentials.clear();
    if (c.drive == Character::Front || c.drive == Character::All)
        car.differentials.push_back({0, 1, c.drive == Character::All ? 0.45f : 1.0f});
    if (c.drive == Character::Rear || c.drive == Character::All)
        car.differentials.push_back({2, 3, c.drive == Character::All ? 0.55f : 1.0f});
    // Assigning replaces the bars of the base record. The front pair is stiffer than the rear; on
    // the pickup, with half stiffness, they come to about 3720 and 2480.
    car.antiRollBars = {{0, 1, 4500.0f * load * c.rollBars}, {2, 3, 3000.0f * load * c.rollBars}};
    // Has to follow the engine's power and rpm range, from which the curve is made; a later change
    // to them would leave the curve out of date.
    dt::RecomputeTorqueCurve(car.engine);
    return car;
}

// Covers what size and character decide. Doors, bed, light bar and style are not parameters, so
// MakeAll sets them afterwards; that is early enough, since they are not read before a car is
// built.
CarModelTraits MakeTraits(std::string name, std::string carId, const Vec3& size, const Character& character,
                          const Vec4& color) {
    CarModelTraits traits;
    traits.name = std::move(name);
    traits.carId = std::move(carId);
    traits.size = size;
    traits.wheelBase = character.wheelBase;
    traits.bodyColor = color;
    traits.vehicle = Record(character);
    // The camera moves back and up with the car's size: 4.5 + 3.95 x 0.4 = 6.08 m behind and about
    // 1.56 m up for the hatchback.
    traits.cameraDistance = 4.5f + size.z * 0.4f;
    traits.cameraHeight = 0.6f + size.y * 0.65f;
    return traits;
}

std::vector<CarModelTraits> MakeAll() {
    using C = Character;
    // The fields in each braced list must stay in the order in which Character declares them, or
    // the code does not compile. Models that name no rpm values, such as the sedan, keep the
    // defaults.
    std::vector<CarModelTraits> all;
    all.push_back(MakeTraits("Hatchback", "hatchback", Vec3(1.72f, 1.47f, 3.95f),
                             C{.mass = 1050.0f,
                               .power = 70.0f,
                               .maxSpeed = 165.0f,
                               .grip = 1.0f,
                               .wheelRadius = 0.3f,
                               .wheelBase = 2.45f,
                               .track = 1.48f,
                               .travel = 0.22f,
                               .gears = {3.5f, 2.0f, 1.35f, 1.0f, 0.8f},
                               .finalDrive = 4.1f,
                               .drive = C::Front,
                               .centerOfMassY = 0.3f,
                               .drag = 0.4f},
                             Vec4(0.75f, 0.1f, 0.08f, 1.0f)));
    // Changes the entry just added, so it has to stay directly behind its push_back.
    all.back().style = CarBodyStyle::Hatchback;
    all.push_back(MakeTraits("Sedan", "sedan", Vec3(1.82f, 1.45f, 4.7f),
                             C{.mass = 1360.0f,
                               .power = 110.0f,
                               .maxSpeed = 200.0f,
                               .grip = 1.05f,
                               .wheelRadius = 0.32f,
                               .wheelBase = 2.8f,
                               .track = 1.56f,
                               .travel = 0.24f,
                               .gears = {3.6f, 2.1f, 1.45f, 1.1f, 0.9f, 0.75f},
                               .finalDrive = 3.8f,
                               .drive = C::Front,
                               .centerOfMassY = 0.32f,
                               .drag = 0.38f},
                             Vec4(0.1f, 0.16f, 0.38f, 1.0f)));
    CarModelTraits sports = MakeTraits("Sports Coupe", "sports", Vec3(1.9f, 1.25f, 4.4f),
                                       C{.mass = 1350.0f,
                                         .power = 270.0f,
                                         .maxSpeed = 260.0f,
                                         .grip = 1.25f,
                                         .wheelRadius = 0.33f,
                                         .wheelBase = 2.6f,
                                         .track = 1.62f,
                                         .travel = 0.16f,
                                         .gears = {3.2f, 2.2f, 1.6f, 1.25f, 1.0f, 0.82f},
                                         .finalDrive = 3.5f,
                                         .drive = C::Rear,
                                         .centerOfMassY = 0.2f,
                                         .drag = 0.37f,
                                         .idleRpm = 900.0f,
                                         .maxRpm = 7200.0f,
                                         .shiftUpRpm = 6900.0f,
                                         .shiftDownRpm = 3500.0f,
                                         .launchRpm = 3500.0f},
                                       Vec4(0.95f, 0.75f, 0.05f, 1.0f));
    // Two doors shorten the cabin from 0.5 to 0.4 of the length in FrameOf and leave out the
    // middle pillar and the rear doors.
    sports.fourDoors = false;
    sports.style = CarBodyStyle::Coupe;
    all.push_back(sports);
    // The engine stops at 4200 rpm, so the shift points had to come down with it: the default 6000
    // would not be reached. In top gear the shift-up speed of 3800 rpm is 3800 / (0.8 x 3.9) turns
    // of a 0.38 m wheel, about 175 km/h, the car's limit.
    CarModelTraits pickup = MakeTraits("Pickup", "pickup", Vec3(1.95f, 1.8f, 5.3f),
                                       C{.mass = 2150.0f,
                                         .power = 140.0f,
                                         .maxSpeed = 175.0f,
                                         .grip = 0.95f,
                                         .wheelRadius = 0.38f,
                                         .wheelBase = 3.2f,
                                         .track = 1.66f,
                                         .travel = 0.3f,
                                         .gears = {4.0f, 2.3f, 1.5f, 1.05f, 0.8f},
                                         .finalDrive = 3.9f,
                                         .drive = C::Rear,
                                         .centerOfMassY = 0.45f,
                                         .rollBars = 0.5f,
                                         .drag = 0.75f,
                                         .idleRpm = 750.0f,
                                         .maxRpm = 4200.0f,
                                         .shiftUpRpm = 3800.0f,
                                         .shiftDownRpm = 1400.0f,
                                         .launchRpm = 1600.0f},
                                       Vec4(0.2f, 0.35f, 0.22f, 1.0f));
    pickup.fourDoors = false;
    // This one flag raises the clearance, moves the cab forward, hollows the body behind it, turns
    // the trunk lid into a tailgate and puts the trunk slots on the bed floor.
    pickup.pickupBed = true;
    pickup.style = CarBodyStyle::Pickup;
    all.push_back(pickup);
    all.push_back(MakeTraits("SUV", "suv", Vec3(1.95f, 1.75f, 4.8f),
                             C{.mass = 2250.0f,
                               .power = 180.0f,
                               .maxSpeed = 205.0f,
                               .grip = 1.0f,
                               .wheelRadius = 0.37f,
                               .wheelBase = 2.9f,
                               .track = 1.66f,
                               .travel = 0.28f,
                               .gears = {3.8f, 2.2f, 1.5f, 1.15f, 0.9f, 0.75f},
                               .finalDrive = 3.7f,
                               .drive = C::All,
                               .centerOfMassY = 0.45f,
                               .rollBars = 0.5f,
                               .drag = 0.62f,
                               .idleRpm = 750.0f,
                               .maxRpm = 4600.0f,
                               .shiftUpRpm = 4200.0f,
                               .shiftDownRpm = 1500.0f,
                               .launchRpm = 1600.0f},
                             Vec4(0.25f, 0.26f, 0.28f, 1.0f)));
    all.back().style = CarBodyStyle::Suv;
    CarModelTraits police = MakeTraits("Police Cruiser", "police", Vec3(1.9f, 1.55f, 5.0f),
                                       C{.mass = 1700.0f,
                                         .power = 200.0f,
                                         .maxSpeed = 230.0f,
                                         .grip = 1.1f,
                                         .wheelRadius = 0.33f,
                                         .wheelBase = 2.95f,
                                         .track = 1.6f,
                                         .travel = 0.22f,
                                         .gears = {3.4f, 2.1f, 1.5f, 1.15f, 0.92f, 0.76f},
                                         .finalDrive = 3.6f,
                                         .drive = C::Rear,
                                         .centerOfMassY = 0.3f,
                                         .drag = 0.46f,
                                         .maxRpm = 6800.0f,
                                         .shiftUpRpm = 6400.0f,
                                         .shiftDownRpm = 3000.0f,
                                         .launchRpm = 3000.0f},
                                       Vec4(0.95f, 0.95f, 0.97f, 1.0f));
    // Lowers the glasshouse by 0.12 and adds the push bar, the bar's base and the siren with its
    // two lights.
    police.sirenBar = true;
    all.push_back(police);
    return all;
}

}  // namespace

dt::GameObject* CarModels::BuildWheel(const WheelModel& model, dt::Transform* parent) {
    // The model hangs under the given parent, at its origin, with its axle along X.
    dt::GameObject* root = dt::GameObject::Create(model.name, parent);
    static const auto tyre = ModelMaterials::Make(ModelLook::Rubber, "Tyre");
    // Built at the reference size; the catalogue scales it to each car's wheel.
    dt::GameObject* tyreObject = dt::GameObject::Create("Tyre", root->transform());
    tyreObject->transform()->SetLocalRotation(dt::QuatFromEuler(Vec3(0.0f, 0.0f, 90.0f)));
    auto* renderer = tyreObject->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Cylinder(kWheelModelRadius, kWheelModelWidth, 16));
    renderer->SetSharedMaterial(tyre);
    // Rims on both faces, painted with the wheel colour.
    const auto rimPaint = Paint(model.name + " Rim", model.rimColor);
    for (float side : {-1.0f, 1.0f}) {
        dt::GameObject* rim = dt::GameObject::Create(side < 0.0f ? "Rim L" : "Rim R", root->transform());
        // Half the disc's 8 mm thickness is added to half the tyre's width, so the disc lies flat
        // on the tyre's side and stands out by 8 mm.
        rim->transform()->SetLocalPosition(Vec3(side * (kWheelModelWidth * 0.5f + 0.004f), 0.0f, 0.0f));
        rim->transform()->SetLocalRotation(dt::QuatFromEuler(Vec3(0.0f, 0.0f, 90.0f)));
        auto* disc = rim->AddComponent<dt::MeshRenderer>();
        // The spoke count sets the number of the cylinder's sides: 6 gives a six-sided plate, 24
        // an almost round one.
        disc->SetMesh(dt::Mesh::Cylinder(kWheelModelRadius * model.rimShare, 0.008f, model.spokes));
        disc->SetSharedMaterial(rimPaint);
        // Marks the rims and not the tyre, so the wheel colour leaves the rubber alone.
        rim->AddComponent<CarWheelRenderer>();
    }
    return root;
}

const std::vector<CarModels::WheelModel>& CarModels::Wheels() {
    static const std::vector<WheelModel> wheels = {
        {"Wheel Steel", 0.6f, 16, Vec4(0.55f, 0.56f, 0.58f, 1.0f)},
        {"Wheel Sport", 0.75f, 6, Vec4(0.8f, 0.8f, 0.82f, 1.0f)},
        {"Wheel Deep Dish", 0.82f, 24, Vec4(0.9f, 0.9f, 0.92f, 1.0f)},
    };
    return wheels;
}

dt::GameObject* CarModels::BuildSpoilerWing(dt::Transform* parent) {
    dt::GameObject* root = dt::GameObject::Create("Spoiler Wing", parent);
    static const auto paint = Paint("Spoiler", Vec4(0.08f, 0.08f, 0.09f, 1.0f));
    // The posts are 0.16 high around 0.08, so they stand on the mount's origin. The wing's
    // underside is at 0.1575 and overlaps their tops slightly, which leaves no gap.
    for (float x : {-0.5f, 0.5f})
        Box(Child("Post", root, Vec3(x, 0.08f, 0.0f)), Vec3(0.04f, 0.16f, 0.06f), paint);
    Box(Child("Wing", root, Vec3(0.0f, 0.17f, -0.02f)), Vec3(1.3f, 0.025f, 0.22f), paint);
    return root;
}

void CarModels::RegisterMaterials() {
    // What the catalogue's paints start from: a glossy body, a tinted glass.
    auto body = std::make_shared<dt::Material>("Standard", "Body");
    // The names are the keys under which the painter stores the two materials, so code that asks
    // for them must use the same words.
    body->SetFloat("_Glossiness", 0.8f);
    MaterialPainter::RegisterMaterial("Body", body);
    auto glass = std::make_shared<dt::Material>("Transparent", "Glass");
    glass->SetColor(Vec4(0.2f, 0.25f, 0.3f, 0.75f));
    MaterialPainter::RegisterMaterial("Glass", glass);
}

void CarWheelVisuals::OnCreate() {
    // A controller or wheel list set beforehand is kept. The controller is looked for on this same
    // object, where Build adds it before this component.
    if (!controller) controller = gameObject()->GetComponent<dt::VehicleController>();
    if (!wheels.empty()) return;
    dt::Transform* holder = transform()->FindChild(Names::kWheels);
    // A missing wheel is entered as null instead of being left out, so the others keep the index
    // that belongs to them.
    for (const char* name : kWheelNames) wheels.push_back(holder ? holder->FindChild(name) : nullptr);
}

void CarWheelVisuals::OnLateFrame() {
    const dt::VehicleController* car = controller.get();
    if (!car) return;
    // Takes the shorter of the two lists, so neither is read past its end when their lengths
    // differ.
    const int count = static_cast<int>(std::min(wheels.size(), car->wheels().size()));
    for (int i = 0; i < count; ++i) {
        dt::Transform* wheel = wheels[static_cast<std::size_t>(i)].get();
        if (!wheel) continue;
        Vec3 position;
        dt::Quat rotation;
        car->VisualWheelPose(i, position, rotation);
        // The pose is set relative to the Wheels holder, which sits unturned at the car's origin.
        // Moving the mount carries along whatever wheel model the tuning has hung on it.
        wheel->SetLocalPosition(position);
        wheel->SetLocalRotation(rotation);
    }
}

const std::vector<CarModelTraits>& CarModels::All() {
    // Filled at the first call and constant from then on, so references and pointers into it, such
    // as those from Find, stay valid while the program runs.
    static const std::vector<CarModelTraits> all = MakeAll();
    return all;
}

const CarModelTraits* CarModels::Find(std::string_view name) {
    // Compares the full display name, with capitals: Sedan is found, the carId sedan is not, and
    // the result is then null, which the caller must check.
    for (const CarModelTraits& traits : All())
        if (traits.name == name) return &traits;
    return nullptr;
}

dt::GameObject* CarModels::Build(const CarModelTraits& traits, dt::Transform* parent, bool withPhysics) {
    dt::GameObject* root = dt::GameObject::Create(traits.name, parent);
    root->SetLayer(kCarLayer);
    BuildHierarchy(traits, root, withPhysics);
    // Without physics the car ends here: no body, no controller and nothing that moves the wheels.
    if (!withPhysics) return root;
    root->AddComponent<dt::Rigidbody>();
    auto* controller = root->AddComponent<dt::VehicleController>();
    // The settings come from the same record that placed the wheel openings, so the simulated
    // wheels turn inside them.
    controller->SetSettings(traits.vehicle);
    // Parked: a driver switches it on.
    controller->StopEngine();
    controller->canControl = false;
    root->AddComponent<CarWheelVisuals>();
    return root;
}

}  // namespace drivetown
