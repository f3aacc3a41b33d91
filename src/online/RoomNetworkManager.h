#pragma once
#include <cstdint>
#include <vector>

#include "platform/ComponentOf.h"
#include "platform/EngineRef.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/network/NetworkListener.h"

namespace vex {

class InformationOnline;

// Turns a room into a seated table: the master client deals, every client makes its roster
// object, announces its seat and turns the table so that its own hand is at the bottom. The seats
// are not chosen but derived: seat k is the k-th actor of the room's player list (join order, the
// same on every client because every client takes the service's events in one order), and the
// list freezes when the room closes full. Two clients can therefore never claim one seat, and a
// seat past the room's size does not exist. Keeps the player count the search depends on, and
// answers for who owns which seat.
class RoomNetworkManager : public ComponentOf<RoomNetworkManager>, public net::NetworkListener {
public:
    static inline EngineRef<RoomNetworkManager> Instance;

    int countPlayer = 0;
    Ref<GameObject> informationOnline;  // the roster object template (scene setting)
    float time = 0;
    Ref<InformationOnline> informationOnlineHandle;
    Ref<GameObject> goHandle;
    std::vector<int> listIdActive;
    std::vector<InformationOnline*> informationOnlines;
    InformationOnline* info = nullptr;
    RoutineHandle cHandleObJoinedRoom;

    static constexpr float kSeatChoiceWait = 0.75f;  // before the roster object is made
    static constexpr float kCountRefresh = 0.04f;
    static constexpr const char* kNoName = "YOU";  // the own seat's name when none is stored

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    Routine HandleObJoinedRoom();

    // The actor of a seat: the seat-th actor of the player list (frozen once the room closed
    // full); 0 when nobody holds it.
    std::int32_t OwnerOfSeat(int seat) const;
    // The seat this actor holds (its place in that list), or -1.
    int SeatOfActor(std::int32_t actor) const;
    // Freezes the seats: from now on they are those of this player list, whoever leaves.
    void FreezeSeats(const std::vector<std::int32_t>& players);
    bool seatsFrozen() const { return frozen_; }
    // The roster objects of the scene, in creation order.
    std::vector<InformationOnline*> Roster() const;

    void OnJoinedRoom() override;
    void OnInstantiate(std::int32_t view, std::string_view templateName, std::int32_t owner) override;
    void OnObjectDestroyed(std::int32_t view) override;
    void OnMasterClientSwitched(std::int32_t newMaster) override;
    void OnPlayerLeftRoom(std::int32_t actor) override;
    void OnRpc(const net::RpcEvent& call) override;

private:
    InformationOnline* MakeRoster(std::int32_t view, std::int32_t owner);
    // This client's seat as the player list gives it (-1 outside a room or past its size).
    int ChooseSeat();
    void ClaimSeat(int seat);
    void ShowSeatMarker(int seat);
    // Before the seats freeze, a player who left moves the later ones down: our seat follows and
    // is announced again, so that the roster always agrees with the list.
    void FollowSeat();
    const std::vector<std::int32_t>& SeatList() const;

    int claimedSeat_ = -1;
    bool frozen_ = false;
    std::vector<std::int32_t> frozenSeats_;
    Ref<GameObject> shownMarker_;
};

}  // namespace vex
