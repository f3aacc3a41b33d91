#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace vex {

class HeadlessHost;
class Button;

// Plays the local seat of an offline match the way a person does: it looks at what the scene
// offers (a raised card of its hand, the glowing draw pile, the keep and play buttons, the colour
// buttons), waits a person's pause and taps one of them at a point where it can be seen, chosen
// at random from its seed. It never calls the table controller.
class MatchDriver {
public:
    enum class OfferKind { Card, DrawPile, KeepOrPlay, Color };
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

    int presses() const { return presses_; }
    int pressesOf(OfferKind kind) const { return byKind_[static_cast<int>(kind)]; }

    // Game seconds of a person's pause before a tap.
    float minPause = 0.3f;
    float maxPause = 1.5f;
    // Chance of tapping the draw pile when cards could be played too.
    double drawInsteadOfPlay = 0.1;

private:
    HeadlessHost& host_;
    std::mt19937_64 rng_;
    double pressAt_ = -1;
    int presses_ = 0;
    int byKind_[4] = {0, 0, 0, 0};
};

}  // namespace vex
