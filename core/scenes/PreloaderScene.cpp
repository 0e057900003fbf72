/*
 * Builds the preloader scene in code: a loader object, a camera, and a canvas holding a percentage
 * text and a bar. The loader and the display are not linked here; they meet through SceneLoader's
 * static notifications, which SceneLoaderCanvas subscribes to when enabled.
 */
#include "core/scenes/PreloaderScene.h"

#include "core/scenes/SceneLoader.h"
#include "core/scenes/SceneLoaderCanvas.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace drivetown {

void BuildPreloaderScene(dt::Scene&) {
    dt::GameObject::Create("SceneLoader")->AddComponent<QX::SceneLoader>();

    // Clears the picture the scene before left behind; the percentage is drawn over it.
    auto* camera = dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
    camera->clearMode = dt::CameraClear::SolidColor;
    camera->backgroundColor = PreloaderLayout::kBackground;

    dt::GameObject* canvasObject = dt::CreateUiObject("SceneLoaderCanvas", nullptr);
    auto* canvas = canvasObject->AddComponent<dt::Canvas>();
    canvas->referenceResolution = PreloaderLayout::kReferenceResolution;
    canvas->matchWidthOrHeight = 0.5f;
    auto* loaderCanvas = canvasObject->AddComponent<SceneLoaderCanvas>();

    // A band across the middle of the screen, the percentage centred in it.
    dt::GameObject* label = dt::CreateUiObject("Progress", canvasObject->transform());
    auto* rect = label->GetComponent<dt::RectTransform>();
    // Anchored to both side edges at half height, so a width delta of 0 means full width; the
    // height is 72 * 1.5 = 108 units.
    rect->SetAnchors(dt::Vec2(0.0f, 0.5f), dt::Vec2(1.0f, 0.5f));
    rect->SetSizeDelta(dt::Vec2(0.0f, PreloaderLayout::kTextSize * 1.5f));
    rect->SetAnchoredPosition(dt::Vec2(0.0f));
    auto* text = label->AddComponent<dt::Text>();
    text->fontSize = PreloaderLayout::kTextSize;
    text->richText = false;
    text->alignment = dt::TextAnchor::MiddleCenter;
    text->color = dt::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    // SceneLoaderCanvas skips a reference that is not set, so without this line the percentage
    // would be missing with no error.
    loaderCanvas->progressText = text;

    // The bar under the percentage: a dim track and its fill from the left.
    dt::GameObject* track = dt::CreateUiObject("Progress bar", canvasObject->transform());
    auto* trackRect = track->GetComponent<dt::RectTransform>();
    trackRect->SetSizeDelta(PreloaderLayout::kBarSize);
    // 72 * 1.25 = 90 units down, past the 54 units that half the text band takes.
    trackRect->SetAnchoredPosition(dt::Vec2(0.0f, -PreloaderLayout::kTextSize * 1.25f));
    track->AddComponent<dt::Image>()->color = dt::Vec4(1.0f, 1.0f, 1.0f, 0.2f);
    dt::GameObject* fill = dt::CreateUiObject("Progress fill", track->transform());
    auto* fillRect = fill->GetComponent<dt::RectTransform>();
    // Stretched over the whole track; the fill amount, not the width of this rectangle, shows the
    // progress.
    fillRect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(1.0f));
    fillRect->SetSizeDelta(dt::Vec2(0.0f));
    auto* bar = fill->AddComponent<dt::Image>();
    bar->color = PreloaderLayout::kBarColor;
    bar->type = dt::ImageType::Filled;
    bar->fillMethod = dt::FillMethod::Horizontal;
    // SceneLoaderCanvas empties the bar on enable only if progressBar is already set, and that
    // happens just below.
    bar->SetFillAmount(0.0f);
    loaderCanvas->progressBar = bar;
}

}  // namespace drivetown
