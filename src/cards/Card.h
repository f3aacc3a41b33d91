#pragma once

#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Transform.h"
#include "platform/Vector2.h"
#include "platform/Vector3.h"

namespace vex {

class GameplayManager;

// One card on the table: the rules know it by its value (id1) and colour index (id2). A card in a
// hand starts as a face-down object (kind None) and is replaced by its face-up object when it is
// turned over. Its motions (rise, return, flip, flight to the discard pile) are its own routines.
class Card : public ComponentOf<Card> {
public:
    enum class TypeCard {
        None = 0,
        BackCard = 1,
        NumberCard = 2,
        BlockCard = 3,
        SwapCard = 4,
        Plus2Card = 5,
        FourColorCard = 6,
        Plus4Card = 7
    };
    enum class Color { None = 0, Blue = 1, Green = 2, Red = 3, Yellow = 4, All = 5 };

    int id1 = 0;
    int id2 = 0;
    int idPlayer = 0;
    bool isCanPlay = false;
    bool isUsed = false;
    TypeCard typeCard = TypeCard::None;
    Color color = Color::None;
    Ref<Button> button;
    std::vector<Card*> cards;
    Card* cardHandle1 = nullptr;
    Card* cardHandle2 = nullptr;
    RoutineHandle cClick;
    bool onceTimeClick = true;
    Card* handle = nullptr;
    RoutineHandle c1;
    Transform* rect = nullptr;
    Vector2 target;
    Ref<GameObject> sign;
    Vector3 targetScale;
    RoutineHandle c2;
    RoutineHandle cPlayACard;
    RoutineHandle cMoveToTable;
    int idPosCardPlayer = 0;
    RoutineHandle cFlipCard;
    Ref<GameObject> card;
    RoutineHandle cFlipCardAndPlayCard;
    Ref<GameObject> posCardPlayerHandle;
    RoutineHandle cShake;

    // Motion lengths in game seconds.
    static constexpr float kRiseSeconds = 0.75f;
    static constexpr float kRiseHeight = 10.0f;
    // The least rise of a playable card on the stage (17 CSS pixels on a phone 360 wide).
    static constexpr float kMinRiseOnStage = 50.0f;
    float RiseHeight() const;
    static constexpr float kReturnSeconds = 1.25f;
    static constexpr float kFlipHalfSeconds = 0.1f;
    static constexpr float kFlightDelay = 0.05f;
    static constexpr float kFlightSeconds = 1.0f;
    static constexpr float kOnlinePlayDelay = 0.75f;
    static constexpr float kOnlineLandingDelay = 0.3f;
    static constexpr int kPileKeeps = 3;
    // The wobble of a refused tap: its length, its reach to either side and its swings.
    static constexpr float kShakeSeconds = 0.3f;
    static constexpr float kShakeWidth = 16.0f;
    static constexpr int kShakeSwings = 3;

    void Awake() override;
    void Start() override;

    // The table the card belongs to: handed over by the table when it makes the card.
    void AttachTo(GameplayManager& table);
    GameplayManager* table() const;

    // Matching rule against the card on top of the discard pile; sets isCanPlay (never clears it).
    void CheckCardIsCanPlay(bool isShowCanPlay);

    void Click();
    // The player's tap on this card (its button). A card of the local hand is played when the
    // hand takes taps, kept for that moment when it is raised in the local turn before, and
    // otherwise refused with a shake and the wrong-action sound: no tap goes without an answer.
    void Tap();
    void Refuse();
    // A brief sideways wobble that ends where the card would be without it.
    void Shake();
    Routine HandleShake();
    Routine HandleClick();
    void PlayACard();
    Routine HandlePlayACardOffline();
    void PlayACardOnline(int idIndex);
    Routine HandlePlayACardOnline(int idIndex);

    Routine HandleAnimationShowCanPlay();
    void AnimationReturnStartPos();
    Routine HandleAnimationReturnStartPos();
    void FlipCard(std::string idCard, int idPlayer, bool isBlock);
    Routine HandleFlipCard(std::string idCard, int idPlayer, bool isBlock);
    void FlipCardAndPlayCard(std::string idCard, int idPlayer, int idInListPlayer);
    Routine HandleFlipCardAndPlayCard(std::string idCard, int idPlayer);
    void MoveToTable();
    Routine HandleMoveToTable();

    // "7_2" for this card.
    std::string IdText() const;

private:
    // The play of hand entry i of seat s, offline and online alike: its id goes onto the discard
    // list, and the card flies (the local seat) or turns face up on its way (the others).
    void PlayFromHand(GameplayManager& gm, int s, int i);
    // Steps 1 to 6 of a flip: makes the face card and puts it where this card was.
    Routine FlipToFace(std::string idCard, int idPlayer);
    // The landing rules once the card lies on the discard pile (the online wait is the caller's).
    void Land();

    Ref<GameplayManager> table_;
    float shakeElapsed_ = 0;
};

}  // namespace vex
