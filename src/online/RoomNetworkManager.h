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
// object, claims the lowest free seat, announces it and turns the table so that its own hand is at
// the bottom. Keeps the player count the search depends on, and answers for who owns which seat.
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

    static constexpr float kSeatChoiceWait = 0.75f;
    static constexpr float kCountRefresh = 0.04f;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    Routine HandleObJoinedRoom();

    // The actor whose claim of seat holds: the lowest actor among the roster objects claiming it
    // (two clients may claim one seat at once); 0 when nobody holds it.
    std::int32_t OwnerOfSeat(int seat) const;
    // The seat this actor holds, or -1.
    int SeatOfActor(std::int32_t actor) const;
    // The roster objects of the scene, in creation order.
    std::vector<InformationOnline*> Roster() const;

    void OnJoinedRoom() override;
    void OnInstantiate(std::int32_t view, std::string_view templateName, std::int32_t owner) override;
    void OnObjectDestroyed(std::int32_t view) override;
    void OnMasterClientSwitched(std::int32_t newMaster) override;
    void OnRpc(const net::RpcEvent& call) override;

private:
    InformationOnline* MakeRoster(std::int32_t view, std::int32_t owner);
    // The lowest seat that no roster object but this client's own claims.
    int ChooseSeat();
    void ClaimSeat(int seat);
    void ShowSeatMarker(int seat);
    // A claim of our seat by a lower actor: we choose again and announce the new seat.
    void ResolveSeatClaims();

    int claimedSeat_ = -1;
    Ref<GameObject> shownMarker_;
};

}  // namespace vex
