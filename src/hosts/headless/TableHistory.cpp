#include "hosts/headless/TableHistory.h"

#include "cards/GameplayManager.h"

namespace vex {

namespace {

void Append(std::string& out, const char* name, const std::vector<std::string>& ids) {
    out += name;
    out += '=';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += ids[i];
    }
    out += '|';
}

}  // namespace

std::string TableHistory::StateOf(const GameplayManager& t) {
    std::string out;
    Append(out, "pile", t.listIdWattingCard);
    Append(out, "h0", t.listIdCardPlayer1);
    Append(out, "h1", t.listIdCardPlayer2);
    Append(out, "h2", t.listIdCardPlayer3);
    Append(out, "h3", t.listIdCardPlayer4);
    Append(out, "used", t.listIdUsedCard);
    out += "turn=" + std::to_string(t.idTurnPlayer) + "|dir=" + std::to_string(t.directionTurn) +
           "|color=" + std::to_string(t.idColorChoose);
    return out;
}

bool TableHistory::Observe(const GameplayManager& table) {
    if (started_ && table.idTurnPlayer == lastCounter_) return false;
    started_ = true;
    lastCounter_ = table.idTurnPlayer;
    states_.push_back(StateOf(table));
    return true;
}

}  // namespace vex
