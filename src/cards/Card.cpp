/*
 * Takes a card from a tap to its effect on the table. Tap sorts taps into plays, kept taps, taps
 * meant for a neighbour and refusals; HandleClick checks a play and sends it over the network or
 * makes it locally. PlayFromHand has the rules take the move before anything is shown, then the
 * card flies to the pile, where Land applies its effect. A card of another seat is first swapped
 * for a face card by FlipToFace. These routines last many steps, and the table or a card may go
 * meanwhile, so they fetch and test them again after waiting.
 */
#include "cards/Card.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "cards/GameplayManager.h"
#include "cards/HandTapAim.h"
#include "cards/SortListAnimation.h"
#include "cards/TableNetwork.h"
#include "rules/TableRules.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/Quaternion.h"
#include "platform/Tween.h"

namespace vex {

namespace {

// Compares the objects, not the faces, so two cards with the same face are told apart; -1 when the
// card is not in the list.
int IndexOf(const std::vector<Ref<Card>>& list, const Card* c) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == c) return static_cast<int>(i);
    return -1;
}

// An object whose destruction was requested can still be among the children; counting it would
// make the pile look fuller than it is.
int LiveChildCount(const GameObject* g) {
    int n = 0;
    for (GameObject* ch : g->children())
        if (!ch->destroyRequested()) ++n;
    return n;
}

}  // namespace

void Card::Awake() {
    rect = &transform();
    sign = gameObject()->FindChild("Sign");
    button = GetComponent<Button>();
}

void Card::AttachTo(GameplayManager& t) { table_ = &t; }

GameplayManager* Card::table() const { return table_.get(); }

void Card::Start() {
    if (button) button->onClick.AddListener([this] { Tap(); });
}

std::string Card::IdText() const { return GameplayManager::MakeCardId(id1, id2); }

// Raises isCanPlay but does not lower it; HandleClick clears the flags once a play is made. The
// rise is shown for the local seat's cards alone, and only when asked for.
void Card::CheckCardIsCanPlay(bool isShowCanPlay) {
    GameplayManager* gm = table();
    if (!gm) return;
    handle = gm->curCard.get();
    if (TableRules::CanPlay({id1, id2}, gm->TopFace(), gm->idColorChoose)) isCanPlay = true;
    if (isShowCanPlay && idPlayer == gm->idMainPlayer && isCanPlay) c1 = StartRoutine(HandleAnimationShowCanPlay());
}

// onceTimeClick is shut here and opened again by HandleClick when the tap is turned down or the
// play is done, so quick taps do not start a second play.
void Card::Click() {
    if (!onceTimeClick || !isCanPlay) return;
    StopRoutine(&cClick);
    onceTimeClick = false;
    cClick = StartRoutine(HandleClick());
}

void Card::Tap() {
    GameplayManager* gm = table();
    if (!gm || isUsed || idPlayer != gm->idMainPlayer) {
        Click();
        return;
    }
    // Already on its way to the pile: the tap has been answered.
    if (cClick || cMoveToTable || cPlayACard) return;
    const bool localTurn = gm->SeatToPlay() == gm->idMainPlayer && !gm->isEndGameFullPlayer;
    if (localTurn && isCanPlay) {
        if (gm->isReadyClickCard)
            Click();
        else
            gm->keptTap = this;  // raised before the hand takes taps: played the moment it does
        return;
    }
    // A strip of a long hand beside a playable card's, within a finger's width: meant for it.
    if (localTurn) {
        const Vector2 at = engine().releasePoint();
        // A neighbour is looked for only when the release point lies on this card; otherwise the
        // tap is simply refused.
        if (HandTapAim::Covers(engine(), this, at)) {
            std::vector<Card*> hand;
            for (auto& c : gm->CardListOf(gm->idMainPlayer)) hand.push_back(c.get());
            // The reach is set in CSS pixels and scaled to the device's: a ratio of 2 doubles it.
            const float reach = HandTapAim::kFingerCssPixels * engine().devicePixelRatio();
            // Without the test against this card, an aim that names this card would call Tap
            // without end.
            if (Card* aim = HandTapAim::Aim(engine(), hand, this, at, reach); aim && aim != this) {
                aim->Tap();
                return;
            }
        }
    }
    Refuse();
}

void Card::Refuse() {
    Shake();
    if (SoundManager::Instance) SoundManager::Instance->PlayClickWrong();
}

// Only the clock is reset while a wobble runs. The running routine reads it at its next step, so
// there are never two routines moving the card sideways.
void Card::Shake() {
    shakeElapsed_ = 0;  // a second refusal starts the wobble afresh from where it stands
    if (!cShake) cShake = StartRoutine(HandleShake());
}

Routine Card::HandleShake() {
    // Only the sideways offset is this routine's: a row re-lay or a rise that places the card
    // meanwhile wins, and the wobble goes on around the new place.
    const float kPi = 3.14159265f;
    float base = transform().anchoredPosition().x;
    // The x this routine set last. Finding another x on the card means that something else placed
    // it, and that x becomes the new centre of the wobble.
    float written = base;
    while (shakeElapsed_ < kShakeSeconds) {
        if (cMoveToTable) co_return;  // the flight owns the card now
        Vector2 pos = transform().anchoredPosition();
        if (pos.x != written) base = pos.x;
        const float t = shakeElapsed_ / kShakeSeconds;
        // The swing narrows evenly with time: at t = 0.5 it reaches at most half of kShakeWidth.
        written = base + kShakeWidth * (1 - t) * std::sin(2 * kPi * static_cast<float>(kShakeSwings) * t);
        transform().SetAnchoredPosition({written, pos.y});
        shakeElapsed_ += engine().clock().fixedDeltaTime();
        co_await NextFixedStep();
    }
    if (cMoveToTable) co_return;
    // The last step written can still be a little off centre, so the card is put back on its base,
    // or left where it was placed since.
    Vector2 pos = transform().anchoredPosition();
    if (pos.x != written) base = pos.x;
    transform().SetAnchoredPosition({base, pos.y});
}

// Makes the play for the local seat, or offline for another seat. The checks of Click are repeated
// because the hand may have been shut since.
Routine Card::HandleClick() {
    GameplayManager* gm = table();
    if (!isCanPlay || !gm) {
        onceTimeClick = true;
        co_return;
    }
    gm->CollectCards(cards, false);
    if (idPlayer == gm->idMainPlayer) {
        if (!gm->isReadyClickCard) {
            onceTimeClick = true;
            co_return;
        }
        // The rules have the last word: after a draw only the drawn card is the seat's to play, even
        // when a tap raced the draw.
        if (std::string why = gm->RulesRefuse(rules::PlayMove{idPlayer, IndexOf(gm->CardListOf(idPlayer), this)});
            !why.empty()) {
            Log("Card: the tap is refused: " + why);
            onceTimeClick = true;
            Refuse();
            co_return;
        }
        // Shut before the online wait below; a tap during that wait would otherwise pass as a new
        // play.
        gm->isReadyClickCard = false;
        // The play is the move of this turn: the draw pile and the keep-or-play offer stay shut
        // while the card flies, or a second move would pass the turn a second time.
        gm->onceTimeDrawCard = false;
        gm->onceTimeButtonKeepOrPlay = false;
        isCanPlay = false;
        for (Card* other : cards) {
            cardHandle1 = other;
            if (other != this && other->isCanPlay) other->AnimationReturnStartPos();
        }
        AnimationReturnStartPos();
        gm->ShowKeepOrPlay(0);
        gm->HighlightDrawCard(0);
        if (gm->IsOnline()) {
            co_await WaitSeconds(kOnlinePlayDelay);
            gm = table();
            if (!gm) co_return;
            // Looked up after the wait, since the hand may have changed. A card that has left it
            // gives -1, and nothing is sent.
            int index = IndexOf(gm->CardListOf(idPlayer), this);
            if (gm->network && index >= 0) gm->network->PlayACard_RPC(idPlayer, index);
            // The scene may have changed during the wait: take the cards afresh.
            gm->CollectCards(cards, false);
        } else {
            PlayACard();
        }
    } else if (!gm->IsOnline() && isCanPlay) {
        PlayACard();
    }
    // The turn's choice is made, so the remaining cards lose their playable mark until they are
    // checked again.
    for (Card* c : cards) {
        cardHandle2 = c;
        c->isCanPlay = false;
    }
    cardHandle1 = cardHandle2 = nullptr;
    onceTimeClick = true;
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

// Common end of offline and online plays. The caller has to check s and i, which are used here as
// indexes without a test.
void Card::PlayFromHand(GameplayManager& gm, int s, int i) {
    // Copied before Take, which may change the list that i points into.
    std::string id = gm.IdListOf(s)[i];
    // A play the rules refuse is not made: the card stays in the hand (the refusal is logged).
    if (!gm.Take(rules::PlayMove{s, i})) return;
    // The local seat's card already shows its face and flies at once; another seat's has to be
    // turned over first.
    if (s == gm.idMainPlayer)
        MoveToTable();
    else
        FlipCardAndPlayCard(id, s, i);
}

void Card::PlayACard() {
    StopRoutine(&cPlayACard);
    cPlayACard = StartRoutine(HandlePlayACardOffline());
}

Routine Card::HandlePlayACardOffline() {
    GameplayManager* gm = table();
    if (!gm || idPlayer < 0 || idPlayer > 3) co_return;
    int s = idPlayer;
    int i = IndexOf(gm->CardListOf(s), this);
    auto& ids = gm->IdListOf(s);
    // The index comes from the list of card objects but is used on the list of ids, so it is
    // checked against that second list too.
    if (i < 0 || i >= static_cast<int>(ids.size())) {
        LogError("Card: a played card is not in the hand of seat " + std::to_string(s) + "; the play is dropped");
        co_return;
    }
    PlayFromHand(*gm, s, i);
    co_await NextFrame();
}

void Card::PlayACardOnline(int idIndex) {
    StopRoutine(&cPlayACard);
    cPlayACard = StartRoutine(HandlePlayACardOnline(idIndex));
}

// The index comes with the remote play and is not looked up. It selects the id and the move, while
// the object that flies or flips is this one, so this has to be started on the card at that index.
Routine Card::HandlePlayACardOnline(int idIndex) {
    GameplayManager* gm = table();
    if (!gm || idPlayer < 0 || idPlayer > 3) co_return;
    int s = idPlayer;
    auto& ids = gm->IdListOf(s);
    if (idIndex < 0 || idIndex >= static_cast<int>(ids.size())) {
        LogWarning("Card: a remote play names hand index " + std::to_string(idIndex) + " of seat " + std::to_string(s) +
                   ", which holds " + std::to_string(ids.size()) + " cards; ignored");
        co_return;
    }
    PlayFromHand(*gm, s, idIndex);
    co_await NextFrame();
}

// A long hand's area is scaled down to fit the stage: the rise is kept at least kMinRiseOnStage
// stage units, so that a raised card of 22 stands out as far as one of 7.
float Card::RiseHeight() const {
    const GameObject* parent = gameObject()->parent();
    const float scale = parent ? std::abs(parent->transform().lossyScale().y) : 1;
    // The rise is set in the parent's units: at a scale of 0.5 it takes twice kMinRiseOnStage to
    // look as high on the stage. A scale of 0 keeps kRiseHeight and avoids the division.
    return scale > 0 ? std::max(kRiseHeight, kMinRiseOnStage / scale) : kRiseHeight;
}

Routine Card::HandleAnimationShowCanPlay() {
    rect = &transform();
    // Measured from where the card stands now, so starting the rise on a raised card lifts it
    // further.
    target = rect->anchoredPosition() + Vector2{0, RiseHeight()};
    sign = gameObject()->FindChild("Sign");
    Ref<GameObject> marker = sign;
    if (marker) {
        marker->SetActive(true);
        marker->transform().localScale = Vector3{0.01f, -0.01f, 0.01f};
    }
    targetScale = Vector3{1, -1, 1};
    float elapsed = 0;
    while (elapsed <= kRiseSeconds) {
        // Close enough counts as done: pushing elapsed past the end makes f 1, so this pass lands
        // exactly on the target and is the last.
        if (marker && Vector3::Distance(marker->transform().localScale, targetScale) <= 0.01f)
            elapsed = kRiseSeconds + 1;
        float f = Mathf::Clamp01(elapsed / kRiseSeconds);
        Vector2 pos = rect->anchoredPosition();
        // f is applied to the distance still left, not to the whole way: with 10 units to go, f =
        // 0.5 leaves 5, and f = 0.6 at the next step leaves 2.
        rect->SetAnchoredPosition(pos + (target - pos) * f);
        if (marker) {
            Vector3 sc = marker->transform().localScale;
            marker->transform().localScale = sc + (targetScale - sc) * f;
        }
        elapsed += engine().clock().fixedDeltaTime();
        co_await NextFixedStep();
    }
}

void Card::AnimationReturnStartPos() {
    // The rise has to stop first, or both routines would write the sign's scale.
    StopRoutine(&c1);
    StopRoutine(&c2);
    c2 = StartRoutine(HandleAnimationReturnStartPos());
}

// Shrinks and hides the sign only; the card's own position is not changed here.
Routine Card::HandleAnimationReturnStartPos() {
    sign = gameObject()->FindChild("Sign");
    targetScale = Vector3{0.01f, -0.01f, 0.01f};
    if (!sign) co_return;
    Ref<GameObject> marker = sign;
    co_await Tween::LocalScale(marker, targetScale, kReturnSeconds, 0.01f);
    if (marker) marker->SetActive(false);
}

void Card::FlipCard(std::string idCard, int idPlayerArg, bool isBlock) {
    // A flip under way turns this card over already. Starting again would put a second face card
    // beside the first, or (the first stopped half-way) leave one face out of the hand's lists.
    if (cFlipCard || cFlipCardAndPlayCard) return;
    StopRoutine(&cFlipCard);
    cFlipCard = StartRoutine(HandleFlipCard(std::move(idCard), idPlayerArg, isBlock));
    if (SoundManager::Instance) SoundManager::Instance->PlaySoundFlipCard();
}

// Shared by both flips. It makes the face card, turns this one edge-on, swaps them and turns the
// face to the screen. The result is left in the member card, which the caller tests; this object
// is still there afterwards and the caller destroys it. The id is passed by value because the
// routine outlives the call that started it.
Routine Card::FlipToFace(std::string idCard, int idPlayerArg) {
    GameplayManager* gm = table();
    if (!gm || idPlayerArg < 0 || idPlayerArg > 3) co_return;
    GameObject* face = gm->ReturnCard(idCard, idPlayerArg);
    card = face;
    if (!face) co_return;
    face->SetActive(false);
    idPosCardPlayer = gm->PosOf(idPlayerArg);
    posCardPlayerHandle = gm->HandAreaOf(idPlayerArg);
    GameObject* area = posCardPlayerHandle.get();

    // First half: turn edge-on.
    Transform& tr = transform();
    float elapsed = 0;
    const Vector3 edgeOn{0, 90, 0};
    while (elapsed <= kFlipHalfSeconds) {
        Vector3 e = tr.localEulerAngles();
        // Within 2 degrees of edge-on the turn is finished in this pass: at 88.5 degrees the last
        // 1.5 are skipped over.
        if (90.0f - e.y <= 2.0f) elapsed = kFlipHalfSeconds + 1;
        float f = Mathf::Clamp01(elapsed / kFlipHalfSeconds);
        tr.SetLocalEulerAngles(e + (edgeOn - e) * f);
        elapsed += engine().clock().fixedDeltaTime();
        co_await NextFixedStep();
    }

    // The face card takes this card's place in the row.
    gm = table();
    face = card.get();
    if (!gm || !face) co_return;
    // This card's place in the row, taken now: the row may have changed during the first half.
    int p = (area && gameObject()->parent() == area) ? gameObject()->GetSiblingIndex() : -1;
    // Going last closes the gap, and the face inserted at p opens it again. With p = 2 in a row of
    // 7, the cards from 3 to 6 slip to 2 to 5 and then return to their places.
    gameObject()->SetAsLastSibling();
    face->SetActive(true);
    if (area && p >= 0) {
        face->SetParent(area, false);
        face->SetSiblingIndex(p);
        face->transform().localPosition = tr.localPosition;
    } else {
        if (area) face->SetParent(area, false);
        face->transform().SetPosition(tr.position());
    }
    // Edge-on from the other side, so the swap does not show and the turn goes on to 0.
    face->transform().SetLocalEulerAngles(Vector3{0, -90, 0});

    // Second half: turn the face to the screen.
    Ref<GameObject> faceRef = face;
    elapsed = 0;
    while (elapsed <= kFlipHalfSeconds && faceRef) {
        Transform& ft = faceRef->transform();
        ft.localRotation =
            Quaternion::Lerp(ft.localRotation, Quaternion::identity(), Mathf::Min(elapsed / kFlipHalfSeconds, 1.0f));
        elapsed += engine().clock().fixedDeltaTime();
        co_await NextFixedStep();
    }
    gm = table();
    if (!gm || !faceRef) co_return;

    Card* faceCard = faceRef->GetComponent<Card>();
    auto& list = gm->CardListOf(idPlayerArg);
    int i = IndexOf(list, this);
    // The hand names this card until the turn is complete; the face then takes the same slot, so
    // indexes into the hand stay valid.
    if (i >= 0) list[i] = faceCard;
    if (area) {
        // The row keeps a list of its own for laying out the cards, and it has to name the face
        // too before this object is destroyed.
        if (auto* row = area->GetComponent<SortListAnimation>())
            for (auto& entry : row->list)
                if (entry.get() == gameObject()) entry = faceRef;
    }
}

Routine Card::HandleFlipCard(std::string idCard, int idPlayerArg, bool isBlock) {
    co_await FlipToFace(idCard, idPlayerArg);
    GameplayManager* gm = table();
    if (gm && card) {
        if (!isBlock)
            if (Card* faceCard = card->GetComponent<Card>())
                faceCard->CheckCardIsCanPlay(idPlayerArg == gm->idMainPlayer);
    }
    // Last, because this routine runs on the object being destroyed. It is also reached when no
    // face card was made.
    Destroy(gameObject());
}

void Card::FlipCardAndPlayCard(std::string idCard, int idPlayerArg, int idInListPlayer) {
    if (cFlipCardAndPlayCard) return;  // already on its way, see FlipCard
    StopRoutine(&cFlipCardAndPlayCard);
    cFlipCardAndPlayCard = StartRoutine(HandleFlipCardAndPlayCard(std::move(idCard), idPlayerArg));
}

Routine Card::HandleFlipCardAndPlayCard(std::string idCard, int idPlayerArg) {
    co_await FlipToFace(idCard, idPlayerArg);
    // FlipToFace has put the face card in the hand's list by now, which is where HandleMoveToTable
    // looks for it to take it out.
    if (card)
        if (Card* faceCard = card->GetComponent<Card>()) faceCard->MoveToTable();
    Destroy(gameObject());
}

void Card::MoveToTable() {
    StopRoutine(&cMoveToTable);
    cMoveToTable = StartRoutine(HandleMoveToTable());
}

// Takes the card out of the hand, flies it to the used cards, trims the pile and lands it. The
// rules have taken the move before this starts; what changes here is the table as shown.
Routine Card::HandleMoveToTable() {
    co_await WaitSeconds(kFlightDelay);
    GameplayManager* gm = table();
    if (!gm) co_return;
    int s = idPlayer;
    int i = -1;
    if (s >= 0 && s <= 3) {
        auto& list = gm->CardListOf(s);
        // This index is kept after the erase: the table is told which slot was emptied, and the
        // row's list below is cut at the same place, so both lists have to be in the same order.
        i = IndexOf(list, this);
        if (i >= 0) {
            list.erase(list.begin() + i);
            gm->ShowCardLeftHand(s, i);
        }
    }

    float elapsed = 0;
    gameObject()->SetParent(gm->canvas.get(), true);
    // Without a valid place to aim at, the flight loop is skipped and the card goes straight to
    // the pile.
    GameObject* aim = (gm->idPosUsedCard >= 0 && gm->idPosUsedCard < static_cast<int>(gm->listPosUsedCard.size()))
                          ? gm->listPosUsedCard[gm->idPosUsedCard].get()
                          : nullptr;
    Ref<GameObject> aimRef = aim;
    if (s >= 0 && s <= 3) {
        idPosCardPlayer = gm->PosOf(s);
        posCardPlayerHandle = gm->HandAreaOf(s);
        if (posCardPlayerHandle)
            if (auto* row = posCardPlayerHandle->GetComponent<SortListAnimation>())
                if (row->list.size() > 1) {
                    if (i >= 0 && i < static_cast<int>(row->list.size())) row->list.erase(row->list.begin() + i);
                    row->Execute();
                }
    }

    Transform& tr = transform();
    while (elapsed <= kFlightSeconds && aimRef) {
        // Read again at each step, so that the card still arrives when the layout moves the target
        // during the flight.
        Vector3 to = aimRef->transform().position();
        Quaternion toRot = aimRef->transform().rotation();
        Vector3 pos = tr.position();
        if (Vector3::Distance(pos, to) <= 0.1f) elapsed = kFlightSeconds + 1;
        float f = Mathf::Clamp01(elapsed / kFlightSeconds);
        tr.SetPosition(pos + (to - pos) * f);
        tr.SetRotation(Quaternion::Lerp(tr.rotation(), toRot, f));
        elapsed += engine().clock().fixedDeltaTime();
        co_await NextFixedStep();
    }

    gm = table();
    if (!gm) co_return;
    if (!gm->listPosUsedCard.empty() && gm->listPosUsedCard[0]) {
        GameObject* pile = gm->listPosUsedCard[0].get();
        gameObject()->SetParent(pile, true);
        // One card comes in and at most one goes out, the first child not yet being destroyed,
        // which holds the pile at kPileKeeps.
        if (LiveChildCount(pile) > kPileKeeps) {
            for (GameObject* oldest : pile->children())
                if (!oldest->destroyRequested()) {
                    Destroy(oldest);
                    break;
                }
        }
    }
    Land();
    // Online, Land leaves passing the turn to this place, after a delay; offline it has done so
    // itself. The two conditions have to stay opposite, or the turn would pass twice or not at
    // all.
    if (TableRules::LandingOf(id1) == TableRules::Landing::PassTurn && gm->IsOnline()) {
        co_await WaitSeconds(kOnlineLandingDelay);
        if (GameplayManager* t = table()) t->NextTurn(1);
    }
}

void Card::Land() {
    GameplayManager* gm = table();
    if (!gm) return;
    // Set before any effect runs, so that the effect and the next check of playable cards see this
    // card on top.
    gm->curCard = this;
    // The card belongs to no seat now. With isUsed set, a tap on it goes to Click and not through
    // the hand's rules.
    idPlayer = -1;
    isUsed = true;
    const TableRules::Landing effect = TableRules::LandingOf(id1);
    if (effect == TableRules::Landing::PassTurn) {
        if (!gm->IsOnline()) gm->NextTurn(1);
        return;
    }
    // A plain card has returned above, so its case here only completes the switch. The sound after
    // it is for effect cards alone.
    switch (effect) {
        case TableRules::Landing::Block: gm->ExecuteBlockCard(); break;
        case TableRules::Landing::Swap: gm->ExecuteSwapCard(id2); break;
        case TableRules::Landing::Plus2: gm->ExecutePlus2Card(); break;
        case TableRules::Landing::FourColor: gm->ExecuteColorCard(); break;
        case TableRules::Landing::Plus4: gm->ExecutePlus4Card(); break;
        case TableRules::Landing::PassTurn: break;
    }
    if (SoundManager::Instance) SoundManager::Instance->PlaySoundEffectCard();
}

}  // namespace vex
