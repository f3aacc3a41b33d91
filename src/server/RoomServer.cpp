#include "server/RoomServer.h"

#include <boost/asio/post.hpp>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <sstream>
#include <malloc.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "server/HttpSession.h"
#include "server/WebSocketConnection.h"
#include "platform/network/Protocol.h"

namespace vex::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
constexpr std::uint32_t kSlotBits = 32;
constexpr std::size_t kScratchBytes = 64 * 1024;
// How long the busy connections' turns may hold the thread before new readiness events, timers and
// writes get their go: what a quiet room waits at most per round while others flood.
constexpr double kBusyRoundSeconds = 0.001;

std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

std::string BusyResponse(std::string_view text) {
    const std::string body = std::string(text) + "\n";
    return "HTTP/1.1 503 Service Unavailable\r\nServer: vexolune-server\r\nContent-Type: text/plain; "
           "charset=utf-8\r\nCache-Control: no-store\r\nRetry-After: 5\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Best effort: a fresh socket's send buffer takes a short answer whole, and a peer that is gone is
// no matter.
void SendAndHangUp(int fd, const std::string& bytes) {
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
}

// Closing a socket with unread bytes resets the connection, and the reset can overtake the answer
// just sent: read what has already arrived (the request) so that the close is an orderly one.
void DrainUnread(int fd) {
    char sink[4096];
    for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {}
}
}  // namespace

RoomServer::RoomServer(FrontSettings front, ServerSettings core)
    : front_(std::move(front)),
      coreSettings_(std::move(core)),
      acceptor_(io_),
      tickTimer_(io_),
      acceptRetryTimer_(io_),
      shutdownTimer_(io_),
      combineTimer_(io_),
      signals_(io_),
      files_(front_.webRoot, front_.maxWebRootBytes),
      ads_(front_.adsOn, front_.adUnit),
      core_(std::make_unique<RoomCore>(coreSettings_, static_cast<RoomSink&>(*this))),
      refusals_([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }),
      busyGate_(front_.busyAbovePerSecond),
      scratch_(kScratchBytes) {
    // The room core names connections by id; the log says whose they are too.
    core_->SetLog([this](std::string_view line) {
        std::string out(line);
        const std::size_t at = out.find("conn ");
        if (at != std::string::npos) {
            std::size_t end = at + 5;
            while (end < out.size() && end < at + 25 && out[end] >= '0' && out[end] <= '9') ++end;
            if (end > at + 5) {
                const WebSocketConnection* connection =
                    Find(std::strtoull(out.substr(at + 5, end - at - 5).c_str(), nullptr, 10));
                if (connection != nullptr) out.insert(end, " (" + connection->Address() + ")");
            }
        }
        std::fprintf(stderr, "room-core: %s\n", out.c_str());
    });
}

RoomServer::~RoomServer() {
    // A destructor cannot pass a failure on: one during shutdown (a cancel, a last handler) is said
    // and the process goes on ending.
    try {
        if (lobby_) core_->SetLobby(nullptr);
        lobby_.reset();
        // Sockets first, while the core they report to still exists; then let the cancelled waits run.
        boost::system::error_code ec;
        acceptor_.close(ec);
        tickTimer_.cancel();
        acceptRetryTimer_.cancel();
        shutdownTimer_.cancel();
        combineTimer_.cancel();
        signals_.cancel(ec);
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i]) slots_[i]->Abort();
        }
        CloseHttpSessions();
        io_.restart();
        io_.poll();
        retiring_.clear();
        if (spareFd_ >= 0) ::close(spareFd_);
        slots_.clear();
        dirty_.clear();
        deferred_.clear();
        pendingDisconnects_.clear();
        retired_.clear();
        busy_.clear();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "room-server: shutdown did not finish cleanly: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "room-server: shutdown did not finish cleanly: unknown error\n");
    }
}

double RoomServer::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool RoomServer::Listen(std::string& error) {
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(front_.host, ec);
    if (ec) {
        error = "not an IP address: " + front_.host;
        return false;
    }
    const tcp::endpoint endpoint(address, front_.port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + front_.host + ":" + std::to_string(front_.port) + ": " + ec.message();
        return false;
    }
    // Accepting by hand when out of descriptors must not block.
    if (!ec) acceptor_.non_blocking(true, ec);
    if (ec) {
        error = "cannot listen on " + front_.host + ":" + std::to_string(front_.port) + ": " + ec.message();
        return false;
    }
    boundPort_ = acceptor_.local_endpoint(ec).port();
    if (spareFd_ < 0) spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return true;
}

void RoomServer::JoinCluster(ClusterLobby::Settings settings) {
    auto log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    lobby_ = std::make_unique<ClusterLobby>(
        std::move(settings),
        [this](std::function<void()> call) {
            asio::post(io_, std::move(call));
            {
                std::lock_guard<std::mutex> lock(pauseMutex_);
                answerPosted_ = true;
            }
            pauseWake_.notify_one();
        },
        [this](ConnId conn, std::uint64_t search, const LobbyAnswer& answer) {
            core_->SearchDone(conn, search, answer, Now());
        },
        [this](ConnId conn, std::uint64_t search, const std::string& room) {
            core_->TicketChecked(conn, search, room, Now());
        },
        log);
    core_->SetLobby(lobby_.get());
}

void RoomServer::Run(bool handleSignals) {
    if (handleSignals) {
        signals_.add(SIGINT);
        signals_.add(SIGTERM);
        signals_.async_wait([this](const boost::system::error_code& ec, int) {
            if (!ec) BeginShutdown();
        });
    }
    Accept();
    ScheduleTick();
    // Stop() may come from another thread before or while running.
    if (stopRequested_) asio::post(io_, [this] { BeginShutdown(); });
    running_ = true;
    if (front_.batchSeconds <= 0) {
        io_.run();
    } else {
        // Take events in rounds a short pause apart instead of waking for each one: fewer wake-ups,
        // and messages for one connection that arrive together leave in one segment. When a round
        // finds nothing to do, block until something happens. (Handling each event as it came while
        // quiet let a lobby's answer fall behind the next request: the cross-server limits lagged.)
        const auto pause = Seconds(front_.batchSeconds);
        while (!io_.stopped()) {
            // Sockets to close go a batch per round, behind everything that became ready meanwhile.
            if (teardownPosted_) Teardown();
            if (io_.poll() == 0 && !teardownPosted_) {
                io_.run_one();
                continue;
            }
            std::unique_lock<std::mutex> lock(pauseMutex_);
            pauseWake_.wait_for(lock, pause, [this] { return answerPosted_; });
            answerPosted_ = false;
        }
    }
    running_ = false;
    io_.restart();
}

void RoomServer::Stop() {
    stopRequested_ = true;
    asio::post(io_, [this] { BeginShutdown(); });
}

void RoomServer::BeginShutdown() {
    if (stopping_) return;
    stopping_ = true;
    boost::system::error_code ec;
    acceptor_.close(ec);
    acceptRetryTimer_.cancel();
    signals_.cancel();
    for (auto& connection : slots_) {
        if (connection)
            connection->BeginClose(static_cast<std::uint16_t>(net::CloseCode::GoingAway), "server shutting down");
    }
    CloseHttpSessions();
    Flush();
    shutdownTimer_.expires_after(Seconds(front_.shutdownGraceSeconds));
    shutdownTimer_.async_wait([this](const boost::system::error_code&) { io_.stop(); });
}

void RoomServer::Accept() {
    acceptor_.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
        if (stopping_) return;
        if (ec) {
            if (ec == asio::error::operation_aborted) return;
            if (ec.value() == EMFILE || ec.value() == ENFILE) {
                RefuseWithSpare();
                return;
            }
            // A transient fault: say so once per pause and retry shortly.
            std::fprintf(stderr, "accept failed: %s; retrying in 100 ms\n", ec.message().c_str());
            acceptRetryTimer_.expires_after(std::chrono::milliseconds(100));
            acceptRetryTimer_.async_wait([this](const boost::system::error_code& e) {
                if (!e) Accept();
            });
            return;
        }
        ++accepted_;
        boost::system::error_code e;
        const auto remote = socket.remote_endpoint(e);
        std::string address = e ? std::string("unknown") : remote.address().to_string();
        const auto it = pagesPerAddress_.find(address);
        // An address at its own cap cannot push others out; with every slot held, the oldest wait for a
        // request head makes room, so that a client that sends its request promptly always gets in.
        if (it != pagesPerAddress_.end() && it->second >= front_.maxPageConnectionsPerAddress &&
            !TrustedProxy(address)) {
            ++refusedPerAddress_;
            NoteRefusal("page connections per address", address,
                        "503, over the cap of " + std::to_string(front_.maxPageConnectionsPerAddress));
            Refuse(socket, "Too many connections from your address");
        } else {
            if (httpSessions_ - droppedPending_ >= front_.maxPageConnections) DropOldestHead();
            if (httpSessions_ - droppedPending_ >= front_.maxPageConnections) {
                ++refusedPageCap_;
                NoteRefusal(
                    "page connection cap", address,
                    "503, every one of " + std::to_string(front_.maxPageConnections) + " slots busy with an answer");
                Refuse(socket, "Server busy, try again shortly");
            } else {
                HttpSession::Start(*this, std::move(socket), std::move(address));
            }
        }
        Accept();
    });
}

void RoomServer::Refuse(tcp::socket& socket, std::string_view text) {
    CountHttpStatus(503);
    SendAndHangUp(socket.native_handle(), BusyResponse(text));
    RetireSocket(std::move(socket));
}

void RoomServer::RefuseWithSpare() {
    // Out of descriptors: the waiting connections would sit unanswered until some close. Give up the
    // spare descriptor, take them one by one and refuse each in plain words, then take the spare back.
    std::size_t refused = 0;
    if (spareFd_ >= 0) {
        ::close(spareFd_);
        spareFd_ = -1;
        static const std::string kOut = BusyResponse("Server full, try again shortly");
        while (refused < front_.closeBatch) {
            const int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) break;
            SendAndHangUp(fd, kOut);
            DrainUnread(fd);
            ::close(fd);
            ++refused;
        }
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    refusedNoDescriptors_ += refused;
    httpStatuses_[503] += refused;
    if (refused > 0) NoteRefusal("out of descriptors", "(not read)", "503, " + std::to_string(refused) + " refused");
    if (refused > 0 && spareFd_ >= 0) {
        asio::post(io_, [this] {
            if (!stopping_) Accept();
        });
        return;
    }
    std::fprintf(stderr, "accept failed: out of descriptors%s; retrying in 100 ms\n",
                 spareFd_ < 0 ? " (no spare descriptor left to refuse with)" : "");
    acceptRetryTimer_.expires_after(std::chrono::milliseconds(100));
    acceptRetryTimer_.async_wait([this](const boost::system::error_code& e) {
        if (!e) Accept();
    });
}

void RoomServer::NoteRefusal(std::string_view kind, std::string_view address, std::string_view detail) {
    refusals_.Note(kind, address, detail, Now());
}

bool RoomServer::TrustedProxy(std::string_view address) const {
    for (const std::string& proxy : front_.trustedProxies) {
        if (proxy == address) return true;
    }
    return false;
}

void RoomServer::CountProtocolFailure(std::string_view address, std::uint16_t code) {
    ++protocolFailures_;
    NoteRefusal("websocket frame", address, "closed " + std::to_string(code));
}

void RoomServer::DropOldestHead() {
    if (heads_.empty()) return;
    const std::uint64_t id = heads_.front();
    const auto it = httpSessionsById_.find(id);
    heads_.pop_front();
    if (it == httpSessionsById_.end()) return;
    PageEntry& entry = it->second;
    entry.inHead = false;
    entry.dropped = true;
    ++droppedPending_;
    ++droppedHeads_;
    NoteRefusal("oldest request head dropped", entry.address, "every page slot held; a newcomer took its slot");
    const std::function<void()> close = entry.close;  // ends the pending read; the session ends after it
    close();
}

double RoomServer::HeadStarted(std::uint64_t id) {
    const auto it = httpSessionsById_.find(id);
    if (it == httpSessionsById_.end()) return front_.httpHeadSeconds;
    PageEntry& entry = it->second;
    if (!entry.inHead && !entry.dropped) {
        entry.inHead = true;
        entry.head = heads_.insert(heads_.end(), id);
    }
    // Past half the slots, the time a head may take shrinks with the slots left.
    const double held = static_cast<double>(httpSessions_ - droppedPending_);
    const double fill = front_.maxPageConnections == 0 ? 1 : held / static_cast<double>(front_.maxPageConnections);
    const double full = std::min(front_.httpHeadSecondsWhenFull, front_.httpHeadSeconds);
    if (fill <= 0.5) return front_.httpHeadSeconds;
    const double share = std::min(1.0, (fill - 0.5) * 2);
    return front_.httpHeadSeconds - (front_.httpHeadSeconds - full) * share;
}

void RoomServer::HeadDone(std::uint64_t id) {
    const auto it = httpSessionsById_.find(id);
    if (it == httpSessionsById_.end() || !it->second.inHead) return;
    heads_.erase(it->second.head);
    it->second.inHead = false;
}

std::uint64_t RoomServer::HttpSessionStarted(std::function<void()> close, std::string address) {
    ++httpSessions_;
    const std::uint64_t id = nextHttpSession_++;
    ++pagesPerAddress_[address];
    PageEntry entry;
    entry.close = std::move(close);
    entry.address = std::move(address);
    httpSessionsById_.emplace(id, std::move(entry));
    return id;
}

void RoomServer::HttpSessionEnded(std::uint64_t id) {
    const auto it = httpSessionsById_.find(id);
    if (it == httpSessionsById_.end()) return;
    --httpSessions_;
    if (it->second.inHead) heads_.erase(it->second.head);
    if (it->second.dropped) --droppedPending_;
    const auto count = pagesPerAddress_.find(it->second.address);
    if (count != pagesPerAddress_.end() && --count->second == 0) pagesPerAddress_.erase(count);
    httpSessionsById_.erase(it);
}

void RoomServer::SetHttpDeadline(std::uint64_t id, double at, const char* why) {
    if (const auto it = httpSessionsById_.find(id); it != httpSessionsById_.end()) {
        it->second.deadline = at;
        it->second.why = why;
    }
}

bool RoomServer::ReserveResponseBytes(std::size_t bytes) {
    if (bytes > ResponseBudget()) return false;
    unsentResponseBytes_ += bytes;
    return true;
}

void RoomServer::RetireSocket(tcp::socket socket) {
    if (!socket.is_open()) return;
    retiring_.push_back(std::move(socket));
    PostTeardown();
}

void RoomServer::PostTeardown() {
    if (teardownPosted_) return;
    teardownPosted_ = true;
    // The batched loop of Run calls Teardown once per round; otherwise it waits behind what is queued.
    if (front_.batchSeconds <= 0 || !running_) asio::post(io_, [this] { Teardown(); });
}

void RoomServer::Teardown() {
    // A bounded batch per turn; the next batch waits behind whatever became ready meanwhile.
    teardownPosted_ = false;
    std::size_t budget = front_.closeBatch;
    while (budget > 0 && !expired_.empty()) {
        const auto it = httpSessionsById_.find(expired_.front());
        expired_.pop_front();
        if (it == httpSessionsById_.end()) continue;
        const std::function<void()> close = it->second.close;  // may end the session
        close();
        --budget;
    }
    boost::system::error_code ec;
    while (budget > 0 && !retiring_.empty()) {
        retiring_.front().close(ec);
        retiring_.pop_front();
        --budget;
    }
    if (!expired_.empty() || !retiring_.empty()) PostTeardown();
}

void RoomServer::CloseHttpSessions() {
    // Closing cancels the sessions' pending operations; they end when those handlers have run.
    std::vector<std::function<void()>> closers;
    for (auto& [id, entry] : httpSessionsById_) closers.push_back(entry.close);
    for (auto& close : closers) close();
}

void RoomServer::AdoptWebSocket(tcp::socket socket, std::string leftover, std::string address) {
    if (stopping_) return;
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        generations_.push_back(1);  // ids are never 0: the core uses 0 for "no connection"
    }
    const ConnId id = (static_cast<ConnId>(generations_[slot]) << kSlotBits) | slot;
    // The address the limits per address count against.
    const std::string peer = address;
    auto connection = std::make_shared<WebSocketConnection>(*this, std::move(socket), id, std::move(address));
    slots_[slot] = connection;
    ++webSockets_;
    std::size_t& fromPeer = webSocketsPerAddress_[peer];
    ++fromPeer;
    if (fromPeer > front_.maxWebSocketsPerAddress && !TrustedProxy(peer)) {
        // The room core never sees it: closed at once, in words the page can show.
        ++refusedWebSocketsPerAddress_;
        NoteRefusal("websockets per address", peer,
                    "1013, over the cap of " + std::to_string(front_.maxWebSocketsPerAddress));
        connection->disconnected_ = true;
        connection->BeginClose(static_cast<std::uint16_t>(net::CloseCode::ServerFull),
                               "too many connections from your address");
        connection->Start(std::move(leftover));
        Flush();
        return;
    }
    // When refused (server full) the core has asked for the close already; it still hears the
    // disconnect like for any other connection it saw.
    core_->Connect(id, Now(), peer);
    connection->Start(std::move(leftover));
    Flush();
}

WebSocketConnection* RoomServer::Find(ConnId id) const {
    const std::size_t slot = static_cast<std::uint32_t>(id);
    if (slot >= slots_.size() || generations_[slot] != static_cast<std::uint32_t>(id >> kSlotBits)) return nullptr;
    return slots_[slot].get();
}

void RoomServer::ConnectionGone(WebSocketConnection* connection) {
    const std::size_t slot = static_cast<std::uint32_t>(connection->Id());
    if (slot >= slots_.size() || slots_[slot].get() != connection) return;
    // The core must hear of it even when nothing else is pending.
    if (!connection->disconnected_) QueueDisconnect(connection);
    // The caller may be running inside this connection: release our reference after the round.
    if (const auto count = webSocketsPerAddress_.find(connection->Address());
        count != webSocketsPerAddress_.end() && --count->second == 0)
        webSocketsPerAddress_.erase(count);
    retired_.push_back(std::move(slots_[slot]));
    if (++generations_[slot] == 0) generations_[slot] = 1;
    freeSlots_.push_back(slot);
    --webSockets_;
    PostFlush();
}

void RoomServer::WaitTurn(WebSocketConnection* connection) {
    busy_.push_back(connection->shared_from_this());
    if (busyPosted_) return;
    busyPosted_ = true;
    asio::post(io_, [this] { RunBusyTurns(); });
}

// One handler for all busy connections, bounded in time, instead of one posted turn each: a quiet
// connection's readiness then waits for one short round, not for a turn of every busy peer.
void RoomServer::RunBusyTurns() {
    busyPosted_ = false;
    const double end = Now() + kBusyRoundSeconds;
    // Each busy connection at most once per round; the ones that yield again queue behind.
    for (std::size_t n = busy_.size(); n > 0 && !busy_.empty(); --n) {
        std::shared_ptr<WebSocketConnection> connection = std::move(busy_.front());
        busy_.pop_front();
        if (connection->GetState() != WebSocketConnection::State::Closed) connection->OnReadable(true);
        if (Now() >= end) break;
    }
    if (!busy_.empty() && !busyPosted_) {
        busyPosted_ = true;
        asio::post(io_, [this] { RunBusyTurns(); });
    }
}

void RoomServer::PostFlush() {
    if (flushPosted_) return;
    flushPosted_ = true;
    asio::post(io_, [this] { Flush(); });
}

void RoomServer::MarkDirty(WebSocketConnection* connection) {
    if (connection->dirty_) return;
    connection->dirty_ = true;
    dirty_.push_back(connection->shared_from_this());
    PostFlush();
}

void RoomServer::QueueDisconnect(WebSocketConnection* connection) {
    pendingDisconnects_.push_back(connection->shared_from_this());
    PostFlush();
}

void RoomServer::Flush() {
    flushPosted_ = false;
    // Disconnects first: they make the core send to the players left behind. A crowd leaving at once
    // is told to the core a batch per turn, so that the rooms staying get their turns in between.
    std::size_t told = 0;
    while (!pendingDisconnects_.empty() && told < front_.closeBatch) {
        std::vector<std::shared_ptr<WebSocketConnection>> gone;
        gone.swap(pendingDisconnects_);
        std::size_t i = 0;
        for (; i < gone.size() && told < front_.closeBatch; ++i) {
            auto& connection = gone[i];
            if (connection->disconnected_) continue;
            connection->disconnected_ = true;
            core_->Disconnect(connection->Id(), Now());
            ++told;
        }
        if (i < gone.size()) {
            pendingDisconnects_.insert(pendingDisconnects_.begin(), std::make_move_iterator(gone.begin() + i),
                                       std::make_move_iterator(gone.end()));
        }
    }
    std::vector<std::shared_ptr<WebSocketConnection>> batch;
    batch.swap(dirty_);
    const double combine = busyGate_.On() ? front_.writeCombineSeconds : 0;
    const double now = combine > 0 ? Now() : 0;
    for (auto& connection : batch) {
        const double since = now - connection->lastSend_;
        if (combine > 0 && since < combine && connection->GetState() != WebSocketConnection::State::Closed) {
            // Stays marked dirty so that further messages just join the queue.
            if (!connection->deferred_) {
                connection->deferred_ = true;
                deferred_.push_back(connection);
            }
            if (!combineArmed_) {
                combineArmed_ = true;
                combineTimer_.expires_after(Seconds(combine - since));
                combineTimer_.async_wait([this](const boost::system::error_code& ec) {
                    combineArmed_ = false;
                    if (!ec) FlushDeferred();
                });
            }
            continue;
        }
        connection->Flush();
    }
    batch.clear();
    if (dirty_.empty()) dirty_.swap(batch);  // keep the capacity
    retired_.clear();
    if (!pendingDisconnects_.empty() || !dirty_.empty()) PostFlush();
}

void RoomServer::FlushDeferred() {
    std::vector<std::shared_ptr<WebSocketConnection>> batch;
    batch.swap(deferred_);
    for (auto& connection : batch) {
        if (connection->deferred_) connection->Flush();
    }
    retired_.clear();
}

std::size_t RoomServer::Send(ConnId conn, const SharedBytes& bytes) {
    WebSocketConnection* connection = Find(conn);
    if (connection == nullptr || connection->GetState() != WebSocketConnection::State::Open) return 0;
    connection->QueueMessage(bytes);
    return connection->Backlog();
}

void RoomServer::Close(ConnId conn, net::CloseCode code, std::string_view reason) {
    WebSocketConnection* connection = Find(conn);
    if (connection == nullptr) return;
    if (code == net::CloseCode::SlowReader) {
        // Its unread messages are dropped; the close frame goes out if it ever reads again.
        connection->CloseSlowReader(static_cast<std::uint16_t>(code), reason);
        return;
    }
    connection->BeginClose(static_cast<std::uint16_t>(code), reason);
}

void RoomServer::ScheduleTick() {
    tickTimer_.expires_after(Seconds(front_.tickSeconds));
    tickTimer_.async_wait([this](const boost::system::error_code& ec) {
        if (ec) return;
        OnTick();
        ScheduleTick();
    });
}

void RoomServer::OnTick() {
    const double now = Now();
    busyGate_.Update(now);
    core_->Tick(now);
    // Page connections past their deadline are closed in batches, not all in this turn.
    for (auto& [id, entry] : httpSessionsById_) {
        if (entry.deadline > now) continue;
        entry.deadline = 1e300;
        // A kept-open connection that asks nothing more is closed without a word; it did nothing wrong.
        if (entry.why[0] != '\0') NoteRefusal(entry.why, entry.address, "closed past its deadline");
        expired_.push_back(id);
    }
    if (!expired_.empty()) PostTeardown();
    refusals_.Tick(now);
    if (!closing_.empty()) {
        std::size_t kept = 0;
        for (ConnId id : closing_) {
            WebSocketConnection* connection = Find(id);
            if (connection == nullptr || connection->GetState() == WebSocketConnection::State::Closed) continue;
            if (connection->LingerExpired(now)) {
                connection->Finish();
                continue;
            }
            closing_[kept++] = id;
        }
        closing_.resize(kept);
    }
    Flush();
    // Not while connections flood: what they free is taken again at once, and the trim would hold the
    // thread in the middle of it. The next tick tries again.
    if (front_.trimSeconds > 0 && now - lastTrim_ >= front_.trimSeconds && busy_.empty()) {
        lastTrim_ = now;
        ReturnFreeMemory();
    }
    if (stopping_ && webSockets_ == 0 && httpSessions_ == 0) io_.stop();
}

namespace {
// Under AddressSanitizer the heap is the sanitizer's, not glibc's: glibc's arena is never set up,
// its statistics say nothing, and two servers of one test process asking for them at once at their
// first tick raced inside glibc's late set-up and crashed. Such a build counts no heap (0, as the
// memory tests expect of it) and trims nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeap = false;
#else
constexpr bool kGlibcHeap = true;
#endif

std::size_t HeapBytesInUse() {
    if (!kGlibcHeap) return 0;
    const struct mallinfo2 heap = ::mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// Resident bytes of this process; 0 when unknown.
std::size_t ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long size = 0, resident = 0;
    const bool ok = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
    std::fclose(f);
    return ok ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}
}  // namespace

// The allocator keeps what a burst freed (backlogs, buffers of rooms that ended); hand it back when
// there is enough of it to matter. Pages already handed back still count as free in the heap, so the
// resident size decides: otherwise the same free memory would be trimmed again at every interval.
void RoomServer::ReturnFreeMemory() {
    if (!kGlibcHeap) return;
    const struct mallinfo2 before = ::mallinfo2();
    if (before.fordblks < front_.trimFreeBytes) return;
    const std::size_t inUse = before.uordblks + before.hblkhd;
    const std::size_t resident = ResidentBytes();
    if (resident != 0 && resident < inUse + front_.trimFreeBytes) return;
    const auto start = std::chrono::steady_clock::now();
    ::malloc_trim(0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr,
                 "memory: %zu MiB free in the heap, returned what could be to the system in %.1f ms "
                 "(resident %zu MiB before, %zu MiB after; %zu MiB in use)\n",
                 before.fordblks >> 20, ms, resident >> 20, ResidentBytes() >> 20, inUse >> 20);
}

namespace {
// {"key":count,...}; the keys are numbers or the refusal log's fixed names, which need no escaping.
template <class Map>
std::string Counts(const Map& counts) {
    std::string out = "{";
    for (const auto& [key, count] : counts) {
        if (out.size() > 1) out += ',';
        std::ostringstream name;
        name << key;
        out += "\"" + name.str() + "\":" + std::to_string(count);
    }
    return out + "}";
}
}  // namespace

FrontStats RoomServer::Stats() const {
    FrontStats stats;
    stats.webSockets = webSockets_;
    stats.httpSessions = httpSessions_;
    stats.accepted = accepted_;
    stats.protocolFailures = protocolFailures_;
    stats.refusedPerAddress = refusedPerAddress_;
    stats.refusedPageCap = refusedPageCap_;
    stats.refusedNoDescriptors = refusedNoDescriptors_;
    stats.refusedBusy = refusedBusy_;
    stats.droppedHeads = droppedHeads_;
    stats.refusedWebSocketsPerAddress = refusedWebSocketsPerAddress_;
    stats.unsentResponseBytes = unsentResponseBytes_;
    return stats;
}

std::string RoomServer::StatusJson() const {
    const RoomCoreStats core = core_->Stats();
    return "{\"webSockets\":" + std::to_string(webSockets_) + ",\"pageConnections\":" + std::to_string(httpSessions_) +
           ",\"rooms\":" + std::to_string(core.rooms) + ",\"refereeRefused\":" + std::to_string(core.refereeRefused) +
           ",\"heapBytes\":" + std::to_string(HeapBytesInUse()) +
           ",\"messagesPerSecond\":" + std::to_string(std::llround(busyGate_.Rate())) +
           ",\"busy\":" + (busyGate_.On() ? "true" : "false") +
           ",\"unsentResponseBytes\":" + std::to_string(unsentResponseBytes_) +
           ",\"httpStatus\":" + Counts(httpStatuses_) + ",\"closeCodes\":" + Counts(closeCodes_) +
           ",\"refused\":" + Counts(refusals_.Counts()) + "}\n";
}

}  // namespace vex::server
