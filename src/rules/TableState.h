#pragma once
// The state of one match's table as plain data: what every client and the referee hold alike.
// Seat-indexed where the table numbers its fields per seat (hands, scores).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vex::rules {

// One card: the two numbers of its id ("7_2": value 7, colour index 2).
struct Card {
    std::uint8_t value = 0;
    std::uint8_t colour = 0;

    friend bool operator==(Card a, Card b) { return a.value == b.value && a.colour == b.colour; }
    // "7_2".
    std::string Text() const;
    // Only the deck's own texts: two decimal integers without leading zeros, of a card the deck holds.
    static bool Parse(std::string_view id, Card& out);
};

// What the table waits for.
enum class Phase : std::uint8_t {
    Dealing,  // no deal yet
    Turn,     // the turn seat plays a card or draws
    Drawn,    // the turn seat drew a card it may play: play that card, keep it, or (after a forced draw) draw
    Colour,   // the wild card on top waits for the turn seat to name a colour
    Kept,     // the turn seat kept its drawn card: the master client's NextTurn passes the turn
    Owed,     // steps that follow by themselves are due (see TableState::owed)
    Ended,    // a turn change found an empty hand
};

// A step that follows from the table by itself (the effect of a card, a turn change, a forced draw).
struct OwedStep {
    enum class Kind : std::uint8_t { PassTurn, Reverse, PenaltyDraw, ForcedDraw };
    Kind kind = Kind::PassTurn;
    std::int8_t seat = 0;    // PenaltyDraw, ForcedDraw
    std::int8_t amount = 1;  // PassTurn: seats; PenaltyDraw: cards
};

struct TableState {
    static constexpr int kMaxSeats = 4;

    int seats = 4;                                   // maxPlayer
    int cardsPerHand = 7;                            // numberOfCardStartGame
    int counter = 0;                                 // idTurnPlayer: the seat to play is |counter rem seats|
    int direction = 1;                               // directionTurn
    int chosenColour = 0;                            // idColorChoose, meaningful while a wild card is on top
    std::vector<Card> pile;                          // listIdWattingCard, top at index 0
    std::vector<Card> used;                          // listIdUsedCard
    std::array<std::vector<Card>, kMaxSeats> hands;  // listIdCardPlayer1..4
    bool hasTop = false;                             // curCard is set
    Card top;                                        // curCard
    std::array<int, kMaxSeats> scores{};             // scorePlayer1..4, filled when the match ends

    Phase phase = Phase::Dealing;
    bool drewByChoice = false;  // the turn seat has used its one chosen draw of this turn
    // Steps due, first at index 0 (at most two follow one another: an effect, then the turn change).
    std::array<OwedStep, 2> owed{};
    int owedCount = 0;

    // Counts the moves taken on this state (any change of it is one): a reader that keeps what it
    // found at a revision need not look again until the number moves. Not part of equality.
    std::uint32_t revision = 0;

    int SeatToPlay() const;
    // The seat an action card acts on: the next one in the current direction.
    int TargetSeat() const;
    // The cards of the deck this state accounts for (hands, pile, discard list, top card aside).
    friend bool operator==(const TableState& a, const TableState& b);
};

}  // namespace vex::rules
