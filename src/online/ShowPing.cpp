#include "online/ShowPing.h"

#include <string>

#include "online/OnlineSession.h"
#include "platform/GameObject.h"

namespace vex {

void ShowPing::Start() { pingText = gameObject()->GetComponent<Text>(); }

void ShowPing::Update() {
    OnlineSession* session = OnlineSession::Instance;
    const int ping = session && session->client() ? session->client()->Ping() : 0;
    if (pingText) pingText->text = "PING: " + std::to_string(ping);
}

}  // namespace vex
