#include "scenes/GameplayOnlineScene.h"

#include "match/GameManager.h"
#include "online/ConnectAndJoinRandomRoom.h"
#include "cards/GameplayManager.h"
#include "effects/RotateObject.h"
#include "online/IdleTurnAutoplay.h"
#include "online/InformationOnline.h"
#include "online/MasterClientSyncTransform.h"
#include "online/NetworkSmoothing.h"
#include "online/NetworkView.h"
#include "online/MatchNetworkOnline.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/RoomNetworkManager.h"
#include "online/ShowFPS.h"
#include "online/ShowPing.h"
#include "online/ShowStatusNetwork.h"
#include "online/TableNetworkOnline.h"
#include "online/TurnWatchdog.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "scenes/MatchFlowLayout.h"
#include "scenes/SceneBuilder.h"
#include "scenes/SceneControllers.h"
#include "scenes/TableLayout.h"

namespace vex {

void GameplayOnlineScene::Build(Engine& e) { BuildOnline(e, false); }

GameManager* GameplayOnlineScene::BuildOnline(Engine& e, bool privateRoom) {
    // The connection first: the service's callbacks then come before every other step of a frame.
    e.CreateObject("Network")->AddComponent<OnlineSession>();
    SceneControllers::Build(e);
    TableLayout::Options options;
    options.isBot = false;
    TableLayout::Objects table = TableLayout::Build(e, options);
    GameManager* gm = MatchFlowLayout::Build(e, true, table.endGameUI);
    // The table's spinning ring turns as the master client's does: its angle is streamed, and
    // the master's placement of it is imposed once.
    if (RotateObject* spin = table.manager->effectRotate.get()) {
        GameObject* ring = spin->gameObject();
        auto* view = ring->AddComponent<NetworkView>();
        view->viewID = RemoteCalls::kRingView;
        auto* smoothing = ring->AddComponent<NetworkSmoothing>();
        smoothing->isSyncPosition = false;
        smoothing->localDriver = spin;
        view->observed.emplace_back(smoothing);
        ring->AddComponent<MasterClientSyncTransform>();
    }
    // The connection state and then the search are shown from the start; in a private room once
    // the player has chosen to create or to join.
    if (!privateRoom) {
        if (gm->statusNetworkText) gm->statusNetworkText->gameObject()->parent()->SetActive(true);
        if (gm->timeSearchingText) gm->timeSearchingText->gameObject()->parent()->SetActive(true);
    }

    GameObject* room = e.CreateObject("RoomNetworkManager");
    auto* roster = room->AddComponent<RoomNetworkManager>();
    GameObject* templ = e.CreateTemplate(RemoteCalls::kRosterTemplate, room);
    templ->AddComponent<InformationOnline>();
    roster->informationOnline = templ;
    if (!privateRoom) room->AddComponent<ConnectAndJoinRandomRoom>();
    room->AddComponent<TableNetworkOnline>();
    room->AddComponent<TurnWatchdog>();
    room->AddComponent<MatchNetworkOnline>();
    room->AddComponent<ShowStatusNetwork>();

    const SceneBuilder make(e);
    GameObject* labels = make.Rect("NetworkStatus", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    Text* ping = make.Label("Ping", labels, {-200, 870}, {360, 70}, "PING: 0", SceneBuilder::kLeastText);
    ping->gameObject()->AddComponent<ShowPing>();
    Text* fps = make.Label("FPS", labels, {200, 870}, {360, 70}, "FPS: 0", SceneBuilder::kLeastText);
    fps->gameObject()->AddComponent<ShowFPS>()->fpsText = fps;
    // The countdown of an idle turn, above the own hand.
    Text* countdown = make.Label("AutoPlay", labels, {0, -330}, {900, 80}, "", 48);
    countdown->bold = true;
    countdown->gameObject()->SetActive(false);
    room->AddComponent<IdleTurnAutoplay>()->countdownText = countdown;
    return gm;
}

}  // namespace vex
