#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Vector2.h"

namespace vex {

class HeadlessHost;
class Button;
class Engine;
class HitTester;

// Plays the local seat of an offline match the way a person does: it looks at what the scene
// offers (a raised card of its hand, the glowing draw pile, the keep and play buttons, the colour
// buttons), waits a person's pause and taps one of them at a point where it can be seen, chosen
// at random from its seed. It never calls the table controller.
//
// The eager player (Taps::Eager) does not wait to be offered anything: at random moments, now
// and then several times in one frame and most often in the second after its hand grew by a
// draw, it taps whatever of the table the scene shows: any card of its hand, the draw pile
// whether or not it glows, the keep and play buttons and the colour buttons while their panels
// are up, fading or not.
class MatchDriver {
public:
    enum class OfferKind { Card, DrawPile, KeepOrPlay, Color };
    enum class Taps { Person, Eager };
    struct Offer {
        OfferKind kind;
        Ref<GameObject> object;
    };

    MatchDriver(HeadlessHost& host, uint64_t seed);

    // Call after every frame.
    void AfterFrame();

    // What the scene offers now.
    std::vector<Offer> CurrentOffers();
    // Taps the object at a point where its button is on top; false when it is covered everywhere.
    bool TapVisible(GameObject* object);
    // A screen point where a tap reaches the object's button; false when it is covered everywhere.
    // gathered: the scene as a HitTester collected it, to share one walk among many objects.
    static bool VisiblePoint(Engine& engine, const GameObject* object, Vector2& screen,
                             const HitTester* gathered = nullptr);

    int presses() const { return presses_; }
    int pressesOf(OfferKind kind) const { return byKind_[static_cast<int>(kind)]; }

    // Game seconds of a person's pause before a tap.
    float minPause = 0.3f;
    float maxPause = 1.5f;
    // Chance of tapping the draw pile when cards could be played too.
    double drawInsteadOfPlay = 0.1;

    Taps taps = Taps::Person;
    // The eager player's moments of tapping per game second, and in the second after a draw.
    double eagerRate = 3.0;
    double eagerRateAfterDraw = 14.0;

private:
    void AfterFrameEager();
    // Adds what the scene offers now to *out; with out null it stops at the first. True if any.
    bool CollectOffers(std::vector<Offer>* out);
    // What the eager player may tap now: everything of the table the scene shows.
    std::vector<Offer> ShownTargets();
    // Taps a random point of the object, covered or not.
    void TapAnywhere(const GameObject* object);

    HeadlessHost& host_;
    std::mt19937_64 rng_;
    double pressAt_ = -1;
    double lastFrameAt_ = -1;
    double drewAt_ = -1e9;
    size_t handSize_ = 0;
    int presses_ = 0;
    int byKind_[4] = {0, 0, 0, 0};
};

}  // namespace vex
