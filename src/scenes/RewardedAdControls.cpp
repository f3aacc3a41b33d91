/*
 * Adds the parts for rewarded advertisements to objects the scene builders make. Attach changes an
 * existing button: it adds a light, moves the label aside and leaves the button to CheckButtonAd.
 * BuildRewardNotice makes a whole hidden panel that fades and closes through UIPanel.
 */
#include "scenes/RewardedAdControls.h"

#include "ads/CheckButtonAd.h"
#include "ads/RewardNotice.h"
#include "frontend/UIPanel.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "scenes/SceneBuilder.h"

namespace vex {

void RewardedAdControls::Attach(const SceneBuilder& make, Button* button) {
    if (!button) return;
    GameObject* g = button->gameObject();
    const Vector2 size = g->transform().sizeDelta;
    const float d = size.y * 0.26f;
    // Sizes follow the button's height: one of 600 x 170 gets a light about 44 across, centred
    // near x = -262.
    GameObject* light = make.ImageRect("StatusRewardAd", g, {-size.x / 2 + d * 0.85f, 0}, {d, d}, "status-light");
    // The label makes room for the light.
    if (GameObject* label = g->FindChild("Text")) {
        Transform& t = label->transform();
        // Moving right by 0.6 d while narrowing by 1.2 d keeps the label's right edge in place;
        // only the left edge moves in.
        t.SetAnchoredPosition({t.anchoredPosition().x + d * 0.6f, t.anchoredPosition().y});
        t.sizeDelta.x -= d * 1.2f;
    }
    auto* check = g->AddComponent<CheckButtonAd>();
    check->statusRewardAd = light->GetComponent<Image>();
    check->statusRewardAd->color = check->redColor;
    // Nothing can be shown before the first look.
    button->interactable = false;
}

GameObject* RewardedAdControls::BuildRewardNotice(const SceneBuilder& make, GameObject* parent) {
    GameObject* panel = make.Rect("PanelRewardAd", parent, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    panel->AddComponent<Image>()->color = Color{0, 0, 0, 0.6f};
    panel->AddComponent<CanvasGroup>();
    auto* anim = panel->AddComponent<Animator>();
    anim->AddState(AnimationState::Fade("Fade-in", 0, 1, 0.3f));
    anim->AddState(AnimationState::Fade("Fade-out", 1, 0, UIPanel::kCloseSeconds));
    Ref<UIPanel> closer = panel->AddComponent<UIPanel>();
    make.ImageRect("Window", panel, {0, 40}, {820, 620}, "panel-window", true);
    make.Label("Title", panel, {0, 230}, {720, 90}, "YOU RECEIVED", 52)->bold = true;
    Text* name = make.Label("Text", panel, {0, 100}, {720, 110}, "", 72);
    name->bold = true;
    Button* ok = make.ImageButton("ButtonOk", panel, {0, -130}, {360, 140}, "button-play", "OK", 52);
    ok->onClick.AddListener([closer] {
        if (closer) closer->ClosePanel();
    });
    // Made inactive: it wakes, registers and hides when the menu first activates it.
    panel->SetActive(false);
    // Added once the panel is inactive, so the label is assigned before the component wakes.
    panel->AddComponent<RewardNotice>()->label = name;
    return panel;
}

}  // namespace vex
