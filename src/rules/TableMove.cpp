/*
 * Turns a table move into a short English phrase. Describe passes the variant to std::visit, which
 * picks the Describer overload for the move it holds, so a type added to TableMove needs an
 * overload here before the code compiles.
 */
#include "rules/TableMove.h"

namespace vex::rules {

namespace {

struct Describer {
    // Leaves out the cards of the deal and whether it was preset.
    std::string operator()(const DealMove& m) const { return "deal with first counter " + std::to_string(m.counter); }
    std::string operator()(const PlayMove& m) const {
        return "play of seat " + std::to_string(m.seat) + " hand index " + std::to_string(m.index);
    }
    std::string operator()(const DrawMove& m) const { return "chosen draw of seat " + std::to_string(m.seat); }
    std::string operator()(const KeepMove& m) const { return "keep of seat " + std::to_string(m.seat); }
    // Numbers are printed as the move holds them, unchecked: colour 2 from seat 0 reads "colour 2
    // from seat 0".
    std::string operator()(const ChooseColourMove& m) const {
        return "colour " + std::to_string(m.colour) + " from seat " + std::to_string(m.seat);
    }
    std::string operator()(const NextTurnMove& m) const { return "turn change by " + std::to_string(m.steps); }
    std::string operator()(const PassTurnMove& m) const { return "turn passing by " + std::to_string(m.steps); }
    std::string operator()(const ReverseMove&) const { return "reversal"; }
    std::string operator()(const PenaltyDrawMove& m) const {
        return "penalty draw of " + std::to_string(m.count) + " for seat " + std::to_string(m.seat);
    }
    std::string operator()(const ForcedDrawMove& m) const { return "forced draw of seat " + std::to_string(m.seat); }
};

}  // namespace

std::string Describe(const TableMove& move) { return std::visit(Describer{}, move); }

}  // namespace vex::rules
