/*
 * Writes a table as one text of labelled fields, so two tables compare as plain strings. Observe
 * keeps one such text for each change of the turn counter it sees, and polling it again within a
 * turn adds nothing.
 */
#include "hosts/headless/TableHistory.h"

#include "cards/GameplayManager.h"
#include "cards/TableDigest.h"

namespace vex {

std::string TableHistory::StateOf(const GameplayManager& t) {
    std::string out;
    TableDigest::AppendIds(out, "pile", t.listIdWattingCard);
    TableDigest::AppendIds(out, "h0", t.listIdCardPlayer1);
    TableDigest::AppendIds(out, "h1", t.listIdCardPlayer2);
    TableDigest::AppendIds(out, "h2", t.listIdCardPlayer3);
    TableDigest::AppendIds(out, "h3", t.listIdCardPlayer4);
    TableDigest::AppendIds(out, "used", t.listIdUsedCard);
    out += "turn=" + std::to_string(t.idTurnPlayer) + "|dir=" + std::to_string(t.directionTurn) +
           "|color=" + std::to_string(t.idColorChoose);
    return out;
}

bool TableHistory::Observe(const GameplayManager& table) {
    // Without started_, a first turn counter of 0 would match lastCounter_'s initial value and be
    // skipped.
    if (started_ && table.idTurnPlayer == lastCounter_) return false;
    started_ = true;
    lastCounter_ = table.idTurnPlayer;
    states_.push_back(StateOf(table));
    return true;
}

}  // namespace vex
