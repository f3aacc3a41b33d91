/*
 * Passes each call of the public room core straight to one RoomRegistry, which holds all the state
 * and makes the decisions. Nothing is checked, locked or cached on the way, so the caller's rule
 * of one call at a time applies to the registry as it stands.
 */
#include "server/core/RoomCore.h"

#include "server/core/RoomRegistry.h"

namespace vex::server {

RoomCore::RoomCore(ServerSettings settings, RoomSink& sink)
    : impl_(std::make_unique<RoomRegistry>(std::move(settings), sink)) {}
// Defaulted here and not in the header, because unique_ptr must see the complete RoomRegistry to
// delete it and the header only declares that class.
RoomCore::~RoomCore() = default;

bool RoomCore::Connect(ConnId conn, double now, std::string_view peer) { return impl_->Connect(conn, now, peer); }
void RoomCore::OnMessage(ConnId conn, std::string_view bytes, double now) { impl_->OnMessage(conn, bytes, now); }
void RoomCore::Disconnect(ConnId conn, double now) { impl_->Disconnect(conn, now); }
void RoomCore::Tick(double now) { impl_->Tick(now); }
bool RoomCore::OnPingFrame(ConnId conn, double now) { return impl_->OnPingFrame(conn, now); }
void RoomCore::SetLobby(LobbyHooks* lobby) { impl_->SetLobby(lobby); }
void RoomCore::SearchDone(ConnId conn, std::uint64_t search, const LobbyAnswer& answer, double now) {
    impl_->SearchDone(conn, search, answer, now);
}
void RoomCore::TicketChecked(ConnId conn, std::uint64_t search, const std::string& room, double now) {
    impl_->TicketChecked(conn, search, room, now);
}
void RoomCore::SetReferee(RoomReferee* referee) { impl_->SetReferee(referee); }
void RoomCore::SetLog(LogFn log) { impl_->SetLog(std::move(log)); }
const ServerSettings& RoomCore::Settings() const { return impl_->Settings(); }
RoomCoreStats RoomCore::Stats() const { return impl_->Stats(); }

}  // namespace vex::server
