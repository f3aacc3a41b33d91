#pragma once

#include <vector>

#include "platform/Vector2.h"

namespace vex {

class Card;
class Engine;

// A long hand lays its cards as strips a finger is wider than: a tap that lands on the strip of
// a card that cannot be played, next to one that can, was meant for that one. The aim is the
// playable card whose visible part (its strip, the whole card at the row's end, and what it shows
// above the row when raised) lies nearest to the tap, within a finger's width; never a card that
// cannot be played. A tap on a strip a finger covers well is the card's own.
class HandTapAim {
public:
    // A fingertip's width on a phone, about 9 mm, in CSS pixels.
    static constexpr float kFingerCssPixels = 34;

    // The card a tap at the screen point (device pixels) on `tapped`, a card of `hand` (the
    // local seat's cards, in any order) that cannot be played, was meant for: the playable card
    // nearest the point within `reach` device pixels, when the strip that shows of `tapped` is
    // narrower than `reach` (a wider one is plainly tapped for itself); else null.
    static Card* Aim(Engine& engine, const std::vector<Card*>& hand, Card* tapped, Vector2 point, float reach);
    // Whether the point (device pixels) lies on the card's box on the screen.
    static bool Covers(Engine& engine, Card* card, Vector2 point);
};

}  // namespace vex
