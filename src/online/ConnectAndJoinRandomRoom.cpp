/*
 * Seats the player with strangers who want the same game type and seat count. Start stores the
 * matchmaking key and subscribes to the session, Update makes a single connection attempt, and
 * OnConnectedToMaster sends the combined search-or-open request. A plain room creation follows
 * only when the server answers that nothing matched; other failures are just logged. The key must
 * be stored before the connection is up, because the requests read it back from Preferences.
 */
#include "online/ConnectAndJoinRandomRoom.h"

#include "keys/StoredKeys.h"
#include "online/OnlineSession.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace vex {

// Two clients meet only if this text is equal, so type and seat count both divide the players:
// type 1 with 4 seats ends in "TypeGame1SizeRoom4". The private mode builds its room keys on the
// same text.
std::string ConnectAndJoinRandomRoom::MatchmakingKey(int typeGame, int sizeRoomValue) {
    return "VexoluneTypeGame" + std::to_string(typeGame) + "SizeRoom" + std::to_string(sizeRoomValue);
}

std::string ConnectAndJoinRandomRoom::GameVersion() const {
    return std::to_string(Version) + "." + std::to_string(engine().activeSceneIndex());
}

void ConnectAndJoinRandomRoom::Start() {
    const int type = Preferences::GetInt(StoredKeys::TypeGame);
    const int size = Preferences::GetInt(StoredKeys::SizeRoom);
    Preferences::SetString(StoredKeys::ModeGame2, MatchmakingKey(type, size));
    sizeRoom = size;
    if (OnlineSession* session = OnlineSession::Instance) session->Subscribe(this);
}

void ConnectAndJoinRandomRoom::Update() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client || !ConnectInUpdate || !AutoConnect || client->IsConnected()) return;
    Log("ConnectAndJoinRandomRoom: connecting to the room service");
    // Cleared before connecting, so the next frames do not call Connect again while the connection
    // is still being made and IsConnected is not yet true.
    ConnectInUpdate = false;
    client->Connect(GameVersion());
}

net::RoomOptions ConnectAndJoinRandomRoom::RoomToOpen() const {
    const std::string key = Preferences::GetString(StoredKeys::ModeGame2);
    net::RoomOptions options;
    options.maxPlayers = static_cast<std::uint8_t>(sizeRoom);
    // The key is both name and value, and the lobby list makes it usable for searching.
    options.customProperties = {{key, key}};
    options.lobbyProperties = {key};
    return options;
}

// The search and the opening of a room are one request: players who arrive together are seated
// together instead of each opening a room between the others' searches.
void ConnectAndJoinRandomRoom::JoinRandom() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client) return;
    const std::string key = Preferences::GetString(StoredKeys::ModeGame2);
    // The filter and the room to open carry the same key and seat count, so a room opened by this
    // request fits the next player's search.
    client->JoinOrCreateRoom({{key, key}}, static_cast<std::uint8_t>(sizeRoom), RoomToOpen());
}

void ConnectAndJoinRandomRoom::OnConnectedToMaster() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    Log("ConnectAndJoinRandomRoom: connected to the room service in region \"" +
        (client ? client->Region() : std::string()) + "\"");
    JoinRandom();
}

void ConnectAndJoinRandomRoom::OnJoinRandomFailed(std::string_view code, std::string_view message) {
    if (code != net::err::kNoMatch) {
        // Refused, or a move that could not be followed: no room was found empty, so none is opened.
        LogWarning("ConnectAndJoinRandomRoom: the search was refused (" + std::string(code) +
                   "): " + std::string(message));
        return;
    }
    // Only a server that does not make rooms for a join-random answers so.
    Log("ConnectAndJoinRandomRoom: no open room fits (" + std::string(message) + "); opening one");
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client) return;
    // Uses the same options as the combined request, so other searchers can still find the room.
    client->CreateRoom(RoomToOpen());
}

void ConnectAndJoinRandomRoom::OnCreateRoomFailed(std::string_view code, std::string_view message) {
    // Nothing is retried here; the failure is only recorded in the log.
    LogWarning("ConnectAndJoinRandomRoom: the room could not be opened (" + std::string(code) +
               "): " + std::string(message));
}

void ConnectAndJoinRandomRoom::OnDisconnected(net::DisconnectCause cause) {
    // ConnectInUpdate is not set again here, so Update does not reconnect after a loss.
    Log("OnDisconnected(" + std::string(net::CauseName(cause)) + ")");
}

void ConnectAndJoinRandomRoom::OnJoinedRoom() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    Log("ConnectAndJoinRandomRoom: joined a room in region \"" + (client ? client->Region() : std::string()) + "\"");
}

}  // namespace vex
