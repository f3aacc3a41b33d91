/*
 * Drives one online player on a headless engine of its own, from the stored preferences to the end
 * panel. Start writes the mode and player, installs the network service and loads the scene; Frame
 * then advances the engine, works the private room's panels, collects logged errors, checks the
 * table and lets the driver tap. The queries make this client's engine current before they read an
 * Instance or the current network client, because several clients can live in one process. Call
 * Start once before the first Frame.
 */
#include "hosts/headless/OnlineClient.h"

#include "cards/GameplayManager.h"
#include "hosts/headless/MatchRunner.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/ConnectAndJoinPrivateRoom.h"
#include "online/InformationOnline.h"
#include "online/OnlineSession.h"
#include "online/RoomNetworkManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "scenes/GameScenes.h"

namespace vex {

// The options parameter has been moved from by the time checks_ is built, so the seed is read from
// options_, which the class declares earlier and therefore initialises first. The factory is only
// kept here; Start hands it to the network service.
OnlineClient::OnlineClient(Options options, NetworkService::TransportFactory factory)
    : options_(std::move(options)), checks_(options_.seed), factory_(std::move(factory)) {
    HeadlessHost::Options host;
    host.seed = options_.seed;
    host_ = std::make_unique<HeadlessHost>(host);
}

OnlineClient::~OnlineClient() {
    // The scene's connection goes with the engine; make it the current one while it goes.
    host_->engine().MakeCurrent();
    // The driver was built on *host_, so it goes before the host.
    driver_.reset();
    host_.reset();
}

// The order matters: the preferences and the network settings are in place before the scene loads,
// and the driver comes last. Frame uses driver_ without a null check once a table exists.
void OnlineClient::Start() {
    Engine& e = host_->engine();
    e.MakeCurrent();
    PreferenceStore& prefs = e.preferences();
    // Only four seats without a private room select the random mode. Two seats with Private::No
    // store the private key and MaxPlayer 2, yet still load "GameplayOnline" below, since the
    // scene depends on privateRoom alone.
    if (options_.seats == 4 && options_.privateRoom == Options::Private::No) {
        prefs.SetInt(StoredKeys::TypeGame, StoredKeys::OnlineRandom);
    } else {
        prefs.SetInt(StoredKeys::TypeGame, StoredKeys::OnlinePrivate);
        prefs.SetInt(StoredKeys::MaxPlayer, options_.seats);
    }
    prefs.SetString(StoredKeys::NamePlayer, options_.name);
    prefs.SetInt(StoredKeys::Elo, 1000);
    NetworkService* service = NetworkService::Install(e, factory_);
    if (options_.speed > 1) {
        // The client's clock is the game's: what the server counts in real seconds (the stream
        // rates) and what a player meets in real seconds (the ping, the connect and silence
        // timeouts) are scaled by the speed, so that a fast run meets the network of a real one.
        net::ClientSettings& n = service->settings;
        // The cast drops the fraction: a rate of 10 at speed 4 becomes 2. The intervals below go
        // the other way, so a 10 s timeout becomes 40 game seconds, which is again 10 real ones.
        n.serializationRate = static_cast<int>(n.serializationRate / options_.speed);
        n.sendRate = static_cast<int>(n.sendRate / options_.speed);
        n.pingIntervalSeconds *= options_.speed;
        n.connectTimeoutSeconds *= options_.speed;
        n.serverTimeoutSeconds *= options_.speed;
    }
    GameScenes::Register(e);
    e.LoadSceneNow(options_.privateRoom == Options::Private::No ? "GameplayOnline" : "GameplayOnlinePrivate");
    driver_ = std::make_unique<MatchDriver>(*host_, options_.seed);
    driver_->minPause = options_.minPause;
    driver_->maxPause = options_.maxPause;
    driver_->taps = options_.taps;
}

// Creating goes from step 0 straight to 3; joining goes 0, 1, 2, 3. A step advances only when its
// press or typing returns true, so otherwise the same step is tried again next frame. Frame stops
// calling this at 3.
void OnlineClient::PressPrivatePanels() {
    auto shown = [&](const char* path) {
        GameObject* g = host_->Find(path);
        return g && g->activeInHierarchy();
    };
    // One press per frame, each once the panel it needs is up, as a player would.
    if (privateStep_ == 0 && shown("GameUI/CreateOrJoinRoom")) {
        const bool create = options_.privateRoom == Options::Private::Create;
        if (host_->Press(create ? "GameUI/CreateOrJoinRoom/ButtonCreate" : "GameUI/CreateOrJoinRoom/ButtonJoin"))
            privateStep_ = create ? 3 : 1;
    } else if (privateStep_ == 1 && shown("GameUI/JoinRoom")) {
        if (host_->Type("GameUI/JoinRoom/InputCode", options_.code)) privateStep_ = 2;
    } else if (privateStep_ == 2) {
        if (host_->Press("GameUI/JoinRoom/ButtonConnect")) privateStep_ = 3;
    }
}

// The code is read from the controller but given out only while the code panel is active, so a
// caller can poll this every frame until it is not empty.
std::string OnlineClient::PrivateCode() {
    host_->engine().MakeCurrent();
    GameObject* panel = host_->Find("GameUI/PasswordUI");
    auto* controller = host_->FindObjectOfType<ConnectAndJoinPrivateRoom>();
    return panel && panel->activeInHierarchy() && controller ? controller->passwordRoom : std::string();
}

bool OnlineClient::JoinFailed() {
    host_->engine().MakeCurrent();
    GameObject* popup = host_->Find("GameUI/ErrorPanel");
    return popup && popup->activeInHierarchy();
}

// Reads the controller whether or not the popup is up; ask JoinFailed first to know that a join
// failed.
std::string OnlineClient::JoinFailure() {
    host_->engine().MakeCurrent();
    auto* controller = host_->FindObjectOfType<ConnectAndJoinPrivateRoom>();
    return controller ? controller->lastJoinFailure() : std::string();
}

void OnlineClient::Frame(double realSeconds) {
    host_->RunFrame(realSeconds);
    ++frames_;
    if (options_.privateRoom != Options::Private::No && privateStep_ < 3) PressPrivatePanels();
    const auto& lines = host_->log().lines();
    // logSeen_ carries over between frames, so each log line is looked at once. After five errors
    // are kept, later ones are passed over for good, which stops a repeating error from flooding
    // the report.
    for (; logSeen_ < lines.size(); ++logSeen_)
        if (lines[logSeen_].level == LogLevel::Error && errors_.size() < 5)
            errors_.push_back("error logged: seed " + std::to_string(options_.seed) + ", frame " +
                              std::to_string(frames_) + ": " + lines[logSeen_].text);
    // table() also makes the engine current, which the GameManager::Instance read on the next line
    // relies on.
    GameplayManager* t = table();
    GameManager* gm = GameManager::Instance;
    if (!t || !gm) return;
    // No check or history entry is made in the Start status, although InMatch already counts it as
    // part of the match.
    if (gm->statusGame == GameManager::StatusGame::Playing || gm->statusGame == GameManager::StatusGame::End) {
        checks_.Check(*t, frames_);
        history_.Observe(*t);
    }
    // The driver stops once the end panel is fully shown. A passive client still runs its engine,
    // its checks and the private panels; only the driver's taps stop.
    if (!Ended() && !passive_) driver_->AfterFrame();
}

GameplayManager* OnlineClient::table() {
    host_->engine().MakeCurrent();
    return GameplayManager::Instance;
}

bool OnlineClient::Ended() {
    GameplayManager* t = table();
    return t && MatchRunner::EndPanelShown(*t);
}

bool OnlineClient::InRoom() {
    host_->engine().MakeCurrent();
    net::NetworkClient* client = OnlineSession::CurrentClient();
    return client && client->InRoom();
}

std::string OnlineClient::RoomName() {
    host_->engine().MakeCurrent();
    net::NetworkClient* client = OnlineSession::CurrentClient();
    return client && client->InRoom() ? client->CurrentRoom().name : std::string();
}

// A client that is disconnected without a recorded cause gives an empty string, the same as a live
// connection, so one that has not connected yet is not reported as lost.
std::string OnlineClient::LostConnection() {
    host_->engine().MakeCurrent();
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client) return "no network";
    if (client->State() != net::ClientState::Disconnected ||
        client->LastDisconnectCause() == net::DisconnectCause::None)
        return {};
    return net::CauseName(client->LastDisconnectCause());
}

// End is included so that a finished client still counts as being in the match; OnlineMatchRunner
// needs this to see that all have ended.
bool OnlineClient::InMatch() {
    host_->engine().MakeCurrent();
    GameManager* gm = GameManager::Instance;
    return gm && (gm->statusGame == GameManager::StatusGame::Start ||
                  gm->statusGame == GameManager::StatusGame::Playing || gm->statusGame == GameManager::StatusGame::End);
}

bool OnlineClient::Seated() {
    host_->engine().MakeCurrent();
    RoomNetworkManager* room = RoomNetworkManager::Instance;
    InformationOnline* own = room ? room->informationOnlineHandle.get() : nullptr;
    return own && own->idPlayer >= 0;
}

// The number comes from the table, not from the seat claim; the claim only decides whether it is
// valid yet. Until then, or without a table, the result is -1.
int OnlineClient::Seat() {
    GameplayManager* t = table();
    return Seated() && t ? t->idMainPlayer : -1;
}

std::vector<std::string> OnlineClient::Broken() const {
    std::vector<std::string> all = checks_.broken();
    all.insert(all.end(), errors_.begin(), errors_.end());
    return all;
}

namespace {
// Looks the session up on every call, so the counts read as zero whenever this engine has no
// session.
MeteredTransport::Counts CountsOf(HeadlessHost& host) {
    host.engine().MakeCurrent();
    OnlineSession* session = OnlineSession::Instance;
    return session ? session->counts() : MeteredTransport::Counts{};
}
}  // namespace

std::uint64_t OnlineClient::bytesSent() { return CountsOf(*host_).bytesSent; }
std::uint64_t OnlineClient::bytesReceived() { return CountsOf(*host_).bytesReceived; }
std::uint64_t OnlineClient::messagesSent() { return CountsOf(*host_).messagesSent; }
std::uint64_t OnlineClient::messagesReceived() { return CountsOf(*host_).messagesReceived; }

}  // namespace vex
