/*
 * Writes the connection state with moving dots into the status label while the match status is
 * Nothing, and on entering a room moves that status to SearchingForPlayer and switches itself off.
 */
#include "online/ShowStatusNetwork.h"

#include <cmath>

#include "match/GameManager.h"
#include "online/OnlineSession.h"
#include "platform/Time.h"

namespace vex {

std::string ShowStatusNetwork::SpaceWords(const std::string& stateName) {
    std::string out;
    for (char c : stateName) {
        if (c >= 'A' && c <= 'Z') out += ' ';
        out += c;
    }
    return out;
}

std::string ShowStatusNetwork::GetConnectingDots() const {
    // At 2.5 seconds, 2.5 * 3 = 7.5, the remainder by 4 is 3.5 and the floor gives three dots; at
    // 2.7 seconds the remainder is about 0.1 and the dots start over.
    const int n = static_cast<int>(std::floor(std::fmod(Time::timeSinceLevelLoad() * 3.0, 4.0)));
    std::string dots;
    for (int i = 0; i < n; ++i) dots += " .";
    return dots;
}

void ShowStatusNetwork::Update() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    GameManager* gm = GameManager::Instance;
    // Once the search has been ended by a lost connection the label says so, not the state.
    if (gm && gm->statusGame != GameManager::StatusGame::Nothing) {
        SetEnabled(false);
        return;
    }
    // Without a client the label reads as Disconnected.
    const std::string state = client ? client->StateName() : net::StateName(net::ClientState::Disconnected);
    if (gm && gm->statusNetworkText) gm->statusNetworkText->text = SpaceWords(state) + GetConnectingDots();
    if (client && client->InRoom()) {
        SetEnabled(false);
        if (gm && gm->statusGame == GameManager::StatusGame::Nothing)
            gm->statusGame = GameManager::StatusGame::SearchingForPlayer;
    }
}

}  // namespace vex
