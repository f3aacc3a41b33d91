#include "hosts/headless/MatchDriver.h"

#include <cmath>

#include "cards/Card.h"
#include "cards/GameplayManager.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/HitTester.h"

namespace vex {

namespace {

// Fully shown: active and, if it fades, nearly opaque.
bool Shown(const GameObject* g) {
    if (!g || !g->activeInHierarchy()) return false;
    const CanvasGroup* group = g->GetComponent<CanvasGroup>();
    return !group || group->alpha >= 0.9f;
}

bool CanPress(const GameObject* g) {
    const Button* b = g ? g->GetComponent<Button>() : nullptr;
    return b && b->interactable && b->isActiveAndEnabled();
}

// The object that takes a tap on the draw pile: the pile itself or the button inside it.
GameObject* DrawPileButton(GameplayManager& table) {
    GameObject* pile = table.posWithdrawalCard;
    if (!pile || pile->GetComponent<Button>()) return pile;
    Button* inner = pile->GetComponentInChildren<Button>();
    return inner ? inner->gameObject() : nullptr;
}

}  // namespace

MatchDriver::MatchDriver(HeadlessHost& host, uint64_t seed) : host_(host), rng_(seed * 0x9E3779B97F4A7C15ull + 17) {}

std::vector<MatchDriver::Offer> MatchDriver::CurrentOffers() {
    std::vector<Offer> offers;
    CollectOffers(&offers);
    return offers;
}

bool MatchDriver::CollectOffers(std::vector<Offer>* out) {
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return false;
    const int seat = table->idMainPlayer;
    bool any = false;
    // Without a list only whether there is one counts: the first ends the look.
    auto offer = [&](OfferKind kind, GameObject* g) {
        any = true;
        if (out) out->push_back({kind, g});
        return !out;
    };

    // The colour panel, when it is fully shown.
    if (GameObject* panel = table->chooseColorUI; Shown(panel) && panel->childCount() > 1) {
        for (GameObject* b : panel->GetChild(1)->children())
            if (CanPress(b) && offer(OfferKind::Color, b)) return true;
        return any;
    }

    // Raised cards of the local hand: face up with the playable marker grown.
    if (seat >= 0 && seat < 4)
        for (const Ref<Card>& ref : table->CardListOf(seat)) {
            const Card* c = ref.get();
            if (!c || c->typeCard == Card::TypeCard::None) continue;
            const GameObject* sign = c->sign;
            if (!sign || !sign->activeInHierarchy() || sign->transform().localScale.x <= 0.5f) continue;
            if (CanPress(c->gameObject()) && offer(OfferKind::Card, c->gameObject())) return true;
        }

    // The keep and play buttons.
    if (GameObject* panel = table->keepOrPlayUI; Shown(panel))
        for (Button* b : panel->GetComponentsInChildren<Button>())
            if (CanPress(b->gameObject()) && offer(OfferKind::KeepOrPlay, b->gameObject())) return true;

    // The draw pile, while its glow invites a tap.
    if (const Image* glow = table->highlightDrawCard;
        glow && glow->gameObject()->activeInHierarchy() && glow->isActiveAndEnabled() && glow->color.a >= 0.5f) {
        GameObject* pile = DrawPileButton(*table);
        if (pile && CanPress(pile)) offer(OfferKind::DrawPile, pile);
    }
    return any;
}

bool MatchDriver::VisiblePoint(Engine& e, const GameObject* object, Vector2& screen, const HitTester* gathered) {
    const Button* button = object ? object->GetComponent<Button>() : nullptr;
    if (!button) return false;
    HitTester own;
    if (!gathered) {
        own.Gather(e.roots());
        gathered = &own;
    }
    const Matrix4x4 world = object->transform().localToWorldMatrix();
    const Vector2 size = object->transform().sizeDelta;
    // The centre first, then points towards the edges: the left and top strips of a card in a
    // fanned row stay visible when its right neighbour covers the rest.
    static constexpr float kSpots[] = {0.0f, -0.4f, 0.4f, -0.25f, 0.25f, -0.45f, 0.45f};
    for (float v : kSpots)
        for (float u : kSpots) {
            const Vector3 p = world.MultiplyPoint(Vector3{u * size.x, -v * size.y, 0});
            if (gathered->Test({p.x, p.y}).control == button) {
                screen = e.StageToScreen(Engine::WorldToStage(p));
                return true;
            }
        }
    return false;
}

bool MatchDriver::TapVisible(GameObject* object) {
    Vector2 screen;
    if (!VisiblePoint(host_.engine(), object, screen)) return false;
    host_.Tap(screen.x, screen.y);
    return true;
}

void MatchDriver::TapAnywhere(const GameObject* object) {
    std::uniform_real_distribution<float> half(-0.5f, 0.5f);
    const Transform& t = object->transform();
    const float u = half(rng_), v = half(rng_);
    Vector3 world = t.TransformPoint(Vector3{u * t.sizeDelta.x, v * t.sizeDelta.y, 0});
    Vector2 screen = host_.engine().StageToScreen(Engine::WorldToStage(world));
    host_.Tap(screen.x, screen.y);
}

std::vector<MatchDriver::Offer> MatchDriver::ShownTargets() {
    std::vector<Offer> targets;
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return targets;
    auto shownButton = [](const GameObject* g) {
        const Button* b = g ? g->GetComponent<Button>() : nullptr;
        return b && b->isActiveAndEnabled();
    };
    if (GameObject* panel = table->chooseColorUI; panel && panel->activeInHierarchy() && panel->childCount() > 1)
        for (GameObject* b : panel->GetChild(1)->children())
            if (shownButton(b)) targets.push_back({OfferKind::Color, b});
    const int seat = table->idMainPlayer;
    if (seat >= 0 && seat < 4)
        for (const Ref<Card>& ref : table->CardListOf(seat))
            if (ref && shownButton(ref->gameObject())) targets.push_back({OfferKind::Card, ref->gameObject()});
    if (GameObject* panel = table->keepOrPlayUI; panel && panel->activeInHierarchy())
        for (Button* b : panel->GetComponentsInChildren<Button>())
            if (b->isActiveAndEnabled()) targets.push_back({OfferKind::KeepOrPlay, b->gameObject()});
    if (GameObject* pile = DrawPileButton(*table); pile && pile->activeInHierarchy())
        targets.push_back({OfferKind::DrawPile, pile});
    return targets;
}

void MatchDriver::AfterFrameEager() {
    const double now = host_.engine().clock().time();
    const double elapsed = lastFrameAt_ < 0 ? 0 : now - lastFrameAt_;
    lastFrameAt_ = now;
    GameplayManager* table = GameplayManager::Instance;
    if (!table || table->idMainPlayer < 0 || table->idMainPlayer > 3) return;
    // The match is over once the end shows: its panel is not the table.
    if (table->isEndGameFullPlayer || (table->endGameUI && table->endGameUI->activeInHierarchy())) return;
    const size_t hand = table->IdListOf(table->idMainPlayer).size();
    if (hand > handSize_) drewAt_ = now;
    handSize_ = hand;
    const bool afterDraw = now - drewAt_ <= 1.0;

    // Moments of tapping come at random in game time, whatever the length of the frames.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double rate = afterDraw ? eagerRateAfterDraw : eagerRate;
    if (unit(rng_) >= 1.0 - std::exp(-rate * elapsed)) return;
    std::vector<Offer> targets = ShownTargets();
    if (targets.empty()) return;
    const double burst = unit(rng_);
    const int taps = burst < 0.03 ? 4 : burst < 0.08 ? 3 : burst < 0.2 ? 2 : 1;
    for (int i = 0; i < taps; ++i) {
        Offer chosen = targets[std::uniform_int_distribution<size_t>(0, targets.size() - 1)(rng_)];
        // Right after a draw the draw pile is the likeliest thing to be tapped again.
        if (afterDraw && targets.back().kind == OfferKind::DrawPile && unit(rng_) < 0.5) chosen = targets.back();
        // Mostly on a spot where the target shows, now and then anywhere on it, covered or not.
        if (unit(rng_) >= 0.75 || !TapVisible(chosen.object)) TapAnywhere(chosen.object);
        ++presses_;
        ++byKind_[static_cast<int>(chosen.kind)];
    }
}

void MatchDriver::AfterFrame() {
    if (taps == Taps::Eager) {
        AfterFrameEager();
        return;
    }
    // Most frames only ask whether anything is offered; the list is made when a tap is due.
    if (!CollectOffers(nullptr)) {
        pressAt_ = -1;
        return;
    }
    const double now = host_.engine().clock().time();
    if (pressAt_ < 0) {
        std::uniform_real_distribution<double> pause(minPause, maxPause);
        pressAt_ = now + pause(rng_);
        return;
    }
    if (now < pressAt_) return;
    pressAt_ = -1;
    const std::vector<Offer> offers = CurrentOffers();

    // A person mostly plays a card when one is raised, and now and then draws instead.
    std::vector<Offer> pick;
    bool anyDraw = false;
    for (const Offer& o : offers) {
        if (o.kind == OfferKind::DrawPile)
            anyDraw = true;
        else
            pick.push_back(o);
    }
    if (anyDraw) {
        std::bernoulli_distribution draw(pick.empty() ? 1.0 : drawInsteadOfPlay);
        if (draw(rng_)) pick = {Offer{OfferKind::DrawPile, nullptr}};
    }
    std::uniform_int_distribution<size_t> which(0, pick.size() - 1);
    Offer chosen = pick[which(rng_)];
    if (chosen.kind == OfferKind::DrawPile)
        for (const Offer& o : offers)
            if (o.kind == OfferKind::DrawPile) chosen = o;
    if (chosen.object && TapVisible(chosen.object)) {
        ++presses_;
        ++byKind_[static_cast<int>(chosen.kind)];
    }
}

}  // namespace vex
