// The interface toolkit's cost per frame for a screen of 500 elements: 100
// rows, each a background image, a button image with its label, an icon and a
// value text, inside a scroll view. Measured apart and together: the layout
// pass, a hit test (which lays out first, as each pointer event does), the
// draw-list build (texts keep their layout between frames, as on a real
// screen where most texts do not change). A frame with one pointer event does
// all three: the frame's layout pass, the event's hit test, the overlay's build.
// A headless engine frame (no renderer) with no pointer event shows what the
// interface costs a frame when nothing is drawn (the goal: next to nothing).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace dt;

constexpr int kRows = 100;  // five elements each

RectTransform* Place(Transform* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 position, Vec2 size) {
    auto* rt = CreateUiObject(name, parent)->GetComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

int BuildScreen() {
    Engine::Instance().ResetForTests();
    UiSystem::Instance().ResetForTests();
    UiSystem::Instance().SetScreenSize({1280, 720});
    Transform* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>()->transform();
    RectTransform* view = Place(canvas, "View", {0, 0}, {1, 1}, {0, 0}, {-40, -40});
    view->gameObject()->AddComponent<RectMask>();
    RectTransform* content = Place(view->transform(), "Content", {0, 1}, {1, 1}, {0, 0}, {0, 30.0f * kRows});
    content->SetPivot({0.5f, 1});
    int elements = 0;
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        RectTransform* row =
            Place(content->transform(), "Row " + n, {0, 1}, {1, 1}, {0, -30.0f * i - 15.0f}, {0, 28});
        row->gameObject()->AddComponent<Image>()->color = Vec4(0.2f, 0.2f, 0.25f, 1);
        RectTransform* button = Place(row->transform(), "Button", {1, 0.5f}, {1, 0.5f}, {-70, 0}, {120, 24});
        button->gameObject()->AddComponent<Image>();
        button->gameObject()->AddComponent<Button>();
        RectTransform* label = Place(button->transform(), "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
        auto* labelText = label->gameObject()->AddComponent<Text>("Buy " + n);
        labelText->alignment = TextAnchor::MiddleCenter;
        Place(row->transform(), "Icon", {0, 0.5f}, {0, 0.5f}, {16, 0}, {24, 24})
            ->gameObject()
            ->AddComponent<Image>();
        RectTransform* value = Place(row->transform(), "Value", {0, 0}, {0.6f, 1}, {40, 0}, {0, 0});
        value->gameObject()->AddComponent<Text>("Car number " + n + ": <b>" + std::to_string(1000 * i) +
                                                "</b> km");
        elements += 5;
    }
    Engine::Instance().Frame(1.0f / 60.0f);  // created and enabled
    return elements;
}

// On the second row's button: drawn early, so the test walks back over nearly every element.
void HitTest() {
    benchmark::DoNotOptimize(UiSystem::Instance().Raycast({1180.0f, 645.0f}));
}

void BM_Layout(benchmark::State& state) {
    state.counters["elements"] = BuildScreen();
    for (auto _ : state) UiSystem::Instance().UpdateLayout();
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
    state.counters["elements"] = BuildScreen();
    for (auto _ : state) HitTest();
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_DrawLists(benchmark::State& state) {
    state.counters["elements"] = BuildScreen();
    int vertices = 0;
    for (auto _ : state) vertices = UiSystem::Instance().BuildDrawLists().lists[0]->VtxBuffer.Size;
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_DrawLists)->Unit(benchmark::kMicrosecond);

// A whole frame's interface work with one pointer event.
void BM_Frame(benchmark::State& state) {
    state.counters["elements"] = BuildScreen();
    for (auto _ : state) {
        UiSystem::Instance().UpdateLayout();
        HitTest();
        benchmark::DoNotOptimize(UiSystem::Instance().BuildDrawLists().lists.size());
    }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

// The same frame when every text changes (the worst case: all re-laid out).
void BM_FrameAllTextsChanged(benchmark::State& state) {
    state.counters["elements"] = BuildScreen();
    const auto texts = GameObject::FindAll<Text>();
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (Text* t : texts) t->SetText("Value " + std::to_string(n));
        UiSystem::Instance().UpdateLayout();
        HitTest();
        benchmark::DoNotOptimize(UiSystem::Instance().BuildDrawLists().lists.size());
    }
}
BENCHMARK(BM_FrameAllTextsChanged)->Unit(benchmark::kMicrosecond);

// An engine frame with the screen shown, no renderer and no input.
void BM_HeadlessEngineFrame(benchmark::State& state) {
    state.counters["elements"] = BuildScreen();
    for (auto _ : state) Engine::Instance().Frame(1.0f / 60.0f);
}
BENCHMARK(BM_HeadlessEngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
