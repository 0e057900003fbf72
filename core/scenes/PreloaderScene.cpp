#include "core/scenes/PreloaderScene.h"

#include "core/scenes/SceneLoader.h"
#include "core/scenes/SceneLoaderCanvas.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

void BuildPreloaderScene(dt::Scene&) {
    dt::GameObject::Create("SceneLoader")->AddComponent<QX::SceneLoader>();

    dt::GameObject* canvas = dt::GameObject::Create("SceneLoaderCanvas");
    auto* loaderCanvas = canvas->AddComponent<SceneLoaderCanvas>();
    auto* text = canvas->AddComponent<dt::Text>();
    text->color = dt::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    loaderCanvas->progressText = text;
}
