#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ComponentOf.h"
#include "platform/EngineRef.h"
#include "platform/Ref.h"
#include "platform/Text.h"
#include "platform/network/NetworkListener.h"

namespace vex {

// Brings friends into one room of the private mode: one opens a room under a six-character code,
// the others join it by typing the code. It connects only when the player picks create or join;
// the seating and the start are those of the random mode.
class ConnectAndJoinPrivateRoom : public ComponentOf<ConnectAndJoinPrivateRoom>, public net::NetworkListener {
public:
    enum class Action { None = 0, CreateRoom = 1, JoinRoom = 2 };

    static inline EngineRef<ConnectAndJoinPrivateRoom> Instance;
    static constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

    std::string passwordRoom;
    Action action = Action::None;
    std::uint8_t Version = 1;
    int sizeRoom = 2;
    // The error popup's two lines (scene content): why the join failed, in plain words.
    Ref<Text> errorReasonText, errorHintText;

    void Start() override;

    void ConnectToMasterClientToCreateRoom();
    void ConnectToMasterClientToJoinRoom();
    // False (with the reason logged) when the secure random source gave nothing: no room is opened.
    bool CreateRoom();
    void JoinRoom(const std::string& password);
    // The join form's seat count (2 to 4; others are refused): the room asked for, the matchmaking
    // key and the table's seat count follow it, and the menu keeps it for the next visit. Only
    // before a connection is made; false when refused.
    bool SetSeats(int seats);

    // Six characters of the alphabet from the text's UTF-16 code units, each XORed into unit i mod 6.
    static std::string Hash(std::string_view utf8);
    // The matchmaking key + "Password: " + the code.
    static std::string PrivateRoomKey(const std::string& matchmakingKey, const std::string& code);
    // Six characters whose code units are 62..123, drawn from the secure random source: Hash maps
    // them one to one onto the alphabet, so every code is equally likely. False when it failed.
    static bool SecureSeedText(std::string* out);

    void OnConnectedToMaster() override;
    void OnJoinRandomFailed(std::string_view code, std::string_view message) override;
    void OnCreateRoomFailed(std::string_view code, std::string_view message) override;
    void OnDisconnected(net::DisconnectCause cause) override;
    void OnJoinedRoom() override;

    // Why the last join failed, in the service's words (shown by the crowd client).
    const std::string& lastJoinFailure() const { return lastJoinFailure_; }

private:
    void Connect();
    // A refused create or join, or a connection that failed: the error popup with its cause.
    void Fail(const std::string& reason, const std::string& hint);
    std::string lastJoinFailure_;
};

}  // namespace vex
