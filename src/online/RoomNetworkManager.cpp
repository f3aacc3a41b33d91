/*
 * Seats the players of a room and keeps the seating in step with the room's player list. Joining
 * starts a routine that takes a seat at once, waits, asks the service for a roster object and
 * announces the seat through it. Other roster objects arrive by OnInstantiate and seat
 * announcements by OnRpc. Seat questions are answered from SeatList, which is the live player list
 * until FreezeSeats puts a fixed copy in its place. claimedSeat_ remembers the seat last
 * announced, and FollowSeat compares against it to decide whether to claim again.
 */
#include "online/RoomNetworkManager.h"

#include <algorithm>
#include <string>

#include "cards/GameplayManager.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/InformationOnline.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/TableNetworkOnline.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace vex {

namespace {

// A missing GameManager counts as before play, so a change of master client at that moment still
// leads to a deal. Playing and End give false.
bool BeforePlay() {
    GameManager* gm = GameManager::Instance;
    return !gm || gm->statusGame == GameManager::StatusGame::Nothing ||
           gm->statusGame == GameManager::StatusGame::SearchingForPlayer ||
           gm->statusGame == GameManager::StatusGame::Start;
}

}  // namespace

void RoomNetworkManager::Awake() {
    Instance = this;
    if (OnlineSession* session = OnlineSession::Instance) session->Subscribe(this);
}

void RoomNetworkManager::OnDestroy() {
    // Clears the shared pointer only while it still points here, so that a newer instance that has
    // registered itself stays reachable.
    if (Instance.get() == this) Instance = nullptr;
}

void RoomNetworkManager::Update() {
    GameManager* gm = GameManager::Instance;
    // Only an online search refreshes the count; in other states countPlayer keeps its last value.
    if (!gm || !gm->isOnline() || gm->statusGame != GameManager::StatusGame::SearchingForPlayer) return;
    time += Time::deltaTime();
    if (time > kCountRefresh)
        if (net::NetworkClient* client = OnlineSession::CurrentClient())
            countPlayer = static_cast<int>(client->PlayerList().size());
}

void RoomNetworkManager::OnJoinedRoom() {
    // Joining again while an earlier run still waits cancels that run, so that two runs never ask
    // for a roster object side by side.
    StopRoutine(&cHandleObJoinedRoom);
    cHandleObJoinedRoom = StartRoutine(HandleObJoinedRoom());
}

Routine RoomNetworkManager::HandleObJoinedRoom() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client) co_return;
    // A new room starts with live seating. A list frozen in an earlier room would otherwise go on
    // answering SeatList and hide the new players.
    frozen_ = false;
    frozenSeats_.clear();
    claimedSeat_ = -1;
    if (client->IsMasterClient())
        if (TableNetworkOnline* table = TableNetworkOnline::Instance) table->SetupBeforePlayGameOnlineForMasterClient();
    // The seat is known at once: it is our place in the player list.
    FollowSeat();
    co_await WaitSeconds(kSeatChoiceWait);
    // The connection or the room may have gone during the wait, so the pointer is fetched afresh
    // and the room is tested before anything is made.
    client = OnlineSession::CurrentClient();
    if (!client || !client->InRoom()) co_return;
    const std::int32_t view = client->Instantiate(RemoteCalls::kRosterTemplate);
    if (view == 0) {
        LogError("RoomNetworkManager: the room service refused our roster object: this client takes no seat");
        co_return;
    }
    InformationOnline* own = MakeRoster(view, client->LocalActor());
    if (!own) co_return;
    goHandle = own->gameObject();
    informationOnlineHandle = own;
    // FollowSeat returns early when the seat equals claimedSeat_. The reset makes it claim even an
    // unchanged seat, and because the handle is now set, this claim is announced to the others.
    claimedSeat_ = -1;
    FollowSeat();
}

// Copies the scene template and stamps the copy with its network view and owner; OnRpc and
// OnObjectDestroyed later find it by that view. Returns null when the template is unset or carries
// no InformationOnline, and then destroys a copy already made so that no half-built object stays
// in the scene.
InformationOnline* RoomNetworkManager::MakeRoster(std::int32_t view, std::int32_t owner) {
    GameObject* copy = informationOnline ? Instantiate(informationOnline.get()) : nullptr;
    InformationOnline* roster = copy ? copy->GetComponent<InformationOnline>() : nullptr;
    if (!roster) {
        LogError("RoomNetworkManager: the scene has no roster object template: player " + std::to_string(owner) +
                 " has no seat here");
        if (copy) Destroy(copy);
        return nullptr;
    }
    roster->view = view;
    roster->owner = owner;
    return roster;
}

std::vector<InformationOnline*> RoomNetworkManager::Roster() const {
    std::vector<InformationOnline*> out;
    // An object marked for destruction can still turn up in the search, so it is left out, as is
    // one with view 0, which has no network identity.
    for (InformationOnline* r : engine().FindObjectsOfType<InformationOnline>())
        if (!r->destroyRequested() && r->view != 0) out.push_back(r);
    return out;
}

const std::vector<std::int32_t>& RoomNetworkManager::SeatList() const {
    // The method returns a reference, so the empty answer must outlive the call; hence the static.
    static const std::vector<std::int32_t> kNone;
    // The frozen copy comes first: once it is set, the answer depends neither on the connection
    // nor on who is still in the room.
    if (frozen_) return frozenSeats_;
    net::NetworkClient* client = OnlineSession::CurrentClient();
    return client && client->InRoom() ? client->PlayerList() : kNone;
}

int RoomNetworkManager::ChooseSeat() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    return client ? SeatOfActor(client->LocalActor()) : -1;
}

// Claims a seat only when it differs from the last announced one. With the list {7, 9, 12}, actor
// 12 holds seat 2; when 9 leaves, the list is {7, 12} and actor 12 claims seat 1. A negative seat
// leaves the old claim as it is.
void RoomNetworkManager::FollowSeat() {
    const int seat = ChooseSeat();
    if (seat < 0 || seat == claimedSeat_) return;
    // While claimedSeat_ is -1 nothing has been announced, so a first claim is not logged as a
    // move.
    if (claimedSeat_ >= 0)
        Log("RoomNetworkManager: a player before us left; this client moves from seat " + std::to_string(claimedSeat_) +
            " to seat " + std::to_string(seat));
    ClaimSeat(seat);
}

void RoomNetworkManager::FreezeSeats(const std::vector<std::int32_t>& players) {
    frozenSeats_ = players;
    // The flag must be set before FollowSeat, which then looks the seat up in the frozen copy and
    // not in the live list.
    frozen_ = true;
    FollowSeat();
}

void RoomNetworkManager::ClaimSeat(int seat) {
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return;
    // Without the roster object yet, the seat is taken on this screen and announced once it exists.
    InformationOnline* own = informationOnlineHandle;
    // claimedSeat_ changes only together with an announcement. Without a roster object it keeps
    // its value, so that a seat shown on this screen alone does not pass for one the others have
    // heard of.
    if (own) {
        claimedSeat_ = seat;
        own->Setup_RPC(seat, Preferences::GetString(StoredKeys::NamePlayer), Preferences::GetInt(StoredKeys::Elo), -1);
    }
    table->idMainPlayer = seat;
    table->ApplySeatLayout(seat);
    ShowSeatMarker(seat);
}

void RoomNetworkManager::ShowSeatMarker(int seat) {
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return;
    // The old marker goes first, so that a move from seat 2 to seat 1 never shows both. If the new
    // seat has no marker, none is shown.
    if (shownMarker_) shownMarker_->SetActive(false);
    GameObject* group = (table->maxPlayer == 2   ? table->listNamePlayerOnline2PlayersUI
                         : table->maxPlayer == 3 ? table->listNamePlayerOnline3PlayersUI
                                                 : table->listNamePlayerOnline4PlayersUI)
                            .get();
    GameObject* marker = group && seat >= 0 && seat < group->childCount() ? group->GetChild(seat) : nullptr;
    if (!marker) return;
    marker->SetActive(true);
    shownMarker_ = marker;
    // The player's own seat carries their logo, as at the offline table and on the end panel,
    // whichever seat the room gave them.
    if (GameObject* icon = marker->FindChild("Icon"))
        if (Image* image = icon->GetComponent<Image>(); image && !table->myLogo.empty()) image->sprite = table->myLogo;
    // It carries their name too; one who never gave a name (the menu asks it of a new player; a
    // link may lead straight into a room) sees YOU there, as in the league.
    if (GameObject* label = marker->FindChild("Name"))
        if (Text* t = label->GetComponent<Text>()) {
            const std::string name = Preferences::GetString(StoredKeys::NamePlayer);
            t->text = name.empty() ? kNoName : name;
        }
    // The marker stands where the seat's hand is on this screen: the place of that screen position
    // among the four-seat markers.
    GameObject* places = table->listNamePlayerOnline4PlayersUI;
    const int pos = table->PosOf(seat);
    if (places && pos >= 0 && pos < places->childCount())
        marker->transform().SetAnchoredPosition(places->GetChild(pos)->transform().anchoredPosition());
}

// The seat is checked against the table's size and against the players present. With maxPlayer 3
// and the list {7, 9}, seat 1 gives 9, seat 2 gives 0 because nobody sits there, and seat 3 gives
// 0 because the table has no such seat. Without a table, four seats are assumed.
std::int32_t RoomNetworkManager::OwnerOfSeat(int seat) const {
    const std::vector<std::int32_t>& list = SeatList();
    GameplayManager* table = GameplayManager::Instance;
    const int seats = table ? table->maxPlayer : 4;
    if (seat < 0 || seat >= seats || static_cast<size_t>(seat) >= list.size()) return 0;
    return list[static_cast<size_t>(seat)];
}

// Actor 0 never matches, because OwnerOfSeat uses 0 for an empty seat. A player past the table's
// size gets -1: with maxPlayer 2 and the list {7, 9, 12}, actor 12 has no seat.
int RoomNetworkManager::SeatOfActor(std::int32_t actor) const {
    const std::vector<std::int32_t>& list = SeatList();
    GameplayManager* table = GameplayManager::Instance;
    const int seats = table ? table->maxPlayer : 4;
    for (size_t k = 0; k < list.size() && static_cast<int>(k) < seats; ++k)
        if (actor != 0 && list[k] == actor) return static_cast<int>(k);
    return -1;
}

void RoomNetworkManager::OnInstantiate(std::int32_t view, std::string_view templateName, std::int32_t owner) {
    if (templateName != RemoteCalls::kRosterTemplate) {
        LogWarning("RoomNetworkManager: player " + std::to_string(owner) +
                   " made an object of the unknown template \"" + std::string(templateName) + "\"; ignored");
        return;
    }
    MakeRoster(view, owner);
}

void RoomNetworkManager::OnObjectDestroyed(std::int32_t view) {
    // Roster returns its own vector, so destroying objects inside the loop does not disturb the
    // iteration.
    for (InformationOnline* r : Roster())
        if (r->view == view) Destroy(r->gameObject());
}

void RoomNetworkManager::OnPlayerLeftRoom(std::int32_t) {
    // After the freeze a player who left keeps their entry in the list, so no seat moves and
    // nothing needs announcing.
    if (!frozen_) FollowSeat();
}

void RoomNetworkManager::OnMasterClientSwitched(std::int32_t newMaster) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    // Only the client that is now master deals, and only before play; a match in progress keeps
    // its cards.
    if (!client || !client->IsMasterClient() || !BeforePlay()) return;
    // The deal left with the old master (the server drops its buffered calls): this client deals
    // afresh, and the others replace what they took.
    Log("RoomNetworkManager: the master client left before the room was full; this client deals again");
    if (TableNetworkOnline* table = TableNetworkOnline::Instance) table->SetupBeforePlayGameOnlineForMasterClient();
}

void RoomNetworkManager::OnRpc(const net::RpcEvent& call) {
    if (call.name != RemoteCalls::Setup || call.view <= net::kSceneViewMax) return;
    InformationOnline* roster = nullptr;
    for (InformationOnline* r : Roster())
        if (r->view == call.view) roster = r;
    if (!roster) {
        LogWarning("RoomNetworkManager: \"Setup\" for view " + std::to_string(call.view) +
                   ", which holds no roster object; ignored");
        return;
    }
    const auto& a = call.args;
    // The size is tested first so that a[0] to a[3] exist, and the types before std::get, which
    // throws on a mismatch.
    if (a.size() != 4 || !std::holds_alternative<std::int32_t>(a[0]) || !std::holds_alternative<std::string>(a[1]) ||
        !std::holds_alternative<std::int32_t>(a[2]) || !std::holds_alternative<std::int32_t>(a[3])) {
        LogWarning("RoomNetworkManager: player " + std::to_string(call.sender) +
                   " sent \"Setup\" without a seat, name, rating and place; ignored");
        return;
    }
    const int announced = std::get<std::int32_t>(a[0]);
    if (!roster->Setup(call.sender, announced, std::get<std::string>(a[1]), std::get<std::int32_t>(a[2]),
                       std::get<std::int32_t>(a[3])))
        return;
    // The seat comes from the player list; an announcement can only agree with it. One that does
    // not is a player who moved down and has not said so yet, or a client that lies: either way
    // the list decides.
    const int seat = SeatOfActor(call.sender);
    // A sender without a seat gives -1 here, which also differs from a normal announcement and is
    // only logged.
    if (seat != announced)
        LogWarning("RoomNetworkManager: player " + std::to_string(call.sender) + " announced seat " +
                   std::to_string(announced) + ", but holds seat " + std::to_string(seat) +
                   " by the order of the room; the room's order holds");
}

}  // namespace vex
