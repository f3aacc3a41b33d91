/*
 * Plays one simulated player against the room server over a WebSocket. Start opens the socket and
 * sends the HTTP upgrade request and the hello in one go; after that, arriving bytes drive the
 * code. OnBytes strips the upgrade answer, cuts the stream into frames and hands each message to
 * OnMessage, which answers pings, retries a failed join and tells the worker of readiness, joins,
 * deliveries and errors. Join and Send both go out through SendMessage. The callbacks share
 * closing_, which keeps a deliberate Close from being reported as an error.
 */
#include "WsLoadClient.h"

#include <cstring>

#include "LoadWorker.h"
#include "platform/network/Protocol.h"
#include "platform/network/ProtocolCodec.h"
#include "server/WebSocketFrameWriter.h"

namespace vex::server {

namespace {

using Json = net::Json;

// Send indexes this by the numeric value of LoadMessage, so the order must follow that enum;
// OnMessage accepts the same range, 0 to 2.
constexpr const char* kCallNames[] = {"PlayACard", "RequestAllClient_IdTurnPlayerCheck", "SetIdTurnPlayerCheck"};
// Each retry waits 20 ms, so a player tries for at least 2 s: the 101st refusal is the one that
// reports the error.
constexpr int kMaxJoinAttempts = 100;

}  // namespace

// The mask generator starts from room and seat in wrapping unsigned arithmetic, so a repeated run
// uses the same keys: room 0, seat 0 starts at 1, and room 0, seat 2 at 2 * 40503 + 1 = 81007.
WsLoadClient::WsLoadClient(LoadWorker& worker, int room, int seat)
    : LoadClient(worker, room, seat),
      socket_(worker.Context()),
      parser_(WebSocketFrameParser::Role::Client, 1 << 20),
      mask_(static_cast<std::uint32_t>(room) * 2654435761u + static_cast<std::uint32_t>(seat) * 40503u + 1u) {}

void WsLoadClient::Start() {
    const LoadPlan& plan = worker_.Plan();
    socket_.Connect(
        worker_.NextSource(), worker_.Target(room_),
        [this, &plan] {
            // The upgrade request and the hello go together; the server keeps bytes that follow the request.
            std::string request = "GET " + plan.path + " HTTP/1.1\r\nHost: " + plan.host + ":" +
                                  std::to_string(plan.port) +
                                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
            socket_.Write(request);
            SendMessage(net::ProtocolCodec::Encode(
                Json{{"t", net::msg::kHello}, {"v", net::kProtocolVersion}, {"game", "vexolune-loadtest"}}));
        },
        [this](char* data, std::size_t size) { OnBytes(data, size); },
        [this](const std::string& what) {
            if (!closing_) worker_.OnError(*this, what);
        });
}

void WsLoadClient::SendMessage(const std::string& encoded) {
    unsigned char key[4];
    // Steps a linear congruential generator to get the next frame's key: from state 1 the first is
    // 1664525 + 1013904223 = 1015568748. The WebSocket protocol requires client frames to be
    // masked.
    mask_ = mask_ * 1664525u + 1013904223u;
    std::memcpy(key, &mask_, 4);
    std::string frame;
    // 14 bytes cover the longest frame header: 2 fixed, 8 of extended length and 4 of mask key.
    frame.reserve(encoded.size() + 14);
    WebSocketFrameWriter::Append(frame, WebSocketFrameWriter::kBinary, encoded, true, key);
    socket_.Write(frame);
}

void WsLoadClient::Join(bool opener) {
    // The opener creates a room that shows loadRoom in the lobby; the others ask for a random room
    // with the same value, which brings the seats of one load room together.
    const Json props = {{"loadRoom", room_}};
    if (opener) {
        SendMessage(net::ProtocolCodec::Encode(
            Json{{"t", net::msg::kCreate}, {"max", 4}, {"props", props}, {"lobby", Json::array({"loadRoom"})}}));
    } else {
        SendMessage(net::ProtocolCodec::Encode(Json{{"t", net::msg::kJoinRandom}, {"props", props}, {"max", 4}}));
    }
}

void WsLoadClient::Send(LoadMessage kind, std::int32_t stamp) {
    const int value = static_cast<int>(kind);
    SendMessage(net::ProtocolCodec::Encode(Json{{"t", net::msg::kRpc},
                                                {"view", 1},
                                                {"name", kCallNames[value]},
                                                {"target", static_cast<int>(net::RpcTarget::AllViaServer)},
                                                {"args", Json::array({seat_, value, stamp})}}));
}

void WsLoadClient::Close() {
    closing_ = true;
    // Destroying the timer cancels a pending wait; its handler then gets an error code and does
    // not call Join.
    retry_.reset();
    socket_.Close();
}

void WsLoadClient::OnBytes(char* data, std::size_t size) {
    std::string joined;
    // Bytes of an unfinished answer or frame go in front of the new ones. joined must live until
    // the function ends, since data points into it from here on.
    if (!leftover_.empty()) {
        joined.swap(leftover_);
        joined.append(data, size);
        data = joined.data();
        size = joined.size();
    }
    if (!upgraded_) {
        std::string_view view(data, size);
        const std::size_t end = view.find("\r\n\r\n");
        if (end == std::string_view::npos) {
            if (size > 4096) return worker_.OnError(*this, "upgrade answer too long");
            leftover_.assign(data, size);
            return;
        }
        if (view.rfind("HTTP/1.1 101", 0) != 0) {
            socket_.Close();
            return worker_.OnError(*this, "upgrade refused: " + std::string(view.substr(0, view.find('\r'))));
        }
        upgraded_ = true;
        // Skips the blank line as well, so frames that came in the same read as the upgrade answer
        // are parsed at once.
        data += end + 4;
        size -= end + 4;
    }
    while (size > 0) {
        WebSocketEvent event;
        const std::size_t used = parser_.Next(data, size, event);
        switch (event.kind) {
            case WebSocketEvent::Kind::Message: OnMessage(event.payload); break;
            case WebSocketEvent::Kind::Close:
                socket_.Close();
                if (!closing_)
                    worker_.OnError(*this, "closed by the server with code " + std::to_string(event.closeCode));
                return;
            case WebSocketEvent::Kind::Fail:
                socket_.Close();
                return worker_.OnError(*this, "bad frame from the server");
            default: break;
        }
        if (used == 0) break;
        data += used;
        size -= used;
    }
    if (size > 0) leftover_.assign(data, size);
}

void WsLoadClient::OnMessage(std::string_view payload) {
    Json m;
    if (!net::ProtocolCodec::Decode(payload, m)) return worker_.OnError(*this, "undecodable message");
    const std::string_view type = net::ProtocolCodec::TypeOf(m);
    if (type == net::msg::kRpc) {
        // These checks mirror the [seat, kind, stamp] array built in Send. The range test on kind
        // has to come before the cast to LoadMessage.
        const auto args = m.find("args");
        if (args == m.end() || !args->is_array() || args->size() != 3 || !(*args)[1].is_number_integer() ||
            !(*args)[2].is_number_integer()) {
            return worker_.OnError(*this, "unexpected call");
        }
        const int kind = (*args)[1].get<int>();
        const std::int32_t stamp = (*args)[2].get<std::int32_t>();
        if (kind < 0 || kind > 2) return worker_.OnError(*this, "unexpected call");
        worker_.OnDelivery(*this, static_cast<LoadMessage>(kind), stamp);
    } else if (type == net::msg::kPing) {
        SendMessage(net::ProtocolCodec::Encode(Json{{"t", net::msg::kPong}}));
    } else if (type == net::msg::kWelcome) {
        worker_.OnReady(*this);
    } else if (type == net::msg::kJoined) {
        worker_.OnJoined(*this);
    } else if (type == net::msg::kJoinRandomFailed) {
        // The opener's room is not listed yet (or is full): try again shortly, a bounded number of times.
        if (++joinAttempts_ > kMaxJoinAttempts) return worker_.OnError(*this, "no room to join");
        retry_ = std::make_unique<boost::asio::steady_timer>(worker_.Context(), std::chrono::milliseconds(20));
        retry_->async_wait([this](const boost::system::error_code& ec) {
            if (!ec && !closing_) Join(false);
        });
    } else if (type == net::msg::kError || type == net::msg::kCreateFailed) {
        std::string code;
        if (auto it = m.find("code"); it != m.end() && it->is_string()) code = it->get<std::string>();
        worker_.OnError(*this, "server refused: " + std::string(type) + " " + code);
    }
}

}  // namespace vex::server
