#include "scenes/LogoScene.h"

#include "frontend/BackgroundLogo.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "scenes/SceneBuilder.h"
#include "settings/Setting.h"

namespace vex {

void LogoScene::Build(Engine& e) {
    const SceneBuilder make(e);
    GameObject* canvas =
        make.ImageRect("Canvas", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight}, "logo-background");
    GameObject* logo = make.ImageRect("Logo", canvas, {0, 120}, {900, 700}, "logo");
    auto* controller = e.CreateObject("BackgroundLogo")->AddComponent<BackgroundLogo>();
    controller->background = canvas->GetComponent<Image>();
    controller->logo = logo->GetComponent<Image>();
    // The first frame is drawn before the first Update: start white, the logo unseen.
    controller->logo->color = {1, 1, 1, 0};
    // The stored graphics settings hold from the first frame on: the logo is painted at the
    // resolution the game keeps, and the art baked ahead during it for the menu is at the
    // menu's size.
    e.CreateObject("Setting")->AddComponent<Setting>();
}

}  // namespace vex
