#pragma once
// The one table of card kinds: what a value is worth, how often the deck holds it, what it does when
// it lands and how it is drawn. The rules, the layout and the web page's sprites read it, so a new
// kind is one row here (and its art).
#include <array>
#include <cstdint>
#include <string_view>

namespace vex::rules {

// What a card does when it comes to rest on the discard pile.
enum class Landing : std::uint8_t { PassTurn, Block, Swap, Plus2, FourColor, Plus4 };

struct CardKind {
    int value;                // the value of the card id, 0..14
    std::string_view type;    // the kind's name as the table's objects know it ("NumberCard", ...)
    bool wild;                // colour index 4, played on anything, names the colour to follow
    int copies;               // copies of each id: per colour 0..3, or of the single wild id
    int points;               // penalty points left in a hand at the end
    Landing landing;          // its effect when it lands
    int penalty;              // cards the next seat takes when it lands
    int turnsPassed;          // seats the turn moves on after its effect (2 skips the next seat)
    bool reverses;            // turns the direction of play
    std::string_view sprite;  // face art: "card-<sprite>" (coloured kinds: "card-<sprite>-<colour>")
    std::string_view symbol;  // the effect display's symbol ("symbol-<symbol>"), empty for numbers
};

class CardKinds {
public:
    static constexpr int kColours = 4;  // colour indices 0..3; 4 is the wild cards' "all colours"
    static constexpr int kWildColour = 4;
    static constexpr int kValues = 15;

    // The row of a value, or null for a value the deck does not have.
    static const CardKind* Of(int value) {
        return value >= 0 && value < kValues ? &kTable[static_cast<std::size_t>(value)] : nullptr;
    }
    static const std::array<CardKind, kValues>& All() { return kTable; }
    // The colour names of the sprites by colour index.
    static std::string_view ColourName(int colour);

private:
    // clang-format off
    static constexpr std::array<CardKind, kValues> kTable{{
        {0,  "NumberCard",    false, 1, 0,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {1,  "NumberCard",    false, 2, 1,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {2,  "NumberCard",    false, 2, 2,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {3,  "NumberCard",    false, 2, 3,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {4,  "NumberCard",    false, 2, 4,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {5,  "NumberCard",    false, 2, 5,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {6,  "NumberCard",    false, 2, 6,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {7,  "NumberCard",    false, 2, 7,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {8,  "NumberCard",    false, 2, 8,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {9,  "NumberCard",    false, 2, 9,  Landing::PassTurn,  0, 1, false, "number",    ""},
        {10, "BlockCard",     false, 2, 10, Landing::Block,     0, 2, false, "block",     "block"},
        {11, "SwapCard",      false, 2, 11, Landing::Swap,      0, 1, true,  "swap",      "swap"},
        {12, "Plus2Card",     false, 2, 12, Landing::Plus2,     2, 2, false, "plus2",     "plus2"},
        {13, "FourColorCard", true,  4, 13, Landing::FourColor, 0, 1, false, "fourcolor", "fourcolor"},
        {14, "Plus4Card",     true,  4, 14, Landing::Plus4,     4, 2, false, "plus4",     "plus4"},
    }};
    // clang-format on
};

}  // namespace vex::rules
