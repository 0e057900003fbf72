#include "content/city/CityBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/shapes/ModelMaterials.h"
#include "content/shapes/ShapeBuilder.h"

#include "platform/nav/NavBuild.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

namespace {

std::shared_ptr<dt::Material> Look(ModelLook look, const char* name) {
    return ModelMaterials::Make(look, name);
}

void Draw(dt::GameObject* object, const std::shared_ptr<dt::Mesh>& mesh,
          const std::shared_ptr<dt::Material>& material) {
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->SetSharedMaterial(material);
    renderer->SetStatic(true);
}

// What the builder paints with: one material per look, shared by every piece
// of that look, so the static batcher merges them into few draws.
struct Palette {
    std::shared_ptr<dt::Mesh> box = dt::Mesh::Box(dt::Vec3(1.0f));
    std::shared_ptr<dt::Mesh> pole = dt::Mesh::Cylinder(0.5f, 1.0f, 8);
    std::shared_ptr<dt::Mesh> crown = dt::Mesh::Sphere(0.5f, 10, 6);
    std::shared_ptr<dt::Material> road = Look(ModelLook::Asphalt, "Road");
    std::shared_ptr<dt::Material> roadLines = Look(ModelLook::RoadLines, "Road lines");
    std::shared_ptr<dt::Material> crossings = Look(ModelLook::ZebraCrossing, "Crossings");
    std::shared_ptr<dt::Material> concrete = Look(ModelLook::Concrete, "Sidewalk");
    std::shared_ptr<dt::Material> lawn = Look(ModelLook::Grass, "Lawn");
    std::shared_ptr<dt::Material> seaFloor = Look(ModelLook::SeaFloor, "Sea floor");
    std::shared_ptr<dt::Material> water = Look(ModelLook::Water, "Water");
    std::shared_ptr<dt::Material> metal = Look(ModelLook::StreetMetal, "Pole");
    std::shared_ptr<dt::Material> bark = Look(ModelLook::Bark, "Bark");
    std::shared_ptr<dt::Material> leaves = Look(ModelLook::Leaves, "Leaves");
    std::shared_ptr<dt::Material> lamp = Look(ModelLook::LampGlow, "Lamp");
    std::shared_ptr<dt::Material> window = Look(ModelLook::Window, "Windows");
    std::shared_ptr<dt::Material> shopInterior =
        ModelMaterials::Make(ModelLook::Door, "Shop interiors", dt::Vec4(0.12f, 0.11f, 0.1f, 1.0f));
    std::shared_ptr<dt::Material> door = Look(ModelLook::Door, "Doors");
    std::shared_ptr<dt::Material> awning = Look(ModelLook::Awning, "Awnings");
    std::shared_ptr<dt::Material> wood = Look(ModelLook::Wood, "Benches");
    std::shared_ptr<dt::Material> sign = Look(ModelLook::Sign, "Signs");
    std::shared_ptr<dt::Material> roofTiles =
        ModelMaterials::Make(ModelLook::Brick, "Roof tiles", dt::Vec4(0.55f, 0.22f, 0.16f, 1.0f));
    std::shared_ptr<dt::Material> rollerDoor =
        ModelMaterials::Make(ModelLook::StreetMetal, "Roller doors", dt::Vec4(0.62f, 0.64f, 0.66f, 1.0f));
    std::shared_ptr<dt::Material> containers[3] = {
        ModelMaterials::Make(ModelLook::PaintedMetal, "Container red", dt::Vec4(0.7f, 0.18f, 0.12f, 1.0f)),
        ModelMaterials::Make(ModelLook::PaintedMetal, "Container blue", dt::Vec4(0.15f, 0.3f, 0.6f, 1.0f)),
        ModelMaterials::Make(ModelLook::PaintedMetal, "Container green", dt::Vec4(0.2f, 0.5f, 0.3f, 1.0f))};
    std::shared_ptr<dt::Material> crane =
        ModelMaterials::Make(ModelLook::PaintedMetal, "Crane", dt::Vec4(0.9f, 0.65f, 0.1f, 1.0f));
    std::shared_ptr<dt::Material> facades[CityLayout::kBuildingStyles] = {
        Look(ModelLook::Brick, "Facade brick"), Look(ModelLook::Stone, "Facade stone"),
        Look(ModelLook::FacadeGlass, "Facade glass")};
};

// Pieces gathered per material, drawn by one static object each.
struct Pieces {
    std::vector<std::pair<std::shared_ptr<dt::Material>, ShapeBuilder>> byMaterial;

    ShapeBuilder& operator[](const std::shared_ptr<dt::Material>& material) {
        for (auto& [m, shape] : byMaterial)
            if (m == material) return shape;
        byMaterial.emplace_back(material, ShapeBuilder());
        return byMaterial.back().second;
    }
    void Emit(const std::string& name, dt::Transform* parent) const {
        for (const auto& [material, shape] : byMaterial) {
            if (shape.empty()) continue;
            dt::GameObject* object = dt::GameObject::Create(name + " " + material->name(), parent);
            Draw(object, shape.Build(name.c_str()), material);
        }
    }
};

// One face of a building: its outward normal, the direction along it (the
// face's right seen from outside), the bottom-left corner and its width.
struct Face {
    dt::Vec3 normal, along, corner;
    float width;
    // The point `x` along, `y` up and `out` in front of the face.
    dt::Vec3 At(float x, float y, float out) const {
        return corner + along * x + dt::Vec3(0, y, 0) + normal * out;
    }
};

void FacadeQuad(ShapeBuilder& shape, const Face& face, float x0, float x1, float y0, float y1, float out) {
    shape.Quad(face.At(x0, y0, out), face.At(x1, y0, out), face.At(x1, y1, out), face.At(x0, y1, out),
               face.normal);
}

constexpr float kStorey = 3.2f;
constexpr float kGroundStorey = 4.0f;
constexpr float kWindowBay = 3.0f;

// The four faces of a building's box, each seen from outside.
std::array<Face, 4> FacesOf(const CityBox& b) {
    const float base = b.min.y;
    const dt::Vec3 size = b.size();
    return {{
        {dt::Vec3(0, 0, -1), dt::Vec3(-1, 0, 0), dt::Vec3(b.max.x, base, b.min.z), size.x},
        {dt::Vec3(1, 0, 0), dt::Vec3(0, 0, -1), dt::Vec3(b.max.x, base, b.max.z), size.z},
        {dt::Vec3(0, 0, 1), dt::Vec3(1, 0, 0), dt::Vec3(b.min.x, base, b.max.z), size.x},
        {dt::Vec3(-1, 0, 0), dt::Vec3(0, 0, 1), dt::Vec3(b.min.x, base, b.min.z), size.z},
    }};
}

// The faces towards the block's edge look onto streets.
bool LooksOntoStreet(const CityBox& b, const CityBlock& block, const Face& face) {
    return glm::dot(face.normal, b.center() - block.inner.center()) > 0.0f;
}

// The glazed part of a shop front along a face, and its height.
constexpr float kShopGlassFrom = 0.8f;
constexpr float kShopGlassBottom = 0.35f;
constexpr float kShopGlassTop = 3.2f;

// Storeys of windows, piers between the bays, the ground floor (a shop front
// downtown, else windows and an entrance on the main street face), a parapet
// and a rooftop plant room.
void DetailBuilding(const CityBuilding& building, const CityBlock& block, CityBuilder::District district,
                    const Palette& palette, Pieces& pieces) {
    const bool downtown = district == CityBuilder::District::Downtown;
    const bool home = district == CityBuilder::District::Residential;
    // Industrial sheds and the harbour's warehouses: metal piers, roller doors, chimneys.
    const bool works =
        district == CityBuilder::District::Industrial || district == CityBuilder::District::Harbour;
    const CityBox& b = building.box;
    const float top = b.max.y;
    const dt::Vec3 size = b.size();
    const std::shared_ptr<dt::Material>& facade =
        works ? palette.metal : palette.facades[building.style % CityLayout::kBuildingStyles];
    const std::array<Face, 4> faces = FacesOf(b);
    // The main face is on the axis the building stands further out along.
    const dt::Vec3 out = b.center() - block.inner.center();
    const int mainFace = std::fabs(out.x) > std::fabs(out.z) ? (out.x > 0 ? 1 : 3) : (out.z > 0 ? 2 : 0);
    const bool curtainWall = building.style == 2;
    for (int f = 0; f < 4; ++f) {
        const Face& face = faces[static_cast<std::size_t>(f)];
        const bool street = LooksOntoStreet(b, block, face);
        const int bays = std::max(1, static_cast<int>((face.width - 1.2f) / kWindowBay));
        const float bay = (face.width - 1.2f) / static_cast<float>(bays);
        // Window rows, one band per storey; the piers in front cut it into windows.
        for (float y = kGroundStorey; y + kStorey <= size.y - 0.8f; y += kStorey)
            FacadeQuad(pieces[palette.window], face, 0.6f, face.width - 0.6f, y + 0.8f, y + 2.6f, 0.03f);
        if (!curtainWall)
            for (int i = 0; i <= bays; ++i) {
                const float x = 0.6f + bay * static_cast<float>(i);
                FacadeQuad(pieces[facade], face, x - 0.45f, x + 0.45f, kGroundStorey, size.y - 0.5f, 0.06f);
            }
        if (downtown && street) {
            // The shop front: the dark shop behind its display glass (a pane of
            // its own, see ShopFronts), a door and an awning over it.
            FacadeQuad(pieces[palette.shopInterior], face, kShopGlassFrom, face.width - kShopGlassFrom,
                       kShopGlassBottom, kShopGlassTop, 0.02f);
            FacadeQuad(pieces[palette.door], face, face.width * 0.5f - 0.8f, face.width * 0.5f + 0.8f, 0.0f,
                       2.5f, 0.07f);
            const float a0 = 0.7f, a1 = face.width - 0.7f;
            pieces[palette.awning].Hexahedron({face.At(a0, 3.45f, 0.0f), face.At(a1, 3.45f, 0.0f),
                                               face.At(a1, 3.05f, 1.2f), face.At(a0, 3.05f, 1.2f),
                                               face.At(a0, 3.6f, 0.0f), face.At(a1, 3.6f, 0.0f),
                                               face.At(a1, 3.2f, 1.2f), face.At(a0, 3.2f, 1.2f)});
        } else if (works && street) {
            // Roller doors along the street face, bays of 5 m.
            const int doors = std::max(1, static_cast<int>(face.width / 5.0f));
            const float span = face.width / static_cast<float>(doors);
            for (int d = 0; d < doors; ++d) {
                const float x = span * (static_cast<float>(d) + 0.5f);
                FacadeQuad(pieces[palette.rollerDoor], face, x - span * 0.35f, x + span * 0.35f, 0.0f, 3.4f,
                           0.05f);
            }
        } else {
            FacadeQuad(pieces[palette.window], face, 0.6f, face.width - 0.6f, 1.0f, 2.8f, 0.03f);
            if (f == mainFace) {
                // The entrance with a canopy over it.
                FacadeQuad(pieces[palette.door], face, face.width * 0.5f - 0.9f, face.width * 0.5f + 0.9f,
                           0.0f, 2.6f, 0.07f);
                const dt::Vec3 c = face.At(face.width * 0.5f, 2.95f, 0.55f);
                const dt::Vec3 extent = glm::abs(face.along) * 2.6f + glm::abs(face.normal) * 1.1f;
                pieces[palette.concrete].Block(c, extent + dt::Vec3(0.0f, 0.15f, 0.0f));
            }
        }
    }
    if (home) {
        // A pitched roof of tiles, its ridge along the longer side.
        const bool alongX = size.x >= size.z;
        const float rise = std::min(size.x, size.z) * 0.3f;
        const dt::Vec3 c = b.center();
        const dt::Vec3 ridgeA =
            alongX ? dt::Vec3(b.min.x, top + rise, c.z) : dt::Vec3(c.x, top + rise, b.min.z);
        const dt::Vec3 ridgeB =
            alongX ? dt::Vec3(b.max.x, top + rise, c.z) : dt::Vec3(c.x, top + rise, b.max.z);
        const dt::Vec3 e00(b.min.x, top, b.min.z), e10(b.max.x, top, b.min.z), e11(b.max.x, top, b.max.z),
            e01(b.min.x, top, b.max.z);
        ShapeBuilder& tiles = pieces[palette.roofTiles];
        if (alongX) {
            tiles.Quad(e00, e10, ridgeB, ridgeA, glm::normalize(dt::Vec3(0.0f, size.z * 0.5f, -rise)));
            tiles.Quad(e11, e01, ridgeA, ridgeB, glm::normalize(dt::Vec3(0.0f, size.z * 0.5f, rise)));
            tiles.Quad(e01, e00, ridgeA, ridgeA, dt::Vec3(-1, 0, 0));
            tiles.Quad(e10, e11, ridgeB, ridgeB, dt::Vec3(1, 0, 0));
        } else {
            tiles.Quad(e01, e00, ridgeA, ridgeB, glm::normalize(dt::Vec3(-rise, size.x * 0.5f, 0.0f)));
            tiles.Quad(e10, e11, ridgeB, ridgeA, glm::normalize(dt::Vec3(rise, size.x * 0.5f, 0.0f)));
            tiles.Quad(e00, e10, ridgeA, ridgeA, dt::Vec3(0, 0, -1));
            tiles.Quad(e11, e01, ridgeB, ridgeB, dt::Vec3(0, 0, 1));
        }
        return;
    }
    // The roof: a concrete deck, a parapet round it and a plant room (a chimney on works).
    const float t = 0.3f, h = 0.8f;
    ShapeBuilder& roof = pieces[palette.concrete];
    roof.Quad(dt::Vec3(b.min.x, top + 0.01f, b.min.z), dt::Vec3(b.max.x, top + 0.01f, b.min.z),
              dt::Vec3(b.max.x, top + 0.01f, b.max.z), dt::Vec3(b.min.x, top + 0.01f, b.max.z),
              dt::Vec3(0, 1, 0));
    const dt::Vec3 c = b.center();
    roof.Block(dt::Vec3(c.x, top + h * 0.5f, b.min.z + t * 0.5f), dt::Vec3(size.x, h, t), false);
    roof.Block(dt::Vec3(c.x, top + h * 0.5f, b.max.z - t * 0.5f), dt::Vec3(size.x, h, t), false);
    roof.Block(dt::Vec3(b.min.x + t * 0.5f, top + h * 0.5f, c.z), dt::Vec3(t, h, size.z - 2.0f * t), false);
    roof.Block(dt::Vec3(b.max.x - t * 0.5f, top + h * 0.5f, c.z), dt::Vec3(t, h, size.z - 2.0f * t), false);
    if (works)
        pieces[palette.metal].Block(dt::Vec3(c.x + size.x * 0.25f, top + 4.0f, c.z - size.z * 0.2f),
                                    dt::Vec3(1.2f, 8.0f, 1.2f), false);
    else
        roof.Block(dt::Vec3(c.x + size.x * 0.2f, top + 1.2f, c.z - size.z * 0.15f),
                   dt::Vec3(3.5f, 2.4f, 3.0f), false);
}

bool NearLot(const CityLayout& layout, const dt::Vec3& p, float room);

// Hedges along the inner edge of a home block's sidewalk, broken where a
// building's entrance meets it and near a named lot.
void Hedges(const CityLayout& layout, const CityBlock& block, const Palette& palette, Pieces& pieces) {
    const CityBox& in = block.inner;
    const float y = block.area.max.y;
    const dt::Vec3 corners[4] = {dt::Vec3(in.min.x, y, in.min.z), dt::Vec3(in.max.x, y, in.min.z),
                                 dt::Vec3(in.max.x, y, in.max.z), dt::Vec3(in.min.x, y, in.max.z)};
    for (int side = 0; side < 4; ++side) {
        const dt::Vec3 from = corners[side], to = corners[(side + 1) % 4];
        const float length = glm::length(to - from);
        const dt::Vec3 along = (to - from) / length;
        // Pieces of 4 m with gaps of 2 m, for the paths to the doors.
        for (float s = 1.0f; s + 4.0f <= length - 1.0f; s += 6.0f) {
            const dt::Vec3 mid = from + along * (s + 2.0f);
            if (NearLot(layout, mid, 4.0f)) continue;
            const dt::Vec3 extent =
                glm::abs(along) * 4.0f + (dt::Vec3(1.0f, 0.0f, 1.0f) - glm::abs(along)) * 0.6f;
            pieces[palette.leaves].Block(mid + dt::Vec3(0.0f, 0.5f, 0.0f),
                                         extent + dt::Vec3(0.0f, 1.0f, 0.0f));
        }
    }
}

// Containers stacked in a warehouse block's yard, between its buildings.
void Containers(const CityLayout& layout, const CityBlock& block, const Palette& palette, Pieces& pieces) {
    const dt::Vec3 c = block.inner.center();
    const float y = block.area.max.y;
    for (int i = 0; i < 6; ++i) {
        const dt::Vec3 at(c.x - 6.0f + static_cast<float>(i % 3) * 6.0f,
                          y + 1.3f + static_cast<float>(i / 3) * 2.6f, c.z);
        if (NearLot(layout, at, 4.0f)) continue;
        pieces[palette.containers[i % 3]].Block(at, dt::Vec3(2.4f, 2.6f, 6.0f), false);
    }
}

// Gantry cranes on the quay's edge, their booms out over the water.
void Cranes(const CityLayout& layout, const Palette& palette, Pieces& pieces) {
    const CityBox& q = layout.harbour.quay;
    const float edge = q.max.z;
    for (float x = q.min.x + 30.0f; x < q.max.x - 20.0f; x += 60.0f) {
        if (NearLot(layout, dt::Vec3(x, 0.0f, edge - 2.0f), 6.0f)) continue;
        ShapeBuilder& steel = pieces[palette.crane];
        for (float side : {-4.0f, 4.0f}) {
            steel.Block(dt::Vec3(x + side, 9.0f, edge - 1.5f), dt::Vec3(0.6f, 18.0f, 0.6f), false);
            steel.Block(dt::Vec3(x + side, 9.0f, edge - 10.0f), dt::Vec3(0.6f, 18.0f, 0.6f), false);
        }
        steel.Block(dt::Vec3(x, 18.3f, edge - 5.75f), dt::Vec3(9.0f, 0.8f, 9.0f), false);
        steel.Block(dt::Vec3(x, 19.0f, edge + 6.0f), dt::Vec3(1.2f, 1.0f, 32.0f), false);
    }
}

// Whether a piece standing at `p` would be in the way of a named lot (with room around it).
bool NearLot(const CityLayout& layout, const dt::Vec3& p, float room) {
    for (const CityLot& lot : layout.lots) {
        const float reach = 0.5f * std::sqrt(lot.size.x * lot.size.x + lot.size.z * lot.size.z) + room;
        const dt::Vec3 d = p - lot.center;
        if (d.x * d.x + d.z * d.z < reach * reach) return true;
    }
    return false;
}

// A bench along `along`, its seat facing `facing`: seat, back and a foot.
void Bench(Pieces& pieces, const Palette& palette, const dt::Vec3& at, const dt::Vec3& along,
           const dt::Vec3& facing) {
    const dt::Vec3 a = glm::abs(along), f = glm::abs(facing);
    pieces[palette.wood].Block(at + dt::Vec3(0, 0.45f, 0), a * 1.7f + f * 0.45f + dt::Vec3(0, 0.06f, 0));
    pieces[palette.wood].Block(at + dt::Vec3(0, 0.75f, 0) - facing * 0.22f,
                               a * 1.7f + f * 0.06f + dt::Vec3(0, 0.45f, 0), false);
    pieces[palette.metal].Block(at + dt::Vec3(0, 0.21f, 0), a * 1.2f + f * 0.3f + dt::Vec3(0, 0.42f, 0),
                                false);
}

void Bin(Pieces& pieces, const Palette& palette, const dt::Vec3& at) {
    pieces[palette.metal].Block(at + dt::Vec3(0, 0.47f, 0), dt::Vec3(0.5f, 0.94f, 0.5f), false);
}

void StreetSign(Pieces& pieces, const Palette& palette, const dt::Vec3& at, const dt::Vec3& along) {
    pieces[palette.metal].Block(at + dt::Vec3(0, 1.4f, 0), dt::Vec3(0.08f, 2.8f, 0.08f), false);
    pieces[palette.sign].Block(at + dt::Vec3(0, 2.6f, 0) + along * 0.45f,
                               glm::abs(along) * 1.0f + dt::Vec3(0.0f, 0.25f, 0.0f) +
                                   (dt::Vec3(1.0f) - glm::abs(along)) * dt::Vec3(0.04f, 0.0f, 0.04f));
}

// Benches and bins along the kerb of each side of a block, a street sign at
// the corners the lamps leave free; nothing near a named lot.
void Furnish(const CityLayout& layout, const CityBlock& block, const Palette& palette, Pieces& pieces) {
    const CityBox& a = block.area;
    const float y = a.max.y, kerb = 0.9f;
    const dt::Vec3 corners[4] = {
        dt::Vec3(a.min.x + kerb, y, a.min.z + kerb), dt::Vec3(a.max.x - kerb, y, a.min.z + kerb),
        dt::Vec3(a.max.x - kerb, y, a.max.z - kerb), dt::Vec3(a.min.x + kerb, y, a.max.z - kerb)};
    const dt::Vec3 centre = a.center();
    for (int side = 0; side < 4; ++side) {
        const dt::Vec3 from = corners[side], to = corners[(side + 1) % 4];
        const dt::Vec3 along = glm::normalize(to - from);
        dt::Vec3 inward = centre - (from + to) * 0.5f;
        inward.y = 0.0f;
        inward = glm::normalize(inward);
        const dt::Vec3 bench = from + (to - from) * 0.35f;
        const dt::Vec3 bin = from + (to - from) * 0.65f;
        // Benches face the street, their backs to the buildings.
        if (!NearLot(layout, bench, 4.0f)) Bench(pieces, palette, bench, along, -inward);
        if (!NearLot(layout, bin, 4.0f)) Bin(pieces, palette, bin);
    }
    for (int corner : {1, 3})
        if (!NearLot(layout, corners[corner], 4.0f))
            StreetSign(pieces, palette, corners[corner],
                       corner == 1 ? dt::Vec3(-1, 0, 0) : dt::Vec3(1, 0, 0));
}

// Paths across the park, crossing in its middle, with benches beside them.
void FurnishPark(const CityBlock& park, const Palette& palette, Pieces& pieces) {
    const CityBox& lawn = park.inner;
    const dt::Vec3 c = lawn.center();
    const float y = lawn.min.y + 0.03f;
    const dt::Vec3 size = lawn.size();
    pieces[palette.concrete].Block(dt::Vec3(c.x, y, c.z), dt::Vec3(size.x, 0.02f, 2.4f), false);
    pieces[palette.concrete].Block(dt::Vec3(c.x, y + 0.005f, c.z), dt::Vec3(2.4f, 0.02f, size.z), false);
    for (float s : {-0.3f, 0.3f}) {
        Bench(pieces, palette, dt::Vec3(c.x + size.x * s, lawn.min.y, c.z + 2.0f), dt::Vec3(1, 0, 0),
              dt::Vec3(0, 0, -1));
        Bench(pieces, palette, dt::Vec3(c.x - 2.0f, lawn.min.y, c.z + size.z * s), dt::Vec3(0, 0, 1),
              dt::Vec3(1, 0, 0));
    }
}

// The quay: a concrete deck, an edge along the water and bollards on it.
void BuildQuay(const CityHarbour& harbour, const Palette& palette, Pieces& pieces) {
    const CityBox& q = harbour.quay;
    const float edge = q.max.z;
    pieces[palette.concrete].Block(
        dt::Vec3((q.min.x + q.max.x) * 0.5f, 0.005f, (q.min.z + edge) * 0.5f + 0.3f),
        dt::Vec3(q.size().x, 0.01f, edge - q.min.z - 0.6f), false);
    pieces[palette.concrete].Block(dt::Vec3((q.min.x + q.max.x) * 0.5f, 0.06f, edge - 0.3f),
                                   dt::Vec3(q.size().x, 0.12f, 0.6f), false);
    for (float x = q.min.x + 4.0f; x < q.max.x - 2.0f; x += 8.0f) {
        pieces[palette.metal].Block(dt::Vec3(x, 0.4f, edge - 0.35f), dt::Vec3(0.3f, 0.55f, 0.3f), false);
    }
}

// A box object spanning `box`: the unit box scaled, so one mesh serves all.
dt::GameObject* BoxObject(const std::string& name, dt::Transform* parent, const CityBox& box) {
    dt::GameObject* object = dt::GameObject::Create(name, parent);
    object->transform()->SetPosition(box.center());
    object->transform()->SetLocalScale(box.size());
    return object;
}

dt::GameObject* SolidBox(const std::string& name, dt::Transform* parent, const CityBox& box,
                         const Palette& palette, const std::shared_ptr<dt::Material>& material) {
    dt::GameObject* object = BoxObject(name, parent, box);
    Draw(object, palette.box, material);
    object->AddComponent<dt::BoxCollider>();
    return object;
}

// `reach`: the flat direction the arm holds the lamp out over the street (zero for none).
void BuildStreetLight(dt::Transform* parent, const CityStreetLight& light, int index, const dt::Vec3& reach,
                      const Palette& palette) {
    dt::GameObject* pole = dt::GameObject::Create("Street light " + std::to_string(index), parent);
    pole->transform()->SetPosition(light.base + dt::Vec3(0.0f, light.height * 0.5f, 0.0f));
    pole->transform()->SetLocalScale(dt::Vec3(0.2f, light.height, 0.2f));
    Draw(pole, palette.pole, palette.metal);
    pole->AddComponent<dt::BoxCollider>();

    // A foot and an arm out over the street; the head hangs at the arm's end.
    const dt::Vec3 top = light.base + dt::Vec3(0.0f, light.height, 0.0f);
    const dt::Vec3 end = top + reach * 1.2f;
    ShapeBuilder arm;
    arm.Block(light.base + dt::Vec3(0.0f, 0.3f, 0.0f), dt::Vec3(0.35f, 0.6f, 0.35f), false);
    arm.Beam(top - dt::Vec3(0.0f, 0.4f, 0.0f), end + dt::Vec3(0.0f, 0.1f, 0.0f), 0.08f);
    Draw(dt::GameObject::Create("Street light " + std::to_string(index) + " arm", parent),
         arm.Build("Street light arm"), palette.metal);

    // The head is not a child of the pole so it keeps its own scale.
    dt::GameObject* head = dt::GameObject::Create("Lamp " + std::to_string(index), parent);
    head->transform()->SetPosition(end);
    head->transform()->SetLocalScale(dt::Vec3(0.55f, 0.15f, 0.55f));
    Draw(head, palette.box, palette.lamp);
    auto* lamp = head->AddComponent<dt::Light>();
    lamp->type = dt::LightType::Point;
    lamp->color = dt::Vec4(1.0f, 0.85f, 0.60f, 1.0f);
    lamp->intensity = 1.5f;
    lamp->range = 14.0f;
}

void BuildTree(dt::Transform* parent, const CityTree& tree, int index, const Palette& palette) {
    const float trunk = tree.height * 0.5f;
    dt::GameObject* stem = dt::GameObject::Create("Tree " + std::to_string(index), parent);
    stem->transform()->SetPosition(tree.base + dt::Vec3(0.0f, trunk * 0.5f, 0.0f));
    stem->transform()->SetLocalScale(dt::Vec3(0.4f, trunk, 0.4f));
    Draw(stem, palette.pole, palette.bark);
    stem->AddComponent<dt::BoxCollider>();

    const float width = tree.height * 0.6f;
    dt::GameObject* crown = dt::GameObject::Create("Crown " + std::to_string(index), parent);
    crown->transform()->SetPosition(tree.base + dt::Vec3(0.0f, trunk + width * 0.4f, 0.0f));
    crown->transform()->SetLocalScale(dt::Vec3(width, width * 1.1f, width));
    Draw(crown, palette.crown, palette.leaves);
    // A second, lower clump makes the crown less of a ball.
    dt::GameObject* low = dt::GameObject::Create("Crown " + std::to_string(index) + " low", parent);
    low->transform()->SetPosition(tree.base + dt::Vec3(width * 0.2f, trunk + width * 0.05f, -width * 0.15f));
    low->transform()->SetLocalScale(dt::Vec3(width * 0.75f, width * 0.6f, width * 0.75f));
    Draw(low, palette.crown, palette.leaves);
}

// Flat quads just above the road, one mesh per look: the lanes' lines along
// each street between its crossings, and the crossings at both ends. Their
// texture coordinates count the textures' repeats, so the lines run along
// every street whichever way it lies.
constexpr float kMarkingHeight = 0.01f;
constexpr float kDashMetres = 12.0f;   // one dash and its gap
constexpr float kStripeMetres = 8.0f;  // across the road, one repeat of the crossing's eight stripes

struct FlatQuads {
    std::vector<dt::Vec3> positions, normals;
    std::vector<dt::Vec2> uvs;
    std::vector<std::uint32_t> indices;

    // Corners a, b along one side, then the opposite side (a + side, b + side);
    // u runs across (a to a + side), v along (a to b).
    void Add(const dt::Vec3& a, const dt::Vec3& b, const dt::Vec3& side, dt::Vec2 uvFrom, dt::Vec2 uvTo) {
        const auto first = static_cast<std::uint32_t>(positions.size());
        for (const dt::Vec3& p : {a, b, a + side, b + side}) {
            positions.push_back(p);
            normals.emplace_back(0.0f, 1.0f, 0.0f);
        }
        uvs.emplace_back(uvFrom.x, uvFrom.y);
        uvs.emplace_back(uvFrom.x, uvTo.y);
        uvs.emplace_back(uvTo.x, uvFrom.y);
        uvs.emplace_back(uvTo.x, uvTo.y);
        // Wound to face up, whichever way round the side lies.
        const bool up = glm::cross(b - a, side).y > 0.0f;
        const std::uint32_t order[6] = {0, 1, 2, 2, 1, 3};
        const std::uint32_t flipped[6] = {0, 2, 1, 1, 2, 3};
        for (const std::uint32_t i : up ? order : flipped) indices.push_back(first + i);
    }

    void Emit(const std::string& name, dt::Transform* parent, const std::shared_ptr<dt::Material>& material) {
        if (indices.empty()) return;
        auto mesh = std::make_shared<dt::Mesh>();
        mesh->SetName(name);
        mesh->SetData(std::move(positions), std::move(normals), std::move(uvs), std::move(indices));
        Draw(dt::GameObject::Create(name, parent), mesh, material);
    }
};

void BuildRoadMarkings(const CityLayout& layout, dt::Transform* parent, const Palette& palette) {
    FlatQuads lines, zebras;
    const float crossing = CityLayout::kCrossingWidth;
    for (const CityStreet& street : layout.streets) {
        const auto from = static_cast<std::size_t>(street.from), to = static_cast<std::size_t>(street.to);
        if (from >= layout.junctions.size() || to >= layout.junctions.size()) continue;
        const dt::Vec3 along = layout.junctions[to].center - layout.junctions[from].center;
        const bool alongX = std::fabs(along.x) >= std::fabs(along.z);
        const CityBox& a = street.area;
        const float y = a.max.y + kMarkingHeight;
        // The street from its start to its end, and its width as a side vector.
        const dt::Vec3 start(a.min.x, y, a.min.z);
        const dt::Vec3 dir = alongX ? dt::Vec3(1.0f, 0.0f, 0.0f) : dt::Vec3(0.0f, 0.0f, 1.0f);
        const float length = alongX ? a.max.x - a.min.x : a.max.z - a.min.z;
        const float width = alongX ? a.max.z - a.min.z : a.max.x - a.min.x;
        const dt::Vec3 side = alongX ? dt::Vec3(0.0f, 0.0f, width) : dt::Vec3(width, 0.0f, 0.0f);
        if (length <= 2.0f * crossing || width <= 0.0f) continue;
        const float lanes = length - 2.0f * crossing;
        lines.Add(start + dir * crossing, start + dir * (crossing + lanes), side, dt::Vec2(0.0f),
                  dt::Vec2(1.0f, lanes / kDashMetres));
        for (const float at : {0.0f, length - crossing})
            zebras.Add(start + dir * at, start + dir * (at + crossing), side, dt::Vec2(0.0f),
                       dt::Vec2(width / kStripeMetres, 1.0f));
    }
    lines.Emit("Road lines", parent, palette.roadLines);
    zebras.Emit("Crossings", parent, palette.crossings);
}

}  // namespace

dt::GameObject* CityBuilder::Build(const CityLayout& layout) {
    const Palette palette;
    dt::GameObject* root = dt::GameObject::Create("City");
    dt::Transform* parent = root->transform();
    const CityHarbour& harbour = layout.harbour;
    const float floor = harbour.water.min.y;

    // The land reaches down to the sea floor, so the quay is a wall to the water.
    CityBox ground = layout.ground;
    ground.min.y = floor;
    SolidBox("Ground", parent, ground, palette, palette.road)->AddComponent<dt::NavSurface>()->area =
        dt::NavArea::Road;
    BuildRoadMarkings(layout, parent, palette);

    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        const CityBlock& block = layout.blocks[b];
        SolidBox("Block " + std::to_string(b), parent, block.area, palette, palette.concrete)
            ->AddComponent<dt::NavSurface>()
            ->area = block.park ? dt::NavArea::Park : dt::NavArea::Sidewalk;
        if (block.park) {
            // The lawn is a thin slab on the block; walking on it is walking on the block.
            CityBox lawn = block.inner;
            lawn.max.y = lawn.min.y + 0.02f;
            Draw(BoxObject("Park lawn", parent, lawn), palette.box, palette.lawn);
        }
    }
    for (std::size_t i = 0; i < layout.buildings.size(); ++i) {
        const CityBuilding& building = layout.buildings[i];
        SolidBox("Building " + std::to_string(i), parent, building.box, palette,
                 palette.facades[building.style % CityLayout::kBuildingStyles]);
        const CityBlock& block = layout.blocks[static_cast<std::size_t>(building.block)];
        Pieces pieces;
        DetailBuilding(building, block, DistrictOf(layout, block), palette, pieces);
        pieces.Emit("Building " + std::to_string(i) + " details", parent);
    }
    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        Pieces pieces;
        Furnish(layout, layout.blocks[b], palette, pieces);
        switch (DistrictOf(layout, layout.blocks[b])) {
            case District::Park:
                FurnishPark(layout.blocks[b], palette, pieces);
                break;
            case District::Residential:
                Hedges(layout, layout.blocks[b], palette, pieces);
                break;
            case District::Harbour:
                Containers(layout, layout.blocks[b], palette, pieces);
                break;
            case District::Downtown:
            case District::Industrial:
                break;
        }
        pieces.Emit("Block " + std::to_string(b) + " furniture", parent);
    }
    {
        Pieces pieces;
        BuildQuay(harbour, palette, pieces);
        Cranes(layout, palette, pieces);
        pieces.Emit("Quay", parent);
    }
    for (std::size_t i = 0; i < layout.trees.size(); ++i)
        BuildTree(parent, layout.trees[i], static_cast<int>(i), palette);
    for (std::size_t i = 0; i < layout.streetLights.size(); ++i) {
        // Out from the middle of the block the light stands on, towards the junction.
        const dt::Vec3 base = layout.streetLights[i].base;
        dt::Vec3 reach(0.0f);
        for (const CityBlock& block : layout.blocks)
            if (block.area.ContainsXZ(base)) {
                reach = base - block.area.center();
                reach.y = 0.0f;
                reach = glm::length(reach) > 0.01f ? glm::normalize(reach) : dt::Vec3(0.0f);
            }
        BuildStreetLight(parent, layout.streetLights[i], static_cast<int>(i), reach, palette);
    }

    CityBox seaFloor = harbour.water;
    seaFloor.max.y = floor;
    seaFloor.min.y = floor - 1.0f;
    // Under water: nobody walks or drives there.
    SolidBox("Sea floor", parent, seaFloor, palette, palette.seaFloor)
        ->AddComponent<dt::NavSurface>()
        ->leaveOut = true;

    CityBox surface = harbour.water;
    surface.min.y = harbour.surfaceHeight - 0.02f;
    surface.max.y = harbour.surfaceHeight;
    Draw(BoxObject("Water surface", parent, surface), palette.box, palette.water);

    dt::GameObject* water = BoxObject("Deep water", parent, harbour.water);
    water->SetLayer(kWaterLayer);
    water->AddComponent<dt::BoxCollider>()->SetTrigger(true);
    return root;
}

bool CityBuilder::IsDowntown(const CityLayout& layout, const CityBlock& block) {
    const float middle = static_cast<float>(layout.settings.blocksPerSide - 1) * 0.5f;
    const float reach = static_cast<float>(layout.settings.blocksPerSide) * 0.25f;
    return std::fabs(static_cast<float>(block.column) - middle) <= reach &&
           std::fabs(static_cast<float>(block.row) - middle) <= reach;
}

std::vector<CityBuilder::ShopFront> CityBuilder::ShopFronts(const CityLayout& layout) {
    std::vector<ShopFront> fronts;
    for (std::size_t i = 0; i < layout.buildings.size(); ++i) {
        const CityBuilding& building = layout.buildings[i];
        if (building.block < 0 || static_cast<std::size_t>(building.block) >= layout.blocks.size()) continue;
        const CityBlock& block = layout.blocks[static_cast<std::size_t>(building.block)];
        if (!IsDowntown(layout, block)) continue;
        for (const Face& face : FacesOf(building.box)) {
            if (!LooksOntoStreet(building.box, block, face)) continue;
            ShopFront front;
            front.width = face.width - 2.0f * kShopGlassFrom;
            front.height = kShopGlassTop - kShopGlassBottom;
            front.center =
                face.At(face.width * 0.5f, (kShopGlassBottom + kShopGlassTop) * 0.5f, kShopGlassOut);
            front.normal = face.normal;
            front.along = face.along;
            front.building = static_cast<int>(i);
            fronts.push_back(front);
        }
    }
    return fronts;
}

CityBuilder::District CityBuilder::DistrictOf(const CityLayout& layout, const CityBlock& block) {
    if (block.park) return District::Park;
    if (IsDowntown(layout, block)) return District::Downtown;
    const int last = layout.settings.blocksPerSide - 1;
    if (block.row == last) return District::Harbour;
    if (block.column == last) return District::Industrial;
    return District::Residential;
}

std::vector<CityBuilder::ParkingSpot> CityBuilder::ParkingSpots(const CityLayout& layout) {
    constexpr float kFromSpawn = 20.0f;
    std::vector<ParkingSpot> spots;
    for (const CityBlock& block : layout.blocks) {
        const District district = DistrictOf(layout, block);
        if (district != District::Residential && district != District::Industrial) continue;
        const CityBox& a = block.area;
        const dt::Vec3 corners[4] = {dt::Vec3(a.min.x, 0.0f, a.min.z), dt::Vec3(a.min.x, 0.0f, a.max.z),
                                     dt::Vec3(a.max.x, 0.0f, a.max.z), dt::Vec3(a.max.x, 0.0f, a.min.z)};
        const dt::Vec3 centre(a.center().x, 0.0f, a.center().z);
        for (int side = 0; side < 4; ++side) {
            const dt::Vec3 from = corners[side], to = corners[(side + 1) % 4];
            const float length = glm::length(to - from);
            const dt::Vec3 along = (to - from) / length;
            // Out of the block, onto the road.
            const dt::Vec3 out = glm::normalize((from + to) * 0.5f - centre);
            for (float s = 9.0f; s <= length - 9.0f; s += 22.0f) {
                const dt::Vec3 at = from + along * s + out * kParkingFromKerb;
                const dt::Vec3 spawn = layout.spawn.position;
                if (!layout.ground.ContainsXZ(at) || NearLot(layout, at, 6.0f) ||
                    glm::length(dt::Vec3(at.x - spawn.x, 0.0f, at.z - spawn.z)) < kFromSpawn)
                    continue;
                spots.push_back({at, glm::degrees(std::atan2(along.x, along.z))});
            }
        }
    }
    return spots;
}

}  // namespace drivetown
