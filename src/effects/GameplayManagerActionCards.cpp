// The action cards of the table controller: Block, Swap, Plus2 and Plus4.
#include "cards/GameplayManager.h"
#include "effects/EffectTweens.h"
#include "effects/RotateObject.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Mathf.h"

namespace vex {

namespace {

// Serves both as the near-zero scale that symbols and marks grow from and shrink to, and as the
// distance at which a tween counts as arrived.
constexpr float kSmall = 0.01f;

}  // namespace

// Reads the current turn, so it has to be asked before NextTurn. The routines below keep the seat
// in a local for that reason.
int GameplayManager::TargetSeat() const { return TableRules::NextSeat(idTurnPlayer, directionTurn, 1, maxPlayer); }

// Leaves one child active and starts the panel tiny; the caller's scale tween makes it visible. An
// index with no child hides every symbol.
void GameplayManager::ShowEffectSymbol(int index) {
    if (!effectCardUI) return;
    for (int i = 0; i < effectCardUI->childCount(); ++i)
        if (GameObject* ch = effectCardUI->GetChild(i)) ch->SetActive(i == index);
    effectCardUI->SetActive(true);
    effectCardUI->transform().localScale = Vector3::one() * kSmall;
}

// Returns null when the group or its child p is missing. Callers pass that on, since the tweens
// skip a missing object and the effect still reaches its turn change.
GameObject* GameplayManager::ShowMarkAlone(GameObject* group, int p) {
    if (!group) return nullptr;
    GameObject* mark = nullptr;
    for (int i = 0; i < group->childCount(); ++i) {
        GameObject* ch = group->GetChild(i);
        if (!ch) continue;
        ch->SetActive(i == p);
        if (i == p) mark = ch;
    }
    if (mark)
        mark->transform().localScale = Vector3::one() * kSmall;
    else
        LogError("GameplayManager: no mark for screen position " + std::to_string(p));
    return mark;
}

// Hands back the seat and its screen position, so a plus card can later deal to the same seat and
// place its draw mark at the same spot.
GameObject* GameplayManager::ShowBlockOnTarget(int symbol, int& seat, int& pos) {
    ShowEffectSymbol(symbol);
    seat = TargetSeat();
    if (seat == idMainPlayer) isPlayerBeBlocked = true;
    pos = PosOf(seat);
    return ShowMarkAlone(listBlockUI.get(), pos);
}

// ---------------------------------------------------------------- Block

void GameplayManager::ExecuteBlockCard() {
    // Stopping the earlier run first keeps two copies of the effect from each passing the turn.
    StopRoutine(&cExecuteBlockCard);
    cExecuteBlockCard = StartRoutine(HandleAnimationForBlockCard());
}

Routine GameplayManager::HandleAnimationForBlockCard() {
    int t = 0, p = 0;
    Ref<GameObject> mark = ShowBlockOnTarget(0, t, p);
    Ref<GameObject> display = effectCardUI;
    // The negative threshold switches off the early finish, so the growth runs its full second.
    co_await EffectTweens::ScaleTogether(display, mark, Vector3::one(), 1.0f, -1.0f);
    co_await EffectTweens::Scale(display, Vector3::one() * kSmall, 1.0f, kSmall);
    if (display) display->SetActive(false);
    co_await WaitSeconds(0.25f);
    co_await EffectTweens::Scale(mark, Vector3::one() * kSmall, 1.0f, kSmall);
    if (mark) mark->SetActive(false);
    if (IsOnline()) co_await WaitSeconds(kOnlineEffectWait);
    // The blocked seat is one step on, so two steps pass over it.
    NextTurn(2);
    co_await NextFrame();
}

// ---------------------------------------------------------------- Swap

void GameplayManager::ExecuteSwapCard(int idColor) {
    StopRoutine(&cExecuteSwapCard);
    cExecuteSwapCard = StartRoutine(HandleAnimationForSwapCard(idColor));
}

// Turns the direction pieces while the old direction still stands, and only then reverses it and
// passes the turn.
Routine GameplayManager::HandleAnimationForSwapCard(int idColor) {
    ShowEffectSymbol(1);
    if (effectCardUI) {
        GameObject* symbol = effectCardUI->GetChild(1);
        GameObject* tintObj = symbol ? symbol->GetChild(0) : nullptr;
        Image* tint = tintObj ? tintObj->GetComponent<Image>() : nullptr;
        // A colour outside the list leaves the symbol with the tint it had.
        if (tint && idColor >= 0 && idColor < static_cast<int>(listColorEffectCard.size()))
            tint->color = listColorEffectCard[idColor];
    }
    Ref<GameObject> display = effectCardUI;
    co_await EffectTweens::Scale(display, Vector3::one(), 1.0f, kSmall);

    // Direction pieces: children 1 to 4 of the table's parent turn half a turn.
    Ref<GameObject> pieces[4];
    float z[4] = {0, 0, 0, 0};
    GameObject* holder = table ? table->parent() : nullptr;
    for (int k = 0; k < 4; ++k) {
        // A holder with fewer children leaves null pieces, which the loop below skips.
        pieces[k] = holder && k + 1 < holder->childCount() ? holder->GetChild(k + 1) : nullptr;
        if (pieces[k]) z[k] = pieces[k]->transform().localEulerAngles().z;
    }
    if (effectRotate) effectRotate->speed = -effectRotate->speed;
    float elapsed = 0, count = 0, lerp = 0;
    const float d = 1.5f;
    while (elapsed <= d) {
        // Ends the turn on an exact half circle: past 179.9 degrees elapsed becomes 2.5, the
        // clamped share becomes 1, lerp becomes 1 and count 180, and this pass is the last.
        if (count >= 179.9f) elapsed = d + 1;
        lerp = lerp + (1 - lerp) * Mathf::Clamp01(elapsed / d);
        count = 180.0f * Mathf::Clamp01(lerp);
        // Each angle is worked out from the remembered start z, not from the last step, so no
        // error builds up. A start of 90 with direction -1 ends at -90.
        for (int k = 0; k < 4; ++k)
            if (pieces[k])
                pieces[k]->transform().SetLocalEulerAngles(
                    Vector3{0, 0, z[k] + count * static_cast<float>(directionTurn)});
        elapsed += engine().clock().fixedDeltaTime();
        co_await NextFixedStep();
    }

    co_await EffectTweens::Scale(display, Vector3::one() * kSmall, 1.0f, kSmall);
    if (display) display->SetActive(false);
    co_await WaitSeconds(0.25f);
    // Has to follow the loop above, which reads directionTurn on every step, and precede NextTurn,
    // so that the turn passes with the new direction in place.
    Take(rules::ReverseMove{});
    if (IsOnline()) co_await WaitSeconds(kOnlineEffectWait);
    NextTurn(1);
    co_await NextFrame();
}

// ---------------------------------------------------------------- Plus2 and Plus4

Routine GameplayManager::PenaltyDraw(int seat, int n) {
    // The rules draw all the cards in one move, then the objects are dealt with a pause between
    // them. If the move is refused, drawn stays empty and only the flip and the short wait remain.
    std::vector<rules::TableEvent> events;
    std::vector<std::string> drawn;
    if (Take(rules::PenaltyDrawMove{seat, n}, &events)) {
        // Other kinds of event can share the list; just the draws become card objects.
        for (const rules::TableEvent& e : events)
            if (e.kind == rules::TableEvent::Kind::CardDrawn) drawn.push_back(e.card.Text());
        // A short pile is no failure: asked for 4 with 3 available, the seat takes 3 and the
        // effect carries on.
        if (static_cast<int>(drawn.size()) < n)
            Log("GameplayManager: the draw pile ran out; seat " + std::to_string(seat) + " takes " +
                std::to_string(drawn.size()) + " of " + std::to_string(n) + " cards");
    }
    // The ids are in the hand at once; their objects follow one by one.
    for (const std::string& id : drawn) {
        DealCards(backCard, seat, id);
        co_await WaitSeconds(kDealStep);
    }
    FlipCardForMainPlayer(seat, true);
    co_await WaitSeconds(0.15f);
}

void GameplayManager::ExecutePlus2Card() {
    StopRoutine(&cExecutePlus2Card);
    cExecutePlus2Card = StartRoutine(HandleAnimationForPlus2Card());
}

Routine GameplayManager::HandleAnimationForPlus2Card() { return HandleAnimationForPlusCard(2); }

void GameplayManager::ExecutePlus4Card() {
    StopRoutine(&cExecutePlus4Card);
    cExecutePlus4Card = StartRoutine(HandleAnimationForPlus4Card());
}

Routine GameplayManager::HandleAnimationForPlus4Card() { return HandleAnimationForPlusCard(4); }

// Plus2 and Plus4 differ only in the colour choice (and the tint of the played card) of Plus4.
Routine GameplayManager::HandleAnimationForPlusCard(int count) {
    // The count picks the variant as well as the number of cards: 4 uses symbol 4 and asks for a
    // colour, 2 uses symbol 2 and goes straight on.
    const bool chooseColor = count == 4;
    int t = 0, p = 0;
    Ref<GameObject> blockMark = ShowBlockOnTarget(chooseColor ? 4 : 2, t, p);
    Ref<GameObject> display = effectCardUI;
    co_await EffectTweens::ScaleTogether(display, blockMark, Vector3::one(), 0.75f, -1.0f);
    // Holds the effect with the symbol at full size until a colour is named. The tint below
    // depends on this order, because it reads idColorChoose.
    if (chooseColor) co_await ColorChoicePhase();
    co_await EffectTweens::Scale(display, Vector3::one() * kSmall, 1.0f, kSmall);
    if (display) display->SetActive(false);
    if (chooseColor && curCard && idColorChoose >= 0 && idColorChoose < static_cast<int>(listColorEffectCard.size()))
        co_await EffectTweens::TintRed(curCard->GetComponent<Image>(), listColorEffectCard[idColorChoose], 1.0f,
                                       kSmall);
    Ref<GameObject> drawMark = ShowMarkAlone(directionDrawUI.get(), p);
    co_await EffectTweens::Scale(drawMark, Vector3::one(), 1.0f, kSmall);
    co_await WaitSeconds(0.15f);
    // Awaited, so the marks stay up and the turn does not pass until the last penalty card has
    // been dealt.
    co_await PenaltyDraw(t, count);
    co_await EffectTweens::ScaleTogether(drawMark, blockMark, Vector3::one() * kSmall, 1.0f, kSmall);
    if (drawMark) drawMark->SetActive(false);
    if (blockMark) blockMark->SetActive(false);
    if (IsOnline()) co_await WaitSeconds(kOnlineEffectWait);
    // Two steps, so the seat that drew the cards also loses its turn.
    NextTurn(2);
    co_await NextFrame();
}

}  // namespace vex
