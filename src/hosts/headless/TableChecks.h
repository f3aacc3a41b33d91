#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vex {

class GameplayManager;

// Consistency checks of a running table, made after every frame by vexolune-sim and the soak:
//  - no card id is held, over the draw pile, the hands and the discard list, more often than the
//    deck holds it;
//  - each playing seat's card objects match its ids entry by entry; the ids may lead only while
//    the deal is still bringing that seat's card objects;
//  - the turn counter stays positive and the seat to play is a playing seat;
//  - outside the local player's turn no keep-or-play offer shows: the panel may only fade out;
//  - while the local player's turn is ready (its hand takes a tap), every card of its hand is
//    face up and in its row, but for cards still to be turned over;
//  - while that turn is ready, a card of the hand counted as playable can be tapped: its button
//    takes a press and a point of it is on top.
// A played card counts where its id went (the discard list) during the 0.05 s it still sits in
// its hand lists. A broken check is reported once per match by its name, with the seed and the frame.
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

    // What one id list held at the last check: its bytes (card ids are short texts kept inside
    // the string objects, so equal bytes mean equal ids), the slot of each id and their counts.
    struct ListCache {
        std::vector<unsigned char> bytes;
        std::vector<int> slots;
        int malformed = -1;  // index of the first text that is no card id
        bool valid = false;
    };
    // Brings the cache up to the list, keeping held_ (the counts over all lists) up to date.
    const ListCache& Refresh(ListCache& cache, const std::vector<std::string>& ids);

    uint64_t seed_;
    static constexpr int kSlots = 15 * 5;  // value x colour index
    bool deckKnown_ = false;
    std::array<int, kSlots> deck_{};
    std::array<int, kSlots> held_{};  // ids held over all lists, kept by Refresh
    int overSlots_ = 0;               // slots held more often than the deck holds them, kept by Refresh
    ListCache pile_, used_, hands_[4];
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
