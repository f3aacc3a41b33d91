/*
 * Runs a match scene as a state machine on statusGame. Update polls the network while players are
 * sought or playing, starts the "READY!" routine at Start and the slow-motion routine at End; the
 * flags onceTime and onceTimeEndGame make each of the two start once. The table's onMatchEnd event
 * leads to SetEndGame, from where control passes through HandleSlowMotion, HandleNextRound and
 * HandleEndGame to the table's end panel. The time scale is global state that the settings panel,
 * the ending and the leaving routines share, while rating and energy live in Preferences and so
 * outlast the scene.
 */
#include "match/GameManager.h"

#include <cmath>

#include "ads/AdManager.h"
#include "audio/SoundManager.h"
#include "cards/GameplayManager.h"
#include "keys/StoredKeys.h"
#include "match/MatchNetwork.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/InputField.h"
#include "platform/Mathf.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace vex {

namespace {

// Switches the label's parent, so whatever else sits under that parent appears and goes with the
// text. A missing label or parent is passed over.
void ShowParent(const Ref<Text>& label, bool show) {
    if (label && label->gameObject()->parent()) label->gameObject()->parent()->SetActive(show);
}

void ClickSound() {
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

}  // namespace

void GameManager::Awake() {
    Instance = this;
    // Here already, so that the table's start step knows whether the match is online.
    TakeTable();
}

void GameManager::Start() {
    Instance = this;
    // A table made after this controller has woken by now.
    TakeTable();
    TakeEntryEnergy();
    Time::SetTargetFrameRate(60);
    TranstationStartScene(1.0f);
    if (createOrJoinRoomUI) StartRoutine(HandleOpenCreateOrJoinRoomUI());
    if (AdManager::Instance) AdManager::Instance->RequestRewardAdNormal();
}

void GameManager::Update() {
    // While the page is hidden awayUntil_ is too large to be reached, so the absence can expire
    // only after the return has set a real deadline.
    if (away_ && Time::unscaledTime() > awayUntil_) away_ = false;
    if (isOnline()) {
        if (statusGame == StatusGame::Playing) {
            if (network) network->CheckPlayerCount(*this);
        } else if (statusGame == StatusGame::Start && onceTime) {
            // The handle is stopped before it is reused, so two announcements cannot run at once;
            // onceTime then keeps later frames at Start from restarting the wait.
            StopRoutine(&cStartStatus);
            cStartStatus = StartRoutine(HandleStartStatus());
            if (network) network->CloseRoom();
            onceTime = false;
        } else if (statusGame == StatusGame::SearchingForPlayer) {
            if (network) network->UpdateSearch(*this);
        }
    } else if (statusGame == StatusGame::Start && onceTime) {
        StopRoutine(&cStartStatus);
        cStartStatus = StartRoutine(HandleStartStatus());
        onceTime = false;
    }
    // Tested apart from the chain above, so an End set earlier in this same Update, for instance
    // from CheckPlayerCount, starts the ending without waiting a frame.
    if (statusGame == StatusGame::End && onceTimeEndGame) {
        StopRoutine(&cSlowMotion);
        cSlowMotion = StartRoutine(HandleSlowMotion());
        onceTimeEndGame = false;
    }
}

void GameManager::OnApplicationQuit() {
    if (!isOnline()) return;
    // The penalty comes before the disconnect because it depends on statusGame still being Start
    // or Playing. Its own flag keeps a ConnectionLost that follows from charging a second time.
    TakeQuitPenalty();
    if (network) network->Disconnect();
}

void GameManager::OnApplicationPause(bool paused) {
    if (!UnderWayOnline()) return;
    if (paused) {
        away_ = true;
        // The moment of return is unknown while hidden, so the deadline is put beyond any time the
        // clock will reach.
        awayUntil_ = 1e300;
    } else if (away_) {
        // Counted in unscaled time, so a changed time scale does not stretch it. Back at 40.0 s, a
        // loss found at 42 s is still charged; the first Update after 43.0 s clears away_ and a
        // later loss is free.
        awayUntil_ = Time::unscaledTime() + kAwayGraceSeconds;
    }
}

void GameManager::ConnectionLost() {
    if (away_ && UnderWayOnline()) TakeQuitPenalty();
}

bool GameManager::UnderWayOnline() const {
    return isOnline() && (statusGame == StatusGame::Start || statusGame == StatusGame::Playing);
}

void GameManager::TakeQuitPenalty() {
    if (quitPenaltyTaken_ || !UnderWayOnline()) return;
    // Set before the rating is written and not reset in this class, so quitting and a lost
    // connection together cost one penalty: 1200 becomes 1185, not 1170.
    quitPenaltyTaken_ = true;
    Preferences::SetInt(StoredKeys::Elo, Preferences::GetInt(StoredKeys::Elo) - 15);
}

void GameManager::TakeEntryEnergy() {
    const int spent = Preferences::GetInt(StoredKeys::EnergyOfEntry);
    if (spent == 0) return;
    // The stored amount is cleared as soon as it is read, so a scene loaded again finds 0 and has
    // nothing to refund. A stored 5 gives entryEnergy_ 1, and a negative value is cleared too but
    // gives 0.
    Preferences::SetInt(StoredKeys::EnergyOfEntry, 0);
    // The menu spends one unit per entry; a store that says otherwise gives back no more.
    entryEnergy_ = spent > 0 ? 1 : 0;
}

void GameManager::RefundEntryEnergy() {
    if (entryEnergy_ <= 0) return;
    // Only the stages before play allow a refund; Playing and End leave the energy spent.
    if (statusGame != StatusGame::Nothing && statusGame != StatusGame::SearchingForPlayer &&
        statusGame != StatusGame::Start)
        return;
    Preferences::SetInt(StoredKeys::Energy, Preferences::GetInt(StoredKeys::Energy) + entryEnergy_);
    entryEnergy_ = 0;
}

void GameManager::TakeTable() {
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return;
    // Written on each call, even for a table already known, while the listener below is added once
    // per table. Without the early return, the calls from Awake and Start would subscribe twice.
    table->isOnlineMatch = isOnline();
    if (table_.get() == table) return;
    table_ = table;
    // The listener holds its own Ref and tests it before the call, so the event does not rely on a
    // bare this pointer.
    table->onMatchEnd.AddListener([self = Ref<GameManager>(this)] {
        if (self) self->SetEndGame();
    });
}

void GameManager::SetEndGame() {
    // Both values are needed: statusGame makes Update start the ending, and isEndGame lets
    // HandleNextRound go on to the end panel. A second call changes nothing, as onceTimeEndGame is
    // already used up.
    isEndGame = true;
    statusGame = StatusGame::End;
}

void GameManager::ShowPanelSetting() {
    // Offline the panel stops the game's clock. Online the match goes on for the other players, so
    // time keeps running behind the panel.
    if (!isOnline()) Time::SetTimeScale(0);
    if (panelSetting) {
        panelSetting->SetActive(true);
        if (Animator* anim = panelSetting->GetComponent<Animator>()) anim->Play("Fade-in");
    }
    ClickSound();
}

void GameManager::ExitGame() {
    if (leaving_) return;
    leaving_ = true;
    if (network) network->Disconnect();
    ClickSound();
    SceneManager::LoadScene("MainMenu");
    // The unit spent on entering the match comes back when play had not begun.
    RefundEntryEnergy();
    // The time scale is not tied to the scene: a 0 left by the settings panel would freeze the
    // next one unless it is set back to 1.
    StartRoutine(ReturnTimeScaleNormal());
}

void GameManager::RestartOrNextLevelGame() {
    if (leaving_) return;
    leaving_ = true;
    // The match played used the entry's unit; the new scene starts with nothing to give back.
    entryEnergy_ = 0;
    if (network) network->Disconnect();
    ClickSound();
    const bool privateRoom = Preferences::GetInt(StoredKeys::TypeGame) == StoredKeys::OnlinePrivate;
    // Offline wins whatever TypeGame holds; online, only the value OnlinePrivate leads back to the
    // private scene, and other types go to the random one.
    SceneManager::LoadScene(!isOnline() ? "GameplayOffline" : privateRoom ? "GameplayOnlinePrivate" : "GameplayOnline");
    StartRoutine(ReturnTimeScaleNormal());
}

void GameManager::WatchAdToContinue() {
    // The reward's kind is stored before the ad is shown, so it is in place by the time the ad can
    // finish.
    Preferences::SetInt(StoredKeys::VideoAdRewarded, StoredKeys::RewardContinue);
    if (AdManager::Instance) AdManager::Instance->ShowRewardAdNormal();
}

std::string GameManager::GetConnectingDots() const {
    // Three steps a second, wrapping after four: at 2.5 s, 7.5 mod 4 is 3.5, which gives three
    // dots; at 2.7 s, 8.1 mod 4 is 0.1, which gives none.
    const int n = static_cast<int>(std::floor(std::fmod(Time::timeSinceLevelLoad() * 3.0, 4.0)));
    std::string dots;
    for (int i = 0; i < n; ++i) dots += " .";
    return dots;
}

void GameManager::TranstationStartScene(float time) {
    // Both fades share one handle because both write the alpha of the same image; starting either
    // one ends the other.
    StopRoutine(&cTranstation);
    cTranstation = StartRoutine(HandleTranstationStartScene(time));
}

void GameManager::TranstationEndScene(float time, std::string nameScene) {
    StopRoutine(&cTranstation);
    cTranstation = StartRoutine(HandleTranstationEndScene(time, std::move(nameScene)));
}

Routine GameManager::HandleOpenCreateOrJoinRoomUI() {
    co_await WaitSeconds(kCreateOrJoinDelaySeconds);
    if (createOrJoinRoomUI) createOrJoinRoomUI->SetActive(true);
}

void GameManager::ShowStatusNetworkUIForPrivateRoom() {
    ShowParent(statusNetworkText, true);
    ShowParent(timeSearchingText, true);
    if (createOrJoinRoomUI) createOrJoinRoomUI->SetActive(false);
}

void GameManager::CloseStatusNetworkUIForPrivateRoom() {
    ShowParent(statusNetworkText, false);
    ShowParent(timeSearchingText, false);
    if (createOrJoinRoomUI) createOrJoinRoomUI->SetActive(true);
}

void GameManager::ShowPopupJoinRoom() {
    if (joinRoomPanel) {
        joinRoomPanel->SetActive(true);
        if (Animator* anim = joinRoomPanel->GetComponent<Animator>()) anim->Play("Fade-in");
    }
    ClickSound();
}

void GameManager::SetPasswordForPrivateRoom() {
    if (passwordInputField && onPasswordForPrivateRoom) onPasswordForPrivateRoom(passwordInputField->text());
}

void GameManager::ShowPasswordUI(const std::string& passwordRoom, const std::string& region) {
    if (passwordUI) passwordUI->SetActive(true);
    if (passwordText) passwordText->text = "PASSWORD: " + passwordRoom;
    if (serverText) serverText->text = "SERVER: " + region;
}

void GameManager::ClosePasswordUI() {
    if (passwordUI) passwordUI->SetActive(false);
}

void GameManager::ShowPopupError() {
    // The create-or-join panel is put back first, so it is what the player finds beneath the
    // popup.
    CloseStatusNetworkUIForPrivateRoom();
    if (errorPanel) {
        errorPanel->SetActive(true);
        if (Animator* anim = errorPanel->GetComponent<Animator>()) anim->Play("Fade-in");
    }
    ClickSound();
}

void GameManager::ShowSearchLost(const std::string& text) {
    // Only Nothing is moved on, so a later status is kept. With the status no longer Nothing, the
    // private room's OnDisconnected returns early and does not put its own popup over this
    // message.
    if (statusGame == StatusGame::Nothing) statusGame = StatusGame::SearchingForPlayer;
    ShowParent(statusNetworkText, true);
    if (statusNetworkText) statusNetworkText->text = text;
    if (passwordUI) passwordUI->SetActive(false);
    if (buttonExitGame) buttonExitGame->SetActive(true);
}

Routine GameManager::HandleStartStatus() {
    ShowParent(timeSearchingText, false);
    if (isOnline()) {
        if (statusNetworkText) statusNetworkText->fontSize = 72;  // after the search line, readable on a phone
    } else {
        ShowParent(statusNetworkText, true);
        ShowParent(timeSearchingText, true);
        // A type other than these two leaves the label's text as it was.
        const int type = Preferences::GetInt(StoredKeys::TypeGame);
        if (timeSearchingText) {
            if (type == StoredKeys::League)
                timeSearchingText->text = "LEAGUE MODE";
            else if (type == StoredKeys::QuickMatch)
                timeSearchingText->text = "PLAYER VS CPU";
        }
    }
    if (statusNetworkText) statusNetworkText->text = "READY!";
    co_await WaitSeconds(kReadySeconds);
    if (statusNetworkText) statusNetworkText->text = "START!";
    co_await WaitSeconds(kStartSeconds);
    ShowParent(statusNetworkText, false);
    if (!isOnline()) ShowParent(timeSearchingText, false);
    // Until here the status has stayed Start for 1.5 + 0.5 = 2 seconds of waiting, so an exit
    // during the announcement still gets its energy back.
    statusGame = StatusGame::Playing;
    entryEnergy_ = 0;  // play has begun: the entry's unit is spent for good
    if (isOnline()) {
        if (buttonExitGame) buttonExitGame->SetActive(false);
        // Online the deal is started here, after the status has become Playing; offline this
        // routine deals nothing.
        if (GameplayManager::Instance) GameplayManager::Instance->DealAllCards();
    }
    co_await NextFrame();
}

Routine GameManager::HandleSlowMotion() {
    ShowParent(statusEndGameText, true);
    if (statusEndGameText) {
        statusEndGameText->fontSize = 72;  // the banner's words as large as its siblings', readable on a phone
        statusEndGameText->text = "END GAME!";
    }
    co_await WaitSeconds(0.1f);
    float elapsed = 0;
    const float duration = 1.0f;
    // The loop stops at half of duration, so f runs only from 0 to about 0.5. At elapsed 0.25 the
    // step is 0.004 and the scale 0.325; near the end they are about 0.006 and 0.55, and then both
    // jump to their normal values below.
    while (elapsed <= 0.5f * duration) {
        const float f = Mathf::Clamp01(elapsed / duration);
        Time::SetFixedDeltaTime(0.002f + 0.008f * f);
        Time::SetTimeScale(0.1f + 0.9f * f);
        elapsed += Time::deltaTime();
        co_await NextFrame();
    }
    Time::SetFixedDeltaTime(kFixedStep);
    Time::SetTimeScale(1);
    co_await WaitSeconds(1.0f);
    ShowParent(statusEndGameText, false);
    co_await WaitSeconds(1.0f);
    StartRoutine(HandleNextRound());
}

Routine GameManager::HandleNextRound() {
    if (isEndGame) StartRoutine(HandleEndGame());
    co_return;
}

Routine GameManager::HandleEndGame() {
    // Started on the table rather than on this controller, so the routine belongs to the object
    // whose panel it shows.
    if (GameplayManager* table = GameplayManager::Instance) table->StartRoutine(table->HandleShowEndGameUI());
    Preferences::SetInt(StoredKeys::CountRateGame, Preferences::GetInt(StoredKeys::CountRateGame) + 1);
    co_await NextFrame();
}

Routine GameManager::ReturnTimeScaleNormal() {
    // Checked again after each frame, because a slow-motion routine that is still running can
    // write another scale in between.
    while (Time::timeScale() != 1) {
        Time::SetTimeScale(1);
        co_await NextFrame();
    }
    co_await NextFrame();
}

Routine GameManager::HandleTranstationStartScene(float time) {
    if (!bgTranstation) co_return;
    bgTranstation->SetEnabled(true);
    bgTranstation->color = Color{0, 0, 0, 1};
    float a = 0;
    // The clamp brings alpha to exactly 0 once a reaches time, which ends the loop; with time 1,
    // alpha is 0.75 after a quarter second. The image is tested again after each wait because it
    // may be gone by then.
    while (bgTranstation && bgTranstation->color.a > 0) {
        a += Time::deltaTime();
        bgTranstation->color.a = 1 - Mathf::Clamp01(a / time);
        co_await NextFrame();
    }
    if (bgTranstation) bgTranstation->SetEnabled(false);
}

// The scene name is taken by value so that the coroutine keeps its own copy across the waits; a
// reference could outlive the caller's string.
Routine GameManager::HandleTranstationEndScene(float time, std::string nameScene) {
    if (!bgTranstation) co_return;
    bgTranstation->SetEnabled(true);
    bgTranstation->color = Color{0, 0, 0, 0};
    float a = 0;
    // An exact comparison works here because the clamp yields exactly 1 at the end. If the image
    // vanishes during the fade, the loop ends and the scene is still loaded.
    while (bgTranstation && bgTranstation->color.a != 1) {
        a += Time::deltaTime();
        bgTranstation->color.a = Mathf::Clamp01(a / time);
        co_await NextFrame();
    }
    SceneManager::LoadScene(nameScene);
}

}  // namespace vex
