#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vex {

class GameplayManager;

// A compact account of what the table has decided: its rules state (each seat's hand, the discard
// list and its top card, the draw pile's count, the turn counter, the direction, the chosen
// colour: the text of rules::Rules::Text) and the keep-or-play offer (panel shown, its opacity to
// the bit, buttons taking a press). Two runs of a match that decide alike give equal texts frame
// by frame, on any build of the game.
struct TableDigest {
    // "h0=7_2,13_4|h1=...|used=...|top=5_1|pile=61|turn=4445|dir=1|color=2|offer=1,3f800000,1|ready=1,0";
    // "none" without a table.
    static std::string Text(const GameplayManager* table);
    // 64-bit FNV-1a of a text, for keeping one short value per frame.
    static uint64_t Hash(std::string_view text);
    // Sixteen lower-case hex digits.
    static std::string Hex(uint64_t value);
    // Appends "name=id,id,...|".
    static void AppendIds(std::string& out, const char* name, const std::vector<std::string>& ids);
};

}  // namespace vex
