#pragma once

#include <functional>
#include <string>

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/EngineRef.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Text.h"

namespace vex {

class GameplayManager;
class InputField;
class MatchNetwork;

// The match-flow controller of a match scene: owns the match status, fades the scene in, shows
// the start announcement, turns the end of a match into the slow-motion ending and hands over
// to the end panel, and carries the controls that leave a match.
class GameManager : public ComponentOf<GameManager> {
public:
    enum class StatusGame { Nothing = 0, SearchingForPlayer = 1, Start = 2, Playing = 3, End = 4 };
    enum class StatusNetwork { Offline = 0, Online = 1 };

    static inline EngineRef<GameManager> Instance;

    // Scene settings and objects (set by the scene builder).
    StatusNetwork statusNetwork = StatusNetwork::Offline;
    StatusGame statusGame = StatusGame::Start;
    Ref<Text> statusNetworkText;   // "READY!", "START!" (and the search text online)
    Ref<Text> timeSearchingText;   // the mode title offline, the search clock online
    Ref<Text> statusEndGameText;   // "END GAME!"
    Ref<GameObject> panelSetting;  // the in-match settings panel
    float timeSearching = 0;
    bool onceTime = true;
    Ref<Image> bgTranstation;  // full-screen black image of the scene fades
    bool isWin = false;
    bool isEndGame = false;
    Ref<GameObject> buttonExitGame;
    bool onceTimeEndGame = true;
    bool isForceToWin = false;
    // Online only: installed by the online scenes; not owned.
    MatchNetwork* network = nullptr;

    // The private room's panels (only the private scene has them).
    Ref<GameObject> createOrJoinRoomUI;  // create or join
    Ref<GameObject> passwordUI;          // the code and the server region, while the creator waits
    Ref<Text> passwordText;              // "PASSWORD: " + code
    Ref<Text> serverText;                // "SERVER: " + region
    Ref<InputField> passwordInputField;  // the join form's code field
    Ref<GameObject> joinRoomPanel;       // the join form
    Ref<GameObject> errorPanel;          // the join-failed popup
    // Where the typed code goes (the private-room controller, which this folder cannot name).
    std::function<void(const std::string&)> onPasswordForPrivateRoom;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Closing or leaving the page during an online match under way (Start or Playing) is quitting
    // it: the rating falls by 15, once.
    void OnApplicationQuit() override;
    // Hiding the page is not quitting: it costs nothing when the player comes back in time. The
    // pause is remembered until a moment after the page is back, so that a connection found lost
    // then (the server dropped the silent client) is charged as a quit (ConnectionLost).
    void OnApplicationPause(bool paused) override;
    // Online: the connection went down during the match. Charged as a quit when this client had
    // stayed away (hidden) meanwhile; a network that failed by itself costs nothing.
    void ConnectionLost();
    bool stayedAway() const { return away_; }
    // How long after the page is back a lost connection still counts as the result of the absence:
    // the loss is found at the first frames (the socket's close, or the client's silence timeout).
    static constexpr double kAwayGraceSeconds = 3.0;

    bool isOnline() const { return statusNetwork == StatusNetwork::Online; }

    // Runs when the table reports a turn change that found an empty hand, and for "SetEndGame".
    void SetEndGame();
    void ShowPanelSetting();
    void ExitGame();
    void RestartOrNextLevelGame();
    void WatchAdToContinue();
    // " ." repeated 0..3 times, changing three times a second.
    std::string GetConnectingDots() const;
    void TranstationStartScene(float time);
    void TranstationEndScene(float time, std::string nameScene);

    // The private room's operations, bound to its controls by the scene.
    Routine HandleOpenCreateOrJoinRoomUI();
    void ShowStatusNetworkUIForPrivateRoom();
    void CloseStatusNetworkUIForPrivateRoom();
    void ShowPopupJoinRoom();
    void SetPasswordForPrivateRoom();
    void ShowPasswordUI(const std::string& passwordRoom, const std::string& region);
    void ClosePasswordUI();
    void ShowPopupError();
    // Online: the search cannot go on (the connection is gone): the status label says why, the
    // search clock stops and the exit control leads back to the menu.
    void ShowSearchLost(const std::string& text);

    Routine HandleStartStatus();
    Routine HandleSlowMotion();
    Routine HandleNextRound();
    Routine HandleEndGame();
    Routine ReturnTimeScaleNormal();
    Routine HandleTranstationStartScene(float time);
    Routine HandleTranstationEndScene(float time, std::string nameScene);

    RoutineHandle cStartStatus, cSlowMotion, cTranstation;

    // Fixed step length and time scale of normal play, restored after the slow-motion ending.
    static constexpr float kFixedStep = 0.01f;
    static constexpr float kReadySeconds = 1.5f;
    static constexpr float kStartSeconds = 0.5f;
    static constexpr float kCreateOrJoinDelaySeconds = 0.45f;

private:
    // Listens to the scene's table and hands it the network flag; the table never calls up here.
    void TakeTable();
    // Lowers "Elo" by 15 for leaving an online match under way, once per match.
    void TakeQuitPenalty();
    bool UnderWayOnline() const;
    // The energy this scene's match entry spent in the menu and may give back, taken from the
    // store as the scene starts: a scene loaded by playing again has none, and it is given back
    // at most once, before play begins.
    void TakeEntryEnergy();
    void RefundEntryEnergy();
    int entryEnergy_ = 0;
    bool leaving_ = false;  // the scene is being left: later exit or play-again taps do nothing
    bool quitPenaltyTaken_ = false;
    bool away_ = false;
    double awayUntil_ = 0;
    Ref<GameplayManager> table_;
};

}  // namespace vex
