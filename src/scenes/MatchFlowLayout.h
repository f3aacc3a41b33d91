#pragma once

namespace vex {

class Engine;
class GameObject;
class GameManager;

// The match-flow objects of a match scene, over the table: the status labels ("READY!",
// "START!", the mode title, "END GAME!"), the exit and settings buttons, the question asked
// before leaving a match under way, the in-match settings panel, the scene fade and the controls of the end panel.
// Builds the GameManager and wires them.
//
// Object paths (for tests and the browser): "GameUI/ButtonExitGame", "GameUI/ButtonSetting",
// "GameUI/PanelSetting/ButtonClose", "GameUI/PanelSetting/ButtonExit" (with the rest of the panel as
// SettingPanelLayout lays it out), "GameUI/StatusNetwork/Text",
// "GameUI/TimeSearching/Text", "GameUI/StatusEndGame/Text", "GameUI/Transtation", the leave
// question "GameUI/PanelLeave" with "ButtonStay" and "ButtonLeave", and on the end
// panel "ButtonPlayAgain", "ButtonExit", "ButtonContinue".
class MatchFlowLayout {
public:
    // endGameUI: the table's end panel, which receives the play-again, exit and continue controls
    // (those it already has under these names are wired, the missing ones are made).
    static GameManager* Build(Engine& engine, bool online, GameObject* endGameUI);
};

}  // namespace vex
