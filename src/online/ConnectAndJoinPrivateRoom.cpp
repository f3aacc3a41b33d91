/*
 * Opens or finds a room that is identified by a custom property built from game type, seat count
 * and a short code. The player's choice is kept in action, the connection is started, and
 * OnConnectedToMaster then creates or joins accordingly. Start has to run first, since it stores
 * the matchmaking key that both paths read back from Preferences and subscribes to the session's
 * callbacks. Success shows the creator the code, while a refused request disconnects and ends in
 * the error popup, leaving the client free for another try.
 */
#include "online/ConnectAndJoinPrivateRoom.h"

#include <array>
#include <cstdint>

#include "keys/StoredKeys.h"
#include "cards/GameplayManager.h"
#include "match/GameManager.h"
#include "online/ConnectAndJoinRandomRoom.h"
#include "online/OnlineSession.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SecureRandom.h"
#include "platform/network/Protocol.h"

namespace vex {

namespace {

std::string Region() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    return client ? client->Region() : std::string();
}

// Calls f with each UTF-16 code unit of a UTF-8 text; a broken sequence counts as U+FFFD.
template <typename F>
void EachCodeUnit(std::string_view s, F&& f) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many bytes follow: 0xC3 gives 1. A stray continuation
        // byte or a lead of 0xF8 and above gives -1 and counts as broken.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        std::uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The last byte of the sequence must lie inside the text, so a sequence cut off at the end
        // is broken and nothing is read past it.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (c >> 6) == 0x2;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            f(std::uint16_t{0xFFFD});
            // Only one byte is skipped, so a valid character after a broken lead is not lost: C3
            // 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (cp >= 0x10000) {
            // Values above 16 bits become a surrogate pair: U+1F600 leaves 0xF600, which splits
            // into D83D and DE00.
            cp -= 0x10000;
            f(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            f(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            f(static_cast<std::uint16_t>(cp));
        }
    }
}

}  // namespace

std::string ConnectAndJoinPrivateRoom::Hash(std::string_view utf8) {
    std::array<std::uint16_t, 6> units{};
    size_t i = 0;
    // Units beyond the sixth fold back onto the first slots. A first unit "a" (97) alone gives 97
    // % 62 = 35, the letter "Z"; if the seventh is "b" (98), the slot holds 97 ^ 98 = 3 and gives
    // "3".
    EachCodeUnit(utf8, [&](std::uint16_t u) { units[i++ % 6] ^= u; });
    std::string code;
    for (std::uint16_t v : units) code += kAlphabet[v % kAlphabet.size()];
    return code;
}

// Creator and joiner each build this text on their own device and it must match exactly, so a
// change of format separates clients that differ in it. Type 2, 3 seats and code Ab12Cd end in
// "TypeGame2SizeRoom3Password: Ab12Cd".
std::string ConnectAndJoinPrivateRoom::PrivateRoomKey(const std::string& matchmakingKey, const std::string& code) {
    return matchmakingKey + "Password: " + code;
}

bool ConnectAndJoinPrivateRoom::SecureSeedText(std::string* out) {
    std::string seed;
    for (int k = 0; k < 6; ++k) {
        int r = 0;
        // On failure the caller's string is left untouched, as it is written only after all six
        // draws have succeeded.
        if (!SecureRandom::Range(0, static_cast<int>(kAlphabet.size()), &r)) return false;
        // Adding 62 keeps each character in one byte, and Hash's remainder by 62 gives r back: r =
        // 10 becomes 72, then 10 again, the letter "A". A different alphabet length would break
        // this offset.
        seed += static_cast<char>(62 + r);
    }
    *out = seed;
    return true;
}

void ConnectAndJoinPrivateRoom::Start() {
    Instance = this;
    const int type = Preferences::GetInt(StoredKeys::TypeGame);
    const int size = Preferences::GetInt(StoredKeys::SizeRoom);
    // CreateRoom and JoinRoom read this key from Preferences, so it has to be stored before either
    // can run.
    Preferences::SetString(StoredKeys::ModeGame2, ConnectAndJoinRandomRoom::MatchmakingKey(type, size));
    sizeRoom = size;
    if (OnlineSession* session = OnlineSession::Instance) session->Subscribe(this);
}

void ConnectAndJoinPrivateRoom::Connect() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client) {
        LogWarning("ConnectAndJoinPrivateRoom: this build has no network; no room can be reached");
        return;
    }
    // A second request while connected (or on the way) only changes what happens once connected.
    if (client->State() != net::ClientState::Disconnected) return;
    Log("ConnectAndJoinPrivateRoom: connecting to the room service");
    // Version is an eight-bit integer, which to_string prints as a number: Version 1 in scene 4
    // gives "1.4".
    client->Connect(std::to_string(Version) + "." + std::to_string(engine().activeSceneIndex()));
}

void ConnectAndJoinPrivateRoom::ConnectToMasterClientToCreateRoom() {
    // Set before connecting, because OnConnectedToMaster reads it. If a connection is already on
    // its way, the latest choice is the one carried out.
    action = Action::CreateRoom;
    Connect();
}

void ConnectAndJoinPrivateRoom::ConnectToMasterClientToJoinRoom() {
    action = Action::JoinRoom;
    Connect();
}

bool ConnectAndJoinPrivateRoom::CreateRoom() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    std::string seed;
    if (!client || !SecureSeedText(&seed)) {
        LogError("ConnectAndJoinPrivateRoom: the system's secure random source gave nothing; no room is opened");
        return false;
    }
    // The seed is used only here; the code derived from it is what friends type and what goes into
    // the room's key.
    passwordRoom = Hash(seed);
    const std::string key = PrivateRoomKey(Preferences::GetString(StoredKeys::ModeGame2), passwordRoom);
    Preferences::SetString(StoredKeys::PasswordPrivateRoom, key);
    net::RoomOptions options;
    options.maxPlayers = static_cast<std::uint8_t>(sizeRoom);
    // The key serves as both name and value of the property and is listed for the lobby, so
    // JoinRoom's filter with the same pair can find this room.
    options.customProperties = {{key, key}};
    options.lobbyProperties = {key};
    return client->CreateRoom(options);
}

void ConnectAndJoinPrivateRoom::JoinRoom(const std::string& password) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client) return;
    const std::string key = PrivateRoomKey(Preferences::GetString(StoredKeys::ModeGame2), password);
    Preferences::SetString(StoredKeys::PasswordPrivateRoom, key);
    // The room is searched for by property, not by name. The typed code enters the key unchanged,
    // so a different capital or an extra space finds nothing.
    client->JoinRandomRoom({{key, key}}, static_cast<std::uint8_t>(sizeRoom));
}

bool ConnectAndJoinPrivateRoom::SetSeats(int seats) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    // The seat count is fixed once a connection is on its way, since the key and the room request
    // depend on it. With no client at all the change is still accepted.
    if (seats < 2 || seats > 4 || (client && client->State() != net::ClientState::Disconnected)) return false;
    sizeRoom = seats;
    Preferences::SetInt(StoredKeys::MaxPlayer, seats);
    Preferences::SetInt(StoredKeys::SizeRoom, seats);
    // The count is part of the key, so the key must be rebuilt: going from 2 to 4 seats turns
    // "SizeRoom2" into "SizeRoom4", and friends with different counts search under different keys.
    Preferences::SetString(StoredKeys::ModeGame2,
                           ConnectAndJoinRandomRoom::MatchmakingKey(Preferences::GetInt(StoredKeys::TypeGame), seats));
    if (GameplayManager* table = GameplayManager::Instance) table->maxPlayer = seats;
    return true;
}

void ConnectAndJoinPrivateRoom::OnConnectedToMaster() {
    Log("ConnectAndJoinPrivateRoom: connected to the room service in region \"" + Region() + "\"");
    if (action == Action::CreateRoom) {
        // The code is shown once the room exists (OnJoinedRoom), never for a refused one.
        if (!CreateRoom()) Fail("This device gave no random code.", "Try again.");
    } else if (action == Action::JoinRoom) {
        // The typed code must already be in passwordRoom when the connection comes up.
        JoinRoom(passwordRoom);
    }
}

void ConnectAndJoinPrivateRoom::OnJoinRandomFailed(std::string_view code, std::string_view message) {
    Log("ConnectAndJoinPrivateRoom: no room to join (" + std::string(code) + "): " + std::string(message));
    lastJoinFailure_ = std::string(message);
    // Connect and SetSeats both require the Disconnected state, so without this the player could
    // neither retry nor change the seats.
    if (net::NetworkClient* client = OnlineSession::CurrentClient()) client->Disconnect();
    if (action == Action::JoinRoom) {
        // The server holds back an address that missed too often; the code may be right.
        const bool heldBack = code == net::err::kTooManyFailedJoins;
        const size_t wait = message.find("try again in ");
        if (errorReasonText)
            errorReasonText->text = heldBack ? "Too many codes tried\nfrom here." : "Check the code:\ncapitals count.";
        if (errorHintText)
            errorHintText->text =
                heldBack ? (wait == std::string_view::npos ? std::string("Try again in a minute.")
                                                           : "T" + std::string(message.substr(wait + 1)) + ".")
                         : "Did you both pick " + std::to_string(sizeRoom) + " seats?";
        if (GameManager* gm = GameManager::Instance) gm->ShowPopupError();
    }
}

void ConnectAndJoinPrivateRoom::OnCreateRoomFailed(std::string_view code, std::string_view message) {
    LogWarning("ConnectAndJoinPrivateRoom: the room could not be opened (" + std::string(code) +
               "): " + std::string(message));
    lastJoinFailure_ = std::string(message);
    if (net::NetworkClient* client = OnlineSession::CurrentClient()) client->Disconnect();
    // A full server gets its own advice to wait; for other codes the service's message becomes the
    // hint.
    if (code == net::err::kServerFull)
        Fail("The server has no room free.", "Try again in a moment.");
    else
        Fail("The room could not be opened.", std::string(message));
}

void ConnectAndJoinPrivateRoom::Fail(const std::string& reason, const std::string& hint) {
    // The refused code is forgotten and its panel closed, so the player cannot pass on a code that
    // has no room behind it. The popup's texts are set before it opens. Callers record
    // lastJoinFailure_ themselves where they have a cause.
    passwordRoom.clear();
    if (errorReasonText) errorReasonText->text = reason;
    if (errorHintText) errorHintText->text = hint;
    if (GameManager* gm = GameManager::Instance) {
        gm->ClosePasswordUI();
        gm->ShowPopupError();
    }
}

void ConnectAndJoinPrivateRoom::OnDisconnected(net::DisconnectCause cause) {
    Log("OnDisconnected(" + std::string(net::CauseName(cause)) + ")");
    // Our own disconnect after a refusal has said why already; a room reached is the match's.
    GameManager* gm = GameManager::Instance;
    if (cause == net::DisconnectCause::ClientDisconnect || !gm || gm->statusGame != GameManager::StatusGame::Nothing)
        return;
    // With no create or join requested, a lost connection concerns nobody and raises no popup.
    if (action == Action::None) return;
    lastJoinFailure_ = net::CauseName(cause);
    Fail("No connection to the room service.", "Network error! Check the connection and try again.");
}

void ConnectAndJoinPrivateRoom::OnJoinedRoom() {
    Log("ConnectAndJoinPrivateRoom: joined a room in region \"" + Region() + "\"");
    // Only the creator needs to see the code, as a joiner has just typed it.
    if (action == Action::CreateRoom)
        if (GameManager* gm = GameManager::Instance) gm->ShowPasswordUI(passwordRoom, Region());
}

}  // namespace vex
