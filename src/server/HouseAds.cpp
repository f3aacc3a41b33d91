/*
 * Answers requests for advertisements with JSON, taking them in turn from a fixed list held in
 * memory. Handle checks the path, the method, the query and the unit in that order, and asks only
 * then whether advertising is on, so a bad request gets the same refusal either way. Refusals and
 * answers alike carry the headers of AddCommonHeaders. The one state that changes is the atomic
 * counter served_, which picks the next advertisement and numbers the response.
 */
#include "server/HouseAds.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace vex::server {

namespace {

// Cuts at the first '?' or '#', so "/ads?unit=a" gives "/ads". The result is a view into the
// target and lives no longer than it.
std::string_view PathOf(std::string_view target) {
    const std::size_t cut = target.find_first_of("?#");
    return cut == std::string_view::npos ? target : target.substr(0, cut);
}

// Gives what stands after the '?' up to a '#': "/ads/v1/rewarded?unit=a#b" yields "unit=a".
// Without a '?', and also with nothing after it, the result is empty.
std::string_view QueryOf(std::string_view target) {
    const std::size_t q = target.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view rest = target.substr(q + 1);
    const std::size_t hash = rest.find('#');
    return hash == std::string_view::npos ? rest : rest.substr(0, hash);
}

void AddCommonHeaders(StaticResponse& r) {
    // Each answer is fresh; nothing of it identifies the viewer, and nothing is kept.
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
}

}  // namespace

HouseAds::HouseAds(bool on, std::string unitId) : on_(on), unitId_(std::move(unitId)) {}

const std::vector<HouseAds::Creative>& HouseAds::Inventory() {
    // Built at the first call and kept until the program ends, so references into it stay valid.
    // The order here is the order of showing, and the list must not become empty: Handle divides
    // by its size.
    static const std::vector<Creative> inventory = {
        {"mode-quick", "mode", "QUICK MATCH",
         "Two to four seats against the computer. Match the colour or the value and empty your hand first.", "fan",
         "#48d07a", 5},
        {"tip-wild", "tip", "KEEP A WILD CARD",
         "The four-colour card plays on anything: save it for the turn when nothing else matches.", "wild", "#ffc94a",
         5},
        {"mode-private", "mode", "PRIVATE ROOMS",
         "Open a room, share its six-character code, and play a match with your friends.", "room", "#5b6bd6", 5},
        {"tip-draw", "tip", "NOTHING TO PLAY?",
         "With no card to play, one comes into your hand by itself; if it fits, play it at once or keep it.", "draw",
         "#ff4156", 5},
        {"mode-league", "mode", "THE LEAGUE",
         "Five rounds against fifteen countries: reach each round's qualifying place to win a trophy.", "league",
         "#e0a93a", 5},
    };
    return inventory;
}

bool HouseAds::Owns(std::string_view target) {
    const std::string_view path = PathOf(target);
    // The slash in the prefix matters: "/ads/x" belongs here, "/adsense" does not. rfind from
    // position 0 tests the start of the path only.
    return path == "/ads" || path.rfind("/ads/", 0) == 0;
}

bool HouseAds::WellFormedUnit(std::string_view unit) {
    if (unit.empty() || unit.size() > kMaxUnitBytes) return false;
    // Plain ASCII ranges, so the answer does not depend on the locale. A '%' fails too, and since
    // Handle decodes nothing, an escaped identifier is malformed.
    for (char c : unit) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

StaticResponse HouseAds::Refuse(int status, std::string_view text) const {
    StaticResponse r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    AddCommonHeaders(r);
    // HTTP requires a 405 to name the methods that would be accepted.
    if (status == 405) r.headers.emplace_back("Allow", "GET, HEAD");
    r.body = nlohmann::json{{"error", std::string(text)}}.dump() + "\n";
    return r;
}

StaticResponse HouseAds::Handle(std::string_view method, std::string_view target) const {
    // The path must match exactly: one more slash at the end is already a 404.
    if (PathOf(target) != kPath)
        return Refuse(404, "No such advertising endpoint: ads are at /ads/v1/rewarded?unit=ID");
    // HEAD answers what GET would (the session sends no body) without counting as a showing.
    const bool head = method == "HEAD";
    if (method != "GET" && !head) return Refuse(405, "Advertisements are fetched with GET");

    std::string_view unit;
    int units = 0;
    std::string_view query = QueryOf(target);
    // Takes one pair off the front each round; after the last one the query is empty and the loop
    // ends. "a=1&unit=x" skips "a=1", then sets unit to "x".
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        // Without '=' the whole pair is the name, so a bare "unit" counts as given with an empty
        // value and is refused below as malformed.
        if (pair.substr(0, eq) != "unit") continue;
        ++units;
        unit = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    }
    if (units == 0) return Refuse(400, "The request names no ad unit (?unit=ID)");
    // A repeated unit is refused even when both values agree, so no rule is needed for which one
    // wins.
    if (units > 1) return Refuse(400, "The request names more than one ad unit");
    if (!WellFormedUnit(unit))
        return Refuse(400, "The ad unit identifier is malformed (letters, digits, '.', '_' and '-', at most 64)");
    if (unit != unitId_) return Refuse(404, "Unknown ad unit");

    if (!on_) {
        // No fill: this server serves no advertisements (--ads off).
        StaticResponse r;
        r.status = 204;
        AddCommonHeaders(r);
        r.headers.emplace_back("X-Vexolune-Ads", "off");
        return r;
    }

    // fetch_add returns the count before this showing, so concurrent GETs get different numbers.
    // Relaxed order is enough because no other data depends on the counter.
    const std::uint64_t n =
        head ? served_.load(std::memory_order_relaxed) : served_.fetch_add(1, std::memory_order_relaxed);
    const auto& inventory = Inventory();
    // With five advertisements, the first GET has n = 0 and shows entry 0 as "house-1"; the sixth
    // has n = 5, 5 % 5 = 0, and shows entry 0 again as "house-6".
    const Creative& c = inventory[n % inventory.size()];
    nlohmann::json body = {
        {"unit", unitId_},
        {"response", "house-" + std::to_string(n + 1)},
        {"expiresInSeconds", 3600},
        {"reward", {{"type", "reward"}, {"amount", 1}}},
        // House advertisements earn nothing; the value is reported as such.
        {"paid", {{"valueMicros", 0}, {"currency", "EUR"}}},
        {"ad",
         {{"id", c.id},
          {"kind", c.kind},
          {"headline", c.headline},
          {"body", c.body},
          {"art", c.art},
          {"accent", c.accent},
          {"seconds", c.seconds}}},
    };
    StaticResponse r;
    r.status = 200;
    r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    AddCommonHeaders(r);
    r.body = body.dump() + "\n";
    return r;
}

}  // namespace vex::server
