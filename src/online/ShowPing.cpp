/*
 * Looks the label up once on its own game object, then rewrites it per frame, showing 0 while no
 * client exists.
 */
#include "online/ShowPing.h"

#include <string>

#include "online/OnlineSession.h"
#include "platform/GameObject.h"

namespace vex {

void ShowPing::Start() { pingText = gameObject()->GetComponent<Text>(); }

void ShowPing::Update() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    const int ping = client ? client->Ping() : 0;
    if (pingText) pingText->text = "PING: " + std::to_string(ping);
}

}  // namespace vex
