#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "server/ClusterLobby.h"
#include "server/FrontSettings.h"
#include "server/HouseAds.h"
#include "server/RefusalLog.h"
#include "server/StaticFileServer.h"
#include "server/BusyGate.h"
#include "server/core/RoomCore.h"
#include "server/core/RoomSink.h"
#include "server/core/ServerSettings.h"

namespace vex::server {

class WebSocketConnection;

struct FrontStats {
    std::size_t webSockets = 0;    // open and closing WebSocket connections
    std::size_t httpSessions = 0;  // page connections (not upgraded)
    std::uint64_t accepted = 0;
    std::uint64_t protocolFailures = 0;             // connections failed for a frame-level fault
    std::uint64_t refusedPerAddress = 0;            // page connections answered 503: their address had too many
    std::uint64_t refusedPageCap = 0;               // ... the server had too many page connections
    std::uint64_t refusedNoDescriptors = 0;         // ... the process was out of descriptors
    std::uint64_t refusedBusy = 0;                  // responses answered 503: unsent responses held too much
    std::uint64_t droppedHeads = 0;                 // unfinished request heads dropped for a newcomer
    std::uint64_t refusedWebSocketsPerAddress = 0;  // upgrades closed 1013: their address had too many
    std::size_t unsentResponseBytes = 0;
};

// The server process: one I/O thread runs the acceptor, the page server, every WebSocket connection
// and the room core's timer. Frames leave in batches: messages queued while handling one round of
// readiness events are written with one system call per connection.
class RoomServer : private RoomSink {
public:
    RoomServer(FrontSettings front, ServerSettings core);
    ~RoomServer() override;
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds and listens; false with a plain reason when the address cannot be used.
    bool Listen(std::string& error);
    std::uint16_t Port() const { return boundPort_; }
    const StaticFileServer& Files() const { return files_; }
    const HouseAds& Ads() const { return ads_; }

    // Joins a cluster's lobby in Redis (after Listen, before Run). Without it the server stands alone.
    void JoinCluster(ClusterLobby::Settings settings);
    const ClusterLobby* Lobby() const { return lobby_.get(); }

    // Runs until Stop() or, when enabled, SIGINT/SIGTERM; then closes every connection.
    void Run(bool handleSignals);
    // Thread-safe.
    void Stop();

    // Snapshot; call from the I/O thread (or after Run returned).
    FrontStats Stats() const;
    RoomCoreStats CoreStats() const { return core_->Stats(); }
    // Counters and the heap bytes in use (the allocator's own count, which does not stay high after
    // a crowd left the way resident memory does), as one JSON object.
    std::string StatusJson() const;

    // ---- used by the connection classes (I/O thread only) ----
    boost::asio::io_context& Context() { return io_; }
    const FrontSettings& Front() const { return front_; }
    const ServerSettings& CoreSettings() const { return coreSettings_; }
    RoomCore& Core() { return *core_; }
    double Now() const;
    void AdoptWebSocket(boost::asio::ip::tcp::socket socket, std::string leftover, std::string address);
    // Page connections register how to close them (on shutdown, past their deadline, or dropped for a
    // newcomer) and where they come from.
    std::uint64_t HttpSessionStarted(std::function<void()> close, std::string address);
    void HttpSessionEnded(std::uint64_t id);
    // `why` names the limit that closes the connection at that time (for the refusal log).
    void SetHttpDeadline(std::uint64_t id, double at, const char* why);
    // The connection waits for a request head (it may be dropped for a newcomer) until HeadDone.
    // Returns how long the head may take: less while the page slots fill.
    double HeadStarted(std::uint64_t id);
    void HeadDone(std::uint64_t id);
    // Every refusal of the front: counted by kind and logged with the peer's address (rate-limited).
    void NoteRefusal(std::string_view kind, std::string_view address, std::string_view detail);
    void CountHttpStatus(int status) { ++httpStatuses_[status]; }
    bool TrustedProxy(std::string_view address) const;
    void CountCloseCode(std::uint16_t code) { ++closeCodes_[code]; }
    void CountMessageIn() { busyGate_.CountMessage(); }
    // Closes the socket in a later turn, a bounded batch of sockets per turn.
    void RetireSocket(boost::asio::ip::tcp::socket socket);
    // Bytes held by unsent page responses of their own; Reserve is false when they would pass the cap.
    bool ReserveResponseBytes(std::size_t bytes);
    void ReleaseResponseBytes(std::size_t bytes) { unsentResponseBytes_ -= bytes; }
    std::size_t ResponseBudget() const {
        return front_.maxUnsentResponseBytes > unsentResponseBytes_
                   ? front_.maxUnsentResponseBytes - unsentResponseBytes_
                   : 0;
    }
    void CountBusyRefusal() { ++refusedBusy_; }
    void MarkDirty(WebSocketConnection* connection);
    void QueueDisconnect(WebSocketConnection* connection);
    void AddClosing(ConnId id) { closing_.push_back(id); }
    void ConnectionGone(WebSocketConnection* connection);
    // The connection has more to read than one turn allows: it gets its next turn from the busy line.
    void WaitTurn(WebSocketConnection* connection);
    void CountProtocolFailure(std::string_view address, std::uint16_t code);
    char* Scratch() { return scratch_.data(); }
    std::size_t ScratchSize() const { return scratch_.size(); }

private:
    std::size_t Send(ConnId conn, const SharedBytes& bytes) override;
    void Close(ConnId conn, net::CloseCode code, std::string_view reason) override;

    WebSocketConnection* Find(ConnId id) const;
    void Accept();
    void RefuseWithSpare();
    void Refuse(boost::asio::ip::tcp::socket& socket, std::string_view text);
    void PostTeardown();
    void Teardown();
    void DropOldestHead();
    void ScheduleTick();
    void OnTick();
    void ReturnFreeMemory();
    void Flush();
    void PostFlush();
    void FlushDeferred();
    void RunBusyTurns();
    void BeginShutdown();
    void CloseHttpSessions();

    FrontSettings front_;
    ServerSettings coreSettings_;
    boost::asio::io_context io_{1};
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer tickTimer_;
    boost::asio::steady_timer acceptRetryTimer_;
    boost::asio::steady_timer shutdownTimer_;
    boost::asio::steady_timer combineTimer_;
    boost::asio::signal_set signals_;
    StaticFileServer files_;
    HouseAds ads_;
    // A lobby answer cuts the pause between rounds short: a player waiting on Redis should not also
    // wait out the I/O thread's pause. Set from the lobby's thread, which posts until it stops: so
    // declared before lobby_.
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    bool answerPosted_ = false;
    std::unique_ptr<RoomCore> core_;
    std::unique_ptr<ClusterLobby> lobby_;  // after core_: it goes first
    std::uint16_t boundPort_ = 0;

    // Connection ids: slot index in the low half, a generation in the high half, so a late event for
    // a closed connection never reaches a newer one in the same slot. Generations start at 1.
    std::vector<std::shared_ptr<WebSocketConnection>> slots_;
    std::vector<std::uint32_t> generations_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t webSockets_ = 0;
    std::size_t httpSessions_ = 0;
    std::uint64_t nextHttpSession_ = 1;
    struct PageEntry {
        std::function<void()> close;
        std::string address;
        double deadline = 1e300;
        const char* why = "idle";
        bool inHead = false;
        bool dropped = false;                     // closed for a newcomer; its slot is free already
        std::list<std::uint64_t>::iterator head;  // in heads_ while inHead
    };
    std::unordered_map<std::uint64_t, PageEntry> httpSessionsById_;
    std::unordered_map<std::string, std::size_t> pagesPerAddress_;
    // Connections waiting for a request head, oldest wait first (the clock only goes forward, so
    // appending keeps the order).
    std::list<std::uint64_t> heads_;
    std::size_t droppedPending_ = 0;  // dropped sessions whose handlers have not ended them yet
    std::unordered_map<std::string, std::size_t> webSocketsPerAddress_;
    RefusalLog refusals_;
    std::map<int, std::uint64_t> httpStatuses_;
    std::map<std::uint16_t, std::uint64_t> closeCodes_;
    std::uint64_t droppedHeads_ = 0;
    std::uint64_t refusedWebSocketsPerAddress_ = 0;
    std::deque<std::uint64_t> expired_;  // page connections past their deadline, closed in batches
    std::deque<boost::asio::ip::tcp::socket> retiring_;
    bool teardownPosted_ = false;
    bool running_ = false;  // inside Run
    int spareFd_ = -1;      // given up when out of descriptors, so that a waiting connection can be refused
    std::size_t unsentResponseBytes_ = 0;
    std::uint64_t refusedPerAddress_ = 0;
    std::uint64_t refusedPageCap_ = 0;
    std::uint64_t refusedNoDescriptors_ = 0;
    std::uint64_t refusedBusy_ = 0;
    std::uint64_t accepted_ = 0;
    std::uint64_t protocolFailures_ = 0;

    std::vector<std::shared_ptr<WebSocketConnection>> dirty_;
    std::vector<std::shared_ptr<WebSocketConnection>> deferred_;  // written to very recently; flushed by combineTimer_
    bool combineArmed_ = false;
    BusyGate busyGate_;
    std::vector<std::shared_ptr<WebSocketConnection>> pendingDisconnects_;
    std::vector<std::shared_ptr<WebSocketConnection>> retired_;  // closed; released after the current handler
    std::deque<std::shared_ptr<WebSocketConnection>> busy_;      // connections waiting for their next read turn
    bool busyPosted_ = false;
    std::vector<ConnId> closing_;  // connections waiting for the peer to hang up after our close frame
    bool flushPosted_ = false;
    bool stopping_ = false;
    std::atomic<bool> stopRequested_{false};
    std::vector<char> scratch_;
    double lastTrim_ = 0;
};

}  // namespace vex::server
