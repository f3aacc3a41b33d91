#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rules/CardKinds.h"

namespace vex {

// The decisions of the card table as plain functions of the table's state: no engine, no clock,
// no host. GameplayManager and Card keep the state in their fields and do the timing and the
// motion; they ask these functions what follows, so a test can ask the same with a few numbers.
struct TableRules {
    // A card as the rules see it: its value 0..14 and its colour index 0..4.
    struct Face {
        int value = 0;
        int colour = 0;
    };

    static constexpr int kMaxSeats = 4;
    static constexpr int kDeckSize = 108;
    // A play that leaves this many ids or fewer on the draw pile takes back the discard list.
    static constexpr int kRefillAt = 10;

    // ---- card ids
    static std::string MakeCardId(int value, int colour);
    // Two decimal integers joined by "_"; false for any other text.
    static bool ParseCardId(std::string_view id, int& value, int& colour);
    // How often the deck holds the card (0 for a value and colour that do not belong together).
    static int CopiesInDeck(int value, int colour);
    // The 108 ids of one deck, in the order the shuffle takes them.
    static std::vector<std::string> Deck();

    // ---- playing
    // A kind played on anything that names the colour to follow.
    static bool IsWild(int value);
    // The matching rule; top is null before the first card lands, chosenColour counts on a wild top.
    static bool CanPlay(Face card, const Face* top, int chosenColour);
    // Indexes of the cards of hand that may be played, in hand order.
    static std::vector<int> PlayableCards(const std::vector<Face>& hand, const Face* top, int chosenColour);
    // What a card does when it lands on the discard pile.
    using Landing = rules::Landing;
    static Landing LandingOf(int value);
    // After a play: the draw pile takes back the discard list.
    static bool RefillsAfterPlay(size_t drawPileSize) { return drawPileSize <= static_cast<size_t>(kRefillAt); }
    // Before a draw: an empty draw pile takes back the discard list, so that a long run of draws
    // without plays does not leave a seat nothing to take while cards lie on the discard pile.
    static bool RefillsBeforeDraw(size_t drawPileSize, size_t discardSize) {
        return drawPileSize == 0 && discardSize > 0;
    }

    // The colours a computer player may name: the colour indices 0..3 of its hand, each once, in
    // the order they first occur (empty for a hand of wild cards only).
    static std::vector<int> ColoursHeld(const std::vector<Face>& hand);

    // ---- turns
    // |counter rem seats|, the remainder keeping the sign of the dividend.
    static int SeatOfCounter(int counter, int seats);
    static int AdvanceCounter(int counter, int direction, int steps) { return counter + direction * steps; }
    // The seat that plays after `steps` seats in the direction (1: the target seat of an action card).
    static int NextSeat(int counter, int direction, int steps, int seats) {
        return SeatOfCounter(AdvanceCounter(counter, direction, steps), seats);
    }
    // The turn counter of a match whose first seat is firstSeat (0 for a seat count not 2 to 4).
    static int FirstCounter(int seats, int firstSeat);
    // The match is over once a playing seat holds no card.
    static bool IsMatchOver(const std::array<size_t, kMaxSeats>& handSizes, int seats);
    // Degrees of one step of the table turn to newSeat.
    static float TableAnglePerStep(int seats, int localSeat, int direction, int newSeat, int steps);
    // The first-player spin: its phase before the first step (three seats), the angle of a step in
    // a phase, and whether the spin ends after `steps` steps.
    static int SpinStartPhase(int seats, int localSeat);
    static float SpinAngle(int seats, int phase);
    static int NextSpinPhase(int seats, int phase) { return seats == 3 ? (phase + 1) % 3 : phase; }
    static bool SpinEnds(int steps, int seats, int firstSeat) { return steps >= 7 && steps % seats == firstSeat; }

    // ---- seats on screen
    // The hand area of each seat with the local seat at the bottom; -1 leaves a seat's area as it is.
    struct SeatLayout {
        std::array<int, kMaxSeats> position{-1, -1, -1, -1};
        float tableZ = 0;
        bool valid = false;
    };
    static SeatLayout LayoutFor(int seats, int localSeat);

    // ---- results
    static int PointsOf(const std::vector<Face>& hand);
    struct Ranked {
        int seat = 0;
        int points = 0;
    };
    // Fewest points first; equal points keep seat order.
    static std::vector<Ranked> Rank(const std::vector<int>& pointsBySeat);
    // 1-based place of seat in a ranking (ranking.size() + 1 if it is not there).
    static int PlaceOf(const std::vector<Ranked>& ranking, int seat);
    static int QualifyingPlace(int round);
    // Whether the local player won the match at `place`: first place, or in a league round
    // (leagueRound 0 to 4; -1 outside the league) its qualifying place or better.
    static bool IsWin(int place, int leagueRound);
    static int EloChange(int place);

    // ---- the deal of an online match, as received
    struct Deal {
        int counter = 0;
        std::vector<std::string> pile;
        std::array<std::vector<std::string>, kMaxSeats> hands;
    };
    // Empty when the deal can be taken over, else what is wrong with it in plain words: every id a
    // card of the deck, cardsPerHand ids in each of the four hands, the rest of the deck on the
    // pile, no card more often than the deck holds it, and a first counter of the seat count.
    static std::string CheckDeal(const Deal& deal, int seats, int cardsPerHand);
};

}  // namespace vex
