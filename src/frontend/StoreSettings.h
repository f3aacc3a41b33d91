#pragma once

#include <array>
#include <string_view>

namespace vex {

// The store settings of this build: the package identifier of this game's own store page (the
// rating prompt opens it) and of the 72 games of the more-games table, by game number 0 to 71
// (the more-games panel and the cross-promotion popup). A release build sets its own here; the
// game builds each store link from them (StoreLinks) and nothing else names a store page.
struct StoreSettings {
    static constexpr std::string_view kThisGame = "com.moonfoldgames.vexolune";
    static constexpr int kMoreGamesCount = 72;
    // clang-format off
    static constexpr std::array<std::string_view, kMoreGamesCount> kMoreGames = {
        "com.moonfoldgames.goldenknight", "com.moonfoldgames.bravepuzzle", "com.moonfoldgames.jellybakery",
        "com.moonfoldgames.frostypuzzle", "com.moonfoldgames.sleepyisland", "com.moonfoldgames.frostyharbor",
        "com.moonfoldgames.pixelpuzzle", "com.moonfoldgames.neongarden", "com.moonfoldgames.crystalgarden",
        "com.moonfoldgames.frostyfarm", "com.moonfoldgames.mightygarden", "com.moonfoldgames.crystaldrift",
        "com.moonfoldgames.sunnyharbor", "com.moonfoldgames.goldenisland", "com.moonfoldgames.crystalpuzzle",
        "com.moonfoldgames.jellyfarm", "com.moonfoldgames.rocketrally", "com.moonfoldgames.turboblocks",
        "com.moonfoldgames.sunnyracer", "com.moonfoldgames.wildracer", "com.moonfoldgames.tinygarden",
        "com.moonfoldgames.braveharbor", "com.moonfoldgames.pixeltiles", "com.moonfoldgames.rocketblocks",
        "com.moonfoldgames.jellypuzzle", "com.moonfoldgames.tinyracer", "com.moonfoldgames.bravestack",
        "com.moonfoldgames.frostyracer", "com.moonfoldgames.tinyrally", "com.moonfoldgames.bravequest",
        "com.moonfoldgames.jellyrally", "com.moonfoldgames.neontower", "com.moonfoldgames.neonblocks",
        "com.moonfoldgames.goldentower", "com.moonfoldgames.sleepyquest", "com.moonfoldgames.turbobakery",
        "com.moonfoldgames.jellyknight", "com.moonfoldgames.turbopuzzle", "com.moonfoldgames.lunarrally",
        "com.moonfoldgames.sunnystack", "com.moonfoldgames.mightytiles", "com.moonfoldgames.mightyharbor",
        "com.moonfoldgames.crystaltiles", "com.moonfoldgames.bouncyrally", "com.moonfoldgames.tinydrift",
        "com.moonfoldgames.braveblocks", "com.moonfoldgames.turbodrift", "com.moonfoldgames.neonrally",
        "com.moonfoldgames.neonknight", "com.moonfoldgames.crystalchef", "com.moonfoldgames.goldenblocks",
        "com.moonfoldgames.cosmicpuzzle", "com.moonfoldgames.sunnychef", "com.moonfoldgames.tinyknight",
        "com.moonfoldgames.rocketquest", "com.moonfoldgames.mightydrift", "com.moonfoldgames.frostyquest",
        "com.moonfoldgames.neonquest", "com.moonfoldgames.lunarbakery", "com.moonfoldgames.mightyblocks",
        "com.moonfoldgames.cosmicchef", "com.moonfoldgames.cosmicharbor", "com.moonfoldgames.jellygarden",
        "com.moonfoldgames.goldenquest", "com.moonfoldgames.sunnyisland", "com.moonfoldgames.braveracer",
        "com.moonfoldgames.frostyrally", "com.moonfoldgames.wildtower", "com.moonfoldgames.sleepyknight",
        "com.moonfoldgames.jellyisland", "com.moonfoldgames.goldentiles", "com.moonfoldgames.tinybakery",
    };
    // clang-format on
};

}  // namespace vex
