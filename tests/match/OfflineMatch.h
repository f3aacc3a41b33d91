#pragma once

#include <functional>
#include <memory>

#include "cards/GameplayManager.h"
#include "keys/StoredKeys.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/MatchDriver.h"
#include "match/GameManager.h"
#include "scenes/GameScenes.h"

namespace vex::test {

// A fresh "GameplayOffline" quick match on a headless host; the local seat is played by the
// MatchDriver only when asked (Play...), so a test can also hold still and press buttons itself.
struct OfflineMatch {
    HeadlessHost host;
    MatchDriver driver;

    explicit OfflineMatch(int seats = 4, uint64_t seed = 1, int typeGame = StoredKeys::QuickMatch)
        : host(Options(seed)), driver(host, seed) {
        host.preferences().SetInt(StoredKeys::TypeGame, typeGame);
        host.preferences().SetInt(StoredKeys::MaxPlayer, seats);
        // As the menu leaves it after spending the entry's unit.
        host.preferences().SetInt(StoredKeys::Energy, 10);
        host.preferences().SetInt(StoredKeys::EnergyOfEntry, 1);
        GameScenes::Register(host.engine());
        host.LoadScene("GameplayOffline");
    }
    static HeadlessHost::Options Options(uint64_t seed) {
        HeadlessHost::Options o;
        o.seed = seed;
        return o;
    }

    GameManager& flow() { return *GameManager::Instance; }
    GameplayManager& table() { return *GameplayManager::Instance; }
    double now() { return host.engine().clock().timeSinceLevelLoad(); }

    // Frames with the local player acting until cond holds; false after maxFrames.
    bool PlayUntil(const std::function<bool()>& cond, int maxFrames = 60 * 60 * 60) {
        for (int i = 0; i < maxFrames; ++i) {
            if (cond()) return true;
            host.RunFrame();
            driver.AfterFrame();
        }
        return cond();
    }
    bool EndPanelShown() {
        GameObject* panel = table().endGameUI;
        auto* group = panel ? panel->GetComponent<CanvasGroup>() : nullptr;
        return panel && panel->activeInHierarchy() && group && group->alpha >= 1.0f;
    }
};

}  // namespace vex::test
