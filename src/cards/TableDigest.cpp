#include "cards/TableDigest.h"

#include <cstring>

#include "cards/GameplayManager.h"
#include "platform/CanvasGroup.h"
#include "rules/Rules.h"

namespace vex {

// An empty list still gives its field, as "h0=|", so a hand that has run out stays visible in the
// text.
void TableDigest::AppendIds(std::string& out, const char* name, const std::vector<std::string>& ids) {
    out += name;
    out += '=';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += ids[i];
    }
    out += '|';
}

std::string TableDigest::Text(const GameplayManager* table) {
    if (!table) return "none";
    const GameplayManager& t = *table;
    // What the rules hold (the same text a referee's state gives), then what the table shows of the
    // offer and the ready hand.
    std::string out = rules::Rules::Text(t.rulesState);
    // The opacity by its bits: a fade that runs differently shows at once.
    const GameObject* panel = t.keepOrPlayUI;
    const bool shown = panel && panel->activeInHierarchy();
    const CanvasGroup* group = panel ? panel->GetComponent<CanvasGroup>() : nullptr;
    const float alpha = group ? group->alpha : 1.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &alpha, sizeof bits);
    out += "offer=";
    out += shown ? '1' : '0';
    out += ',';
    out += Hex(bits).substr(8);
    out += ',';
    out += t.onceTimeButtonKeepOrPlay ? '1' : '0';
    out += "|ready=";
    out += t.isReadyClickCard ? '1' : '0';
    out += ',';
    out += t.onceTimeDrawCard ? '1' : '0';
    return out;
}

uint64_t TableDigest::Hash(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ull;
    // The unsigned type keeps bytes above 127 from being sign-extended into the upper bits of h.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string TableDigest::Hex(uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) out[i] = kDigits[value & 15];
    return out;
}

}  // namespace vex
