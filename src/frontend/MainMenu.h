#pragma once

#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Text.h"

namespace vex {

// The main menu controller. This first version offers the quick match against the computer:
// the seat-count buttons, the energy and rating labels and the play control that spends one
// unit of energy and fades into the match. The other modes and panels come later.
class MainMenu : public ComponentOf<MainMenu> {
public:
    static inline Ref<MainMenu> Instance;

    Ref<Text> eloText, namePlayerText, ticketText, trophyText;
    std::vector<Ref<Button>> listButtonNumberOfPlayers;  // 2, 3 and 4 seats
    Ref<Image> bgTranstation;
    // The reward notice of a rewarded advertisement (inactive in the scene).
    Ref<GameObject> panelRewardNotice;

    static constexpr Color kSeatHighlight{1, 0.25490198f, 0.3372549f, 1};
    static constexpr Color kSeatNormal{0.25882354f, 0.25882354f, 0.25882354f, 1};

    void Awake() override;
    void Start() override;

    void ButtonClickModeGame(int type);
    void ButtonSetNumberOfPlayers(int type);
    void ButtonClickPlay();
    void ButtonEnterToGameplay();
    // Watch a rewarded advertisement for 3 energy (granted when it closes).
    void WatchAdToGetEnergy();
    void UpdateMainMenuUI();
    void TranstationStartScene(float time);
    void TranstationEndScene(float time, std::string nameScene);

    Routine HandleTranstationStartScene(float time);
    Routine HandleTranstationEndScene(float time, std::string nameScene);
    RoutineHandle cTranstation;

private:
    void TintSeatButtons(int index);
};

}  // namespace vex
