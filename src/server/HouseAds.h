#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/StaticFileServer.h"

namespace vex::server {

// The house advertising network: a small inventory of rewarded advertisements about the game
// itself, served as JSON under /ads/ for the page to draw. Free of the HTTP library, so that it
// is tested without sockets. Requests carry the ad unit and nothing about the player.
class HouseAds {
public:
    struct Creative {
        std::string id;
        std::string kind;  // "mode" or "tip"
        std::string headline;
        std::string body;
        std::string art;     // what the page draws: "fan", "wild", "room", "draw", "league"
        std::string accent;  // #rrggbb
        int seconds;         // length of the showing before the reward
    };

    static constexpr std::string_view kPath = "/ads/v1/rewarded";
    static constexpr std::size_t kMaxUnitBytes = 64;

    HouseAds(bool on, std::string unitId);

    bool On() const { return on_; }
    const std::string& UnitId() const { return unitId_; }
    static const std::vector<Creative>& Inventory();

    // Whether a request target belongs to this network (the path is /ads or below it).
    static bool Owns(std::string_view target);
    // The answer to a request under /ads/: 200 with one advertisement, 204 when advertising is
    // off, or a plain refusal (JSON {"error": ...}) for a bad method, path or unit.
    StaticResponse Handle(std::string_view method, std::string_view target) const;
    // Letters, digits, '.', '_' and '-', 1 to kMaxUnitBytes of them.
    static bool WellFormedUnit(std::string_view unit);

private:
    StaticResponse Refuse(int status, std::string_view text) const;

    bool on_;
    std::string unitId_;
    mutable std::atomic<std::uint64_t> served_{0};
};

}  // namespace vex::server
