#pragma once
#include "platform/ComponentOf.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace vex {

class GameplayManager;

// An online turn left untouched holds every other player. When the local player holds the turn
// and makes no decision for kIdleSeconds, a countdown of kCountdownSeconds shows; at its end the
// computer player's move is made for them by this client, through the same calls as their taps:
// a playable card chosen at random, else the draw pile; a drawn card that can be played is
// played; a wild card's colour is chosen at random. The others see an ordinary decision.
class IdleTurnAutoplay : public ComponentOf<IdleTurnAutoplay> {
public:
    static constexpr float kIdleSeconds = 30.0f;
    static constexpr float kCountdownSeconds = 10.0f;

    Ref<Text> countdownText;  // scene content: shown only while counting down

    void Update() override;

    // Seconds of the current wait for a decision (0 when none is asked of the local player).
    float idleSeconds() const { return idle_; }
    int movesMade() const { return moves_; }

    // A decision of the local player is asked for now.
    static bool DecisionOffered(GameplayManager& table);

private:
    void MakeMove(GameplayManager& table);
    void ShowCountdown(float remaining);
    float idle_ = 0;
    int counter_ = 0;
    int moves_ = 0;
};

}  // namespace vex
