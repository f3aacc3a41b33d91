#pragma once

namespace vex {

class Engine;

// The "GameplayOnlinePrivate" scene: the online table of "GameplayOnline" with the private-room
// controller instead of random matchmaking, and the private room's panels over it: the
// create-or-join choice (shown 0.45 s after the start), the join form with its code field, the
// code panel the creator shows to friends, and the popup of a failed join.
//
// Object paths: "GameUI/CreateOrJoinRoom/ButtonCreate", "GameUI/CreateOrJoinRoom/ButtonJoin",
// "GameUI/JoinRoom/InputCode", "GameUI/JoinRoom/ButtonConnect", "GameUI/JoinRoom/ButtonBack",
// "GameUI/PasswordUI/Password", "GameUI/PasswordUI/ButtonCopy", "GameUI/PasswordUI/Server",
// "GameUI/ErrorPanel/ButtonOk", and those of "GameplayOnline".
class GameplayOnlinePrivateScene {
public:
    static void Build(Engine& engine);
};

}  // namespace vex
