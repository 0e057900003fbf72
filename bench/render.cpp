// Rendering figures: what a city-sized scene costs in draw calls and
// triangles, and offscreen frame times at 1280 x 720 for that scene against a
// reference of 2000 separately drawn cubes, all through the same renderer.
//
// The city: 12 x 12 blocks of 80 m with six buildings each (static, four
// materials), road and pavement tiles (static), a street lamp at every
// crossing (static pole and head, a point light and a flare) and 40 cars
// of six parts with their own paint, culled
// beyond 250 m. The camera stands in a street at eye
// height looking along it, as a player driving does.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace {

using dt::GameObject;
using dt::Material;
using dt::MeshRenderer;
using dt::Vec3;
using dt::Vec4;

constexpr int kBlocks = 12;
constexpr float kBlock = 80.0f;
constexpr float kRoad = 12.0f;
// Cars sit on their own layer, which the camera culls nearer than the
// scenery, as the game's per-layer cull distances do.
constexpr int kCarLayer = 8;
constexpr float kCarCullDistance = 250.0f;

std::unique_ptr<dt::Window> window;
std::unique_ptr<dt::Renderer> renderer;

std::shared_ptr<Material> Paint(const char* name, const Vec4& color, float gloss = 0.2f) {
    auto m = std::make_shared<Material>("Standard", name);
    m->SetColor(color);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

MeshRenderer* Part(const char* name, std::shared_ptr<dt::Mesh> mesh, std::shared_ptr<Material> material,
                   const Vec3& position, dt::Transform* parent = nullptr, bool isStatic = true) {
    GameObject* object = GameObject::Create(name, parent);
    if (parent) object->SetLayer(parent->gameObject()->layer());
    object->transform()->SetLocalPosition(position);
    auto* r = object->AddComponent<MeshRenderer>();
    r->SetMesh(std::move(mesh));
    r->SetSharedMaterial(std::move(material));
    r->SetStatic(isStatic);
    return r;
}

void BuildCity() {
    dt::Random random(7);
    const auto box = dt::Mesh::Box();
    const auto pole = dt::Mesh::Cylinder(0.12f, 6.0f, 12);
    const auto head = dt::Mesh::Sphere(0.35f, 12, 8);
    const auto wheel = dt::Mesh::Cylinder(0.35f, 0.25f, 16);
    const auto ground = dt::Mesh::Plane(kBlock, kBlock);
    const std::shared_ptr<Material> walls[] = {
        Paint("Concrete", {0.7f, 0.7f, 0.68f, 1}), Paint("Brick", {0.6f, 0.3f, 0.2f, 1}),
        Paint("Glass", {0.3f, 0.45f, 0.55f, 1}, 0.9f), Paint("Plaster", {0.85f, 0.8f, 0.65f, 1})};
    const auto asphalt = Paint("Asphalt", {0.2f, 0.2f, 0.22f, 1});
    const auto pavement = Paint("Pavement", {0.5f, 0.5f, 0.5f, 1});
    const auto metal = Paint("Metal", {0.3f, 0.3f, 0.3f, 1}, 0.7f);
    const auto lamp = Paint("Lamp", {1, 1, 0.9f, 1});
    lamp->SetColor("_EmissionColor", Vec4(1.0f, 0.9f, 0.6f, 1.0f));
    const auto tyre = Paint("Tyre", {0.05f, 0.05f, 0.05f, 1});
    const auto carPaint = Paint("Car paint", {0.8f, 0.1f, 0.1f, 1}, 0.8f);

    const float half = kBlocks * kBlock * 0.5f;
    for (int bx = 0; bx < kBlocks; ++bx)
        for (int bz = 0; bz < kBlocks; ++bz) {
            const Vec3 corner(bx * kBlock - half, 0.0f, bz * kBlock - half);
            const Vec3 centre = corner + Vec3(kBlock * 0.5f, 0.0f, kBlock * 0.5f);
            Part("Pavement", ground, pavement, centre + Vec3(0, 0.05f, 0));
            // Roads along two sides of every block.
            MeshRenderer* roadX =
                Part("Road", box, asphalt, corner + Vec3(kBlock * 0.5f, 0.06f, kRoad * 0.5f));
            roadX->transform()->SetLocalScale(Vec3(kBlock, 0.02f, kRoad));
            MeshRenderer* roadZ =
                Part("Road", box, asphalt, corner + Vec3(kRoad * 0.5f, 0.06f, kBlock * 0.5f));
            roadZ->transform()->SetLocalScale(Vec3(kRoad, 0.02f, kBlock));
            for (int i = 0; i < 6; ++i) {
                const float h = random.Float(8.0f, 40.0f);
                const Vec3 at = corner + Vec3(kRoad + 8.0f + static_cast<float>(i % 3) * 22.0f, h * 0.5f,
                                              kRoad + 12.0f + static_cast<float>(i / 3) * 34.0f);
                MeshRenderer* building = Part("Building", box, walls[random.Int(0, 4)], at);
                building->transform()->SetLocalScale(Vec3(18.0f, h, 26.0f));
            }
            Part("Lamp pole", pole, metal, corner + Vec3(kRoad + 1.0f, 3.0f, kRoad + 1.0f));
            Part("Lamp head", head, lamp, corner + Vec3(kRoad + 1.0f, 6.2f, kRoad + 1.0f));
            GameObject* light = GameObject::Create("Street light");
            light->transform()->SetPosition(corner + Vec3(kRoad + 1.0f, 6.0f, kRoad + 1.0f));
            auto* l = light->AddComponent<dt::Light>();
            l->range = 18.0f;
            l->color = Vec4(1.0f, 0.85f, 0.6f, 1.0f);
            light->AddComponent<dt::LensFlare>()->brightness = 0.6f;
        }

    for (int i = 0; i < 40; ++i) {
        GameObject* car = GameObject::Create("Car");
        car->SetLayer(kCarLayer);
        car->transform()->SetPosition(
            Vec3(-half + kRoad * 0.5f + (i % 4 - 2) * 2.5f, 0.0f, -half + i * 18.0f));
        MeshRenderer* body = Part("Body", box, carPaint, Vec3(0, 0.7f, 0), car->transform(), false);
        body->transform()->SetLocalScale(Vec3(1.8f, 0.7f, 4.2f));
        body->material()->SetColor(Vec4(random.Value(), random.Value(), random.Value(), 1.0f));
        MeshRenderer* cabin = Part("Cabin", box, walls[2], Vec3(0, 1.3f, -0.2f), car->transform(), false);
        cabin->transform()->SetLocalScale(Vec3(1.6f, 0.6f, 2.2f));
        for (int w = 0; w < 4; ++w) {
            MeshRenderer* r =
                Part("Wheel", wheel, tyre, Vec3(w % 2 ? 0.9f : -0.9f, 0.35f, w / 2 ? 1.4f : -1.4f),
                     car->transform(), false);
            r->transform()->SetLocalEulerAngles(Vec3(0, 0, 90));
        }
    }

    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vec3(50, 30, 0));
    sun->AddComponent<dt::Light>()->type = dt::LightType::Directional;
    dt::RenderSettings::Current().fogDensity = 0.002f;

    GameObject* eye = GameObject::Create("Camera");
    eye->transform()->SetPosition(Vec3(-half + kRoad * 0.5f, 1.6f, -half + 5.0f));
    auto* camera = eye->AddComponent<dt::Camera>();
    camera->farClipPlane = 1200.0f;
    camera->layerCullDistances[kCarLayer] = kCarCullDistance;
}

void BuildCubes() {
    const auto box = dt::Mesh::Box(Vec3(0.8f));
    const auto paint = Paint("Cube", {0.8f, 0.4f, 0.2f, 1});
    for (int i = 0; i < 2000; ++i)
        Part("Cube", box, paint,
             Vec3(static_cast<float>(i % 50) - 25.0f, static_cast<float>(i / 50 % 40) - 20.0f,
                  40.0f + static_cast<float>(i / 2000)),
             nullptr, false);
    GameObject::Create("Sun")->AddComponent<dt::Light>()->type = dt::LightType::Directional;
    GameObject::Create("Camera")->AddComponent<dt::Camera>();
}

void Reset() {
    dt::Engine::Instance().ResetForTests();
    dt::RenderSettings::Reset();
    dt::Engine::Instance().AddSystem(window.get());
    dt::Engine::Instance().AddSystem(renderer.get());
}

void Report(benchmark::State& state, const dt::RenderStats& stats) {
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["merged_draws"] = stats.mergedDraws;
    state.counters["visible_renderers"] = stats.visibleRenderers;
}

// Culling, merging and light choice for the street view, with no GPU work.
void CityPlan(benchmark::State& state) {
    Reset();
    BuildCity();
    dt::FramePlanner planner;
    planner.Plan(1280, 720);  // the first plan merges the static scenery
    for (auto _ : state) benchmark::DoNotOptimize(planner.Plan(1280, 720).stats.drawCalls);
    Report(state, planner.plan().stats);
}

// Whole engine frames drawn offscreen at 1280 x 720, waiting for the GPU each frame.
void DrawFrames(benchmark::State& state, void (*build)(), int without = 0) {
    Reset();
    build();
    dt::RenderSettings::Current().shadows = (without & 1) == 0;
    dt::RenderSettings::Current().multisampling = (without & 2) == 0;
    if (without & 4) dt::RenderSettings::Current().cloudCover = 0.0f;
    dt::QualitySettings::SetQualityLevel(without & 8 ? 1 : 2);
    dt::Engine& engine = dt::Engine::Instance();
    engine.RunFrames(3, 1.0f / 60.0f);
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
        glFinish();
    }
    Report(state, renderer->stats());
}

// The argument's bits leave out what they name: 1 the sun's shadows, 2 multisampling, 4 the clouds;
// 8 draws at the Medium quality level (a smaller shadow map, two samples) instead of High.
void CityFrame(benchmark::State& state) {
    DrawFrames(state, BuildCity, static_cast<int>(state.range(0)));
}

void CubesFrame(benchmark::State& state) {
    DrawFrames(state, BuildCubes);
}

}  // namespace

BENCHMARK(CityPlan)->Unit(benchmark::kMicrosecond);
BENCHMARK(CityFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(7)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CubesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    dt::Log::SetMinimumLevel(dt::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    dt::WindowSettings settings;
    settings.hidden = true;
    std::string error;
    window = dt::Window::Create(settings, &error);
    if (window) renderer = dt::Renderer::Create(*window, &error);
    if (!renderer) {
        std::fprintf(stderr, "dt_render_bench: cannot draw: %s\n", error.c_str());
        return 3;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dt::Engine::Instance().ResetForTests();
    renderer.reset();
    window.reset();
    return 0;
}
