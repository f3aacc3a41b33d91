/*
 * Each frame Update asks DecisionOffered whether the local seat owes a decision and adds the frame
 * time to one idle clock. The clock restarts when nothing is asked, when the turn counter changes
 * and after a move made here. Once it runs out, MakeMove answers whichever decision is open.
 */
#include "online/IdleTurnAutoplay.h"

#include <cmath>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "cards/GameplayManager.h"
#include "cards/TableRules.h"
#include "match/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"

namespace vex {

bool IdleTurnAutoplay::DecisionOffered(GameplayManager& t) {
    // idMainPlayer is the local seat, so flags raised during another seat's turn do not count.
    if (t.SeatToPlay() != t.idMainPlayer) return false;
    return t.isReadyClickCard || t.onceTimeButtonKeepOrPlay || (t.isWaitingChoose && t.onceTimeButtonChooseColor);
}

void IdleTurnAutoplay::Update() {
    GameManager* gm = GameManager::Instance;
    GameplayManager* t = GameplayManager::Instance;
    const bool asked = gm && t && gm->isOnline() && gm->statusGame == GameManager::StatusGame::Playing &&
                       !t->isNetworkError && DecisionOffered(*t);
    // A changed turn counter restarts the wait even if a decision is still on offer, so idle time
    // is not carried between turns.
    if (!asked || t->idTurnPlayer != counter_) {
        if (t) counter_ = t->idTurnPlayer;
        idle_ = 0;
        ShowCountdown(0);
        if (!asked) return;
    }
    idle_ += Time::deltaTime();
    // With 30 s and 10 s, an idle time of 33.5 s leaves 6.5 s and the label reads 7.
    const float remaining = kIdleSeconds + kCountdownSeconds - idle_;
    if (idle_ < kIdleSeconds) {
        ShowCountdown(0);
        return;
    }
    if (remaining > 0) {
        ShowCountdown(remaining);
        return;
    }
    ShowCountdown(0);
    // Without this reset the next decision of the same turn would be answered on the following
    // frame.
    idle_ = 0;
    MakeMove(*t);
}

void IdleTurnAutoplay::MakeMove(GameplayManager& t) {
    ++moves_;
    Log("IdleTurnAutoplay: no decision for " + std::to_string(int(kIdleSeconds + kCountdownSeconds)) +
        " s; the computer player moves for seat " + std::to_string(t.idMainPlayer));
    if (t.onceTimeButtonKeepOrPlay) {
        // The computer player never keeps a card it can play.
        t.ButtonPlay();
        return;
    }
    if (t.isWaitingChoose && t.onceTimeButtonChooseColor) {
        t.ButtonChooseColor(Random::Range(0, 4));
        return;
    }
    const int seat = t.idMainPlayer;
    const auto& ids = t.IdListOf(seat);
    const auto& cards = t.CardListOf(seat);
    std::vector<Card*> playable;
    // Ids and cards are paired by index, so the loop stops at the shorter list.
    for (size_t i = 0; i < ids.size() && i < cards.size(); ++i) {
        TableRules::Face f;
        if (cards[i] && TableRules::ParseCardId(ids[i], f.value, f.colour) &&
            TableRules::CanPlay(f, t.TopFace(), t.idColorChoose))
            playable.push_back(cards[i].get());
    }
    if (!playable.empty()) {
        playable[static_cast<size_t>(Random::Range(0, static_cast<int>(playable.size())))]->Click();
        return;
    }
    t.DrawCard();
}

void IdleTurnAutoplay::ShowCountdown(float remaining) {
    if (!countdownText) return;
    GameObject* label = countdownText->gameObject();
    if (remaining <= 0) {
        if (label->activeSelf()) label->SetActive(false);
        return;
    }
    label->SetActive(true);
    // Rounding up keeps the last fraction of a second at 1 instead of 0.
    countdownText->text = "AUTO PLAY IN " + std::to_string(static_cast<int>(std::ceil(remaining)));
}

}  // namespace vex
