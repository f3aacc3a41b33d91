#pragma once

namespace vex {

class Engine;
class GameManager;

// The "GameplayOnline" scene: the card table of the offline scene without computer players, with
// the online match flow (network flag Online, status Nothing), random matchmaking, the room and
// table controllers of online play, the search labels, the seat markers and the ping and
// frame-rate labels. The connection goes through whatever transport the host installed in its
// NetworkService.
//
// Object paths: "Network" (OnlineSession), "RoomNetworkManager", "GameUI/StatusNetwork/Text",
// "GameUI/TimeSearching/Text", "NetworkStatus/Ping", "NetworkStatus/FPS".
class GameplayOnlineScene {
public:
    static void Build(Engine& engine);
    // The scene without its matchmaking controller when privateRoom is set (the private scene adds
    // its own), and with the search labels hidden until the player picks create or join.
    static GameManager* BuildOnline(Engine& engine, bool privateRoom);
};

}  // namespace vex
