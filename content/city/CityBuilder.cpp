#include "content/city/CityBuilder.h"

#include <memory>
#include <string>

#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

namespace {

std::shared_ptr<dt::Material> Paint(const char* name, const dt::Vec4& color) {
    auto material = std::make_shared<dt::Material>("Standard", name);
    material->SetColor(color);
    return material;
}

struct Palette {
    std::shared_ptr<dt::Mesh> box = dt::Mesh::Box(dt::Vec3(1.0f));
    std::shared_ptr<dt::Mesh> pole = dt::Mesh::Cylinder(0.5f, 1.0f, 8);
    std::shared_ptr<dt::Material> road = Paint("Road", dt::Vec4(0.22f, 0.22f, 0.24f, 1.0f));
    std::shared_ptr<dt::Material> sidewalk = Paint("Sidewalk", dt::Vec4(0.62f, 0.60f, 0.56f, 1.0f));
    std::shared_ptr<dt::Material> lawn = Paint("Lawn", dt::Vec4(0.30f, 0.55f, 0.25f, 1.0f));
    std::shared_ptr<dt::Material> seaFloor = Paint("Sea floor", dt::Vec4(0.35f, 0.32f, 0.25f, 1.0f));
    std::shared_ptr<dt::Material> water = Paint("Water", dt::Vec4(0.10f, 0.30f, 0.50f, 1.0f));
    std::shared_ptr<dt::Material> metal = Paint("Pole", dt::Vec4(0.25f, 0.27f, 0.30f, 1.0f));
    std::shared_ptr<dt::Mesh> crown = dt::Mesh::Sphere(0.5f, 10, 6);
    std::shared_ptr<dt::Material> bark = Paint("Bark", dt::Vec4(0.35f, 0.24f, 0.15f, 1.0f));
    std::shared_ptr<dt::Material> leaves = Paint("Leaves", dt::Vec4(0.18f, 0.42f, 0.16f, 1.0f));
    std::shared_ptr<dt::Material> lamp = Paint("Lamp", dt::Vec4(1.0f, 0.92f, 0.70f, 1.0f));
    std::shared_ptr<dt::Material> facades[CityLayout::kBuildingStyles] = {
        Paint("Facade brick", dt::Vec4(0.62f, 0.36f, 0.28f, 1.0f)),
        Paint("Facade stone", dt::Vec4(0.75f, 0.72f, 0.64f, 1.0f)),
        Paint("Facade glass", dt::Vec4(0.40f, 0.50f, 0.58f, 1.0f))};
};

void Draw(dt::GameObject* object, const std::shared_ptr<dt::Mesh>& mesh,
          const std::shared_ptr<dt::Material>& material) {
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->SetSharedMaterial(material);
    renderer->SetStatic(true);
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

void BuildStreetLight(dt::Transform* parent, const CityStreetLight& light, int index,
                      const Palette& palette) {
    dt::GameObject* pole = dt::GameObject::Create("Street light " + std::to_string(index), parent);
    pole->transform()->SetPosition(light.base + dt::Vec3(0.0f, light.height * 0.5f, 0.0f));
    pole->transform()->SetLocalScale(dt::Vec3(0.2f, light.height, 0.2f));
    Draw(pole, palette.pole, palette.metal);
    pole->AddComponent<dt::BoxCollider>();

    // The head is not a child of the pole so it keeps its own scale.
    dt::GameObject* head = dt::GameObject::Create("Lamp " + std::to_string(index), parent);
    head->transform()->SetPosition(light.base + dt::Vec3(0.0f, light.height, 0.0f));
    head->transform()->SetLocalScale(dt::Vec3(0.5f, 0.2f, 0.5f));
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
    SolidBox("Ground", parent, ground, palette, palette.road);

    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        const CityBlock& block = layout.blocks[b];
        SolidBox("Block " + std::to_string(b), parent, block.area, palette, palette.sidewalk);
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
    }
    for (std::size_t i = 0; i < layout.trees.size(); ++i)
        BuildTree(parent, layout.trees[i], static_cast<int>(i), palette);
    for (std::size_t i = 0; i < layout.streetLights.size(); ++i)
        BuildStreetLight(parent, layout.streetLights[i], static_cast<int>(i), palette);

    CityBox seaFloor = harbour.water;
    seaFloor.max.y = floor;
    seaFloor.min.y = floor - 1.0f;
    SolidBox("Sea floor", parent, seaFloor, palette, palette.seaFloor);

    CityBox surface = harbour.water;
    surface.min.y = harbour.surfaceHeight - 0.02f;
    surface.max.y = harbour.surfaceHeight;
    Draw(BoxObject("Water surface", parent, surface), palette.box, palette.water);

    dt::GameObject* water = BoxObject("Deep water", parent, harbour.water);
    water->SetLayer(kWaterLayer);
    water->AddComponent<dt::BoxCollider>()->SetTrigger(true);
    return root;
}

}  // namespace drivetown
