#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vex {

class GameplayManager;
namespace rules {
struct TableState;
}

// Consistency checks of a running table against its rules state, made after every frame by
// vexolune-sim and the soak (the table's own lists are held to the state at every turn change):
//  - no card is held, over the state's draw pile, hands and discard list, more often than the deck
//    holds it (counted again only when the state's revision moves);
//  - each playing seat's card objects match its hand in the state entry by entry; the hand may lead
//    only while the deal or a penalty draw is still bringing that seat's card objects, and a played
//    card's object, gone from the hand at once, counts no more while it flies to the pile (rows that
//    matched are looked at again only after a move, a change of a row, or an object made or destroyed);
//  - the turn counter stays positive and the seat to play is a playing seat;
//  - outside the local player's turn no keep-or-play offer shows: the panel may only fade out;
//  - while the local player's turn is ready (its hand takes a tap), every card of its hand is
//    face up and in its row, but for cards still to be turned over;
//  - while that turn is ready, a card of the hand counted as playable can be tapped: its button
//    takes a press and a point of it is on top.
// A broken check is reported once per match by its name, with the seed and the frame.
class TableChecks {
public:
    explicit TableChecks(uint64_t seed) : seed_(seed) {}

    // Checks the table once; returns the texts of the checks broken for the first time now.
    std::vector<std::string> Check(const GameplayManager& table, uint64_t frame);

    const std::vector<std::string>& broken() const { return broken_; }

private:
    void CheckOffer(const GameplayManager& table, uint64_t frame, std::vector<std::string>& out);
    void CheckReadyHand(GameplayManager& table, uint64_t frame, std::vector<std::string>& out);
    void Fail(const char* name, uint64_t frame, const std::string& detail, std::vector<std::string>& out);

    // The deck over the rules state's hands, draw pile and discard list.
    void CountDeck(const rules::TableState& state, uint64_t frame, std::vector<std::string>& out);
    // Each playing seat's card objects against its hand in the rules state.
    void CheckHands(GameplayManager& table, uint64_t frame, std::vector<std::string>& out);

    uint64_t seed_;
    static constexpr int kSlots = 15 * 5;  // value x colour index
    bool deckKnown_ = false;
    std::array<int, kSlots> deck_{};
    // Rows that matched their hands at the last check, by their state revision, the engine's object
    // count and the bytes of the rows' references (a reference is its target's life cell).
    struct HandsSeen {
        bool valid = false;
        uint32_t revision = 0;
        size_t objects = 0;
        int seats = 0;
        std::array<std::vector<unsigned char>, 4> rows;
    };
    bool HandsAsSeen(GameplayManager& table) const;
    HandsSeen handsSeen_;
    // The state's revision at the last deck count.
    bool counted_ = false;
    uint32_t countedRevision_ = 0;
    // The keep-or-play panel at the last check, and since when it has not faded out.
    float offerAlpha_ = 0;
    double offerSteadySince_ = 0;
    // What the last probe of the ready hand saw (its cards' placement and what may lie over them):
    // while it stays the same, so does the answer, and the scene is not walked again.
    std::vector<float> probedHand_;
    std::vector<float> handNow_;
    std::vector<std::string> broken_;
    std::vector<std::string> brokenNames_;
};

}  // namespace vex
