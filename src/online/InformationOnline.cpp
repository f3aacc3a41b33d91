/*
 * Sends a player's seat, name and rating to the room, and checks such announcements on arrival.
 * Setup_RPC only sends; the fields change when Setup accepts the call.
 */
#include "online/InformationOnline.h"

#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "platform/Log.h"

namespace vex {

bool InformationOnline::Setup(std::int32_t sender, int idPlayerArg, std::string namePlayerArg, int eloArg, int posArg) {
    // Only the owner may fill in its roster object, so one player cannot claim a seat in another's
    // name.
    if (sender != owner) {
        LogWarning("InformationOnline: player " + std::to_string(sender) +
                   " announced a seat on the roster of player " + std::to_string(owner) + "; ignored");
        return false;
    }
    // Checked before the first assignment, so a refused call leaves the earlier values whole.
    if (idPlayerArg < 0 || idPlayerArg > 3) {
        LogWarning("InformationOnline: player " + std::to_string(sender) + " announced seat " +
                   std::to_string(idPlayerArg) + ", which no table has; ignored");
        return false;
    }
    idPlayer = idPlayerArg;
    namePlayer = std::move(namePlayerArg);
    elo = eloArg;
    pos = posArg;
    return true;
}

// Without a client nothing is sent and nothing is stored locally.
void InformationOnline::Setup_RPC(int idPlayerArg, const std::string& namePlayerArg, int eloArg, int posArg) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client) return;
    client->Rpc(view, RemoteCalls::Setup, net::RpcTarget::AllViaServerBuffered,
                {std::int32_t{idPlayerArg}, namePlayerArg, std::int32_t{eloArg}, std::int32_t{posArg}});
}

}  // namespace vex
