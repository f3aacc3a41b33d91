#pragma once
#include <string>
#include <vector>

namespace vex {

class GameplayManager;

// The states an online table passes through, one per turn: every client of a match must take the
// same steps in the same order, so the k-th state of every client must be the same. A state is
// taken in the frame in which the turn counter takes a new value, when what the last turn did is
// settled and nothing of the new one has happened yet: the draw pile, the four hands, the discard
// list, the turn counter, the direction and the chosen colour.
class TableHistory {
public:
    static std::string StateOf(const GameplayManager& table);
    // Takes the state when the turn counter moved; true when it did.
    bool Observe(const GameplayManager& table);
    const std::vector<std::string>& states() const { return states_; }

private:
    std::vector<std::string> states_;
    int lastCounter_ = 0;
    bool started_ = false;
};

}  // namespace vex
