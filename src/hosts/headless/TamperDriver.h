#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vex {

class OnlineClient;

// The illegal calls of a tampered client, sent every few game seconds of a match beside the honest
// calls its driver makes: another seat's card through the master, a draw out of turn, an
// unplayable card out of turn, a NextTurn of its own, a colour outside 0-3. They only go out: the
// client's own table never applies them, except as the server relays them back.
class TamperDriver {
public:
    enum Kind { OtherSeatsCard, DrawOutOfTurn, UnplayableOutOfTurn, ForgedNextTurn, ColourOutOfRange, kKinds };
    static constexpr const char* kNames[kKinds] = {"otherSeatsCardThroughMaster", "drawOutOfTurn",
                                                   "unplayableCardOutOfTurn", "forgedNextTurn", "colourOutOfRange"};

    explicit TamperDriver(std::uint64_t seed) : random_(seed) {}
    // After each frame of the client.
    void Frame(OnlineClient& client);
    int sent(Kind kind) const { return sent_[kind]; }
    int total() const;
    // {"drawOutOfTurn": n, ...}
    nlohmann::json Json() const;

private:
    std::mt19937_64 random_;
    double nextAt_ = 3;
    int pendingOutOfTurn_ = -1;          // a call out of turn waiting for this seat's next play
    std::vector<std::string> lastHand_;  // this seat's hand after the last frame
    int sent_[kKinds] = {};
};

}  // namespace vex
