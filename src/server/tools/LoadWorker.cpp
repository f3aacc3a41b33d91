/*
 * Drives one worker's rooms through setup and steady traffic and measures what comes back. The
 * loop thread started by Launch fills the setup places; clients report through OnReady, OnJoined,
 * OnError and OnDelivery, while a timer chain sends plays and checks for live rooms. Room state
 * and results carry no lock, since after Launch the loop thread is the one that changes them; the
 * ready and failed counts are atomic for readers on other threads. Rooms must be added before
 * Launch.
 */
#include "LoadWorker.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include "RedisLoadClient.h"
#include "WsLoadClient.h"

namespace vex::server {

namespace asio = boost::asio;

namespace {
constexpr std::size_t kMaxErrorTexts = 5;
constexpr std::int64_t kMaxCatchUpMs = 5000;

// Keeps the low 31 bits, so a stamp is never negative and wraps about every 2147 seconds.
std::int32_t Stamp(std::int64_t us) { return static_cast<std::int32_t>(us & 0x7FFFFFFF); }
}  // namespace

// One slot per millisecond: 3,000,000 us gives 3000 play slots. The slot counts are used as
// divisors, so both intervals must be at least 1000 us.
LoadWorker::LoadWorker(LoadPlan& plan, int index)
    : plan_(plan),
      index_(index),
      timer_(io_),
      localIndex_(static_cast<std::size_t>(plan.rooms), -1),
      playSlots_(static_cast<std::size_t>(plan.playIntervalUs / 1000)),
      checkSlots_(static_cast<std::size_t>(plan.checkIntervalUs / 1000)) {
    targets_.emplace_back(asio::ip::make_address(plan.host), plan.port);
    for (std::uint16_t port : plan.extraPorts) targets_.emplace_back(asio::ip::make_address(plan.host), port);
}

LoadWorker::~LoadWorker() {
    if (thread_.joinable()) Shutdown();
}

void LoadWorker::AddRoom(int room) {
    localIndex_[static_cast<std::size_t>(room)] = static_cast<int>(rooms_.size());
    RoomState state;
    state.room = room;
    rooms_.push_back(std::move(state));
    waiting_.push_back(room);
    // Spread the rooms evenly over each period so that the send rate is flat.
    const std::int64_t rooms = plan_.rooms;
    playSlots_[static_cast<std::size_t>((room * static_cast<std::int64_t>(playSlots_.size())) / rooms)].push_back(room);
    // Checks are shifted by half a period: of 1000 rooms, room 500 plays in slot 1500 of 3000 and
    // checks in slot (1000 + 1000) % 2000 = 0.
    checkSlots_[static_cast<std::size_t>(((room * static_cast<std::int64_t>(checkSlots_.size())) / rooms +
                                          static_cast<std::int64_t>(checkSlots_.size()) / 2) %
                                         static_cast<std::int64_t>(checkSlots_.size()))]
        .push_back(room);
}

void LoadWorker::Launch() {
    thread_ = std::thread([this] {
        auto guard = asio::make_work_guard(io_);
        asio::post(io_, [this] {
            StartSetups();
            ScheduleTick();
        });
        io_.run();
    });
}

void LoadWorker::Shutdown() {
    asio::post(io_, [this] {
        for (auto& room : rooms_) {
            for (auto& player : room.players) {
                if (player) player->Close();
            }
        }
        timer_.cancel();
        io_.stop();
    });
    if (thread_.joinable()) thread_.join();
}

asio::ip::address_v4 LoadWorker::NextSource() {
    // Workers interleave: index 1 of 4 takes n = 1, 5, 9, which with 16 addresses gives the host
    // parts 3, 7 and 11.
    const unsigned n = static_cast<unsigned>(index_) + static_cast<unsigned>(plan_.workers) * sourceCounter_++;
    const unsigned host = 2 + n % static_cast<unsigned>(plan_.sourceAddresses);
    return asio::ip::address_v4((127u << 24) | host);
}

void LoadWorker::StartSetups() {
    while (settingUp_ < plan_.maxSetupsPerWorker && !waiting_.empty()) {
        const int room = waiting_.front();
        waiting_.pop_front();
        RoomState& state = rooms_[static_cast<std::size_t>(localIndex_[static_cast<std::size_t>(room)])];
        // All four players exist before the first Start, because a client looks up its publisher
        // there. Rooms leave waiting_ in rooms_ order, so a publisher group's first room is filled
        // before its followers.
        for (int seat = 0; seat < 4; ++seat) {
            if (plan_.target == LoadPlan::Target::Redis) {
                state.players[static_cast<std::size_t>(seat)] = std::make_unique<RedisLoadClient>(*this, room, seat);
            } else {
                state.players[static_cast<std::size_t>(seat)] = std::make_unique<WsLoadClient>(*this, room, seat);
            }
        }
        ++settingUp_;
        for (auto& player : state.players) player->Start();
    }
}

void LoadWorker::OnReady(LoadClient& client) {
    RoomState& room = StateOf(client);
    room.readyMask |= 1u << client.Seat();
    // Seat 0 opens the room. If seat 2 is ready earlier, its bit waits in readyMask until OnJoined
    // sends its join; a seat ready after the opening joins at once.
    if (client.Seat() == 0) {
        client.Join(true);
    } else if (room.openerJoined) {
        client.Join(false);
    }
}

void LoadWorker::OnJoined(LoadClient& client) {
    RoomState& room = StateOf(client);
    if (client.Seat() == 0) {
        room.openerJoined = true;
        for (int seat = 1; seat < 4; ++seat) {
            if (room.readyMask & (1u << seat)) room.players[static_cast<std::size_t>(seat)]->Join(false);
        }
    }
    // A failed room has already given back its setup place in OnError, so a late fourth join must
    // not give it back twice.
    if (++room.joined == 4 && !room.failed) {
        room.live = true;
        ++readyRooms_;
        --settingUp_;
        StartSetups();
    }
}

void LoadWorker::OnError(LoadClient& client, const std::string& what) {
    ++result_.errors;
    if (result_.firstErrors.size() < kMaxErrorTexts) {
        result_.firstErrors.push_back("room " + std::to_string(client.Room()) + " seat " +
                                      std::to_string(client.Seat()) + ": " + what.substr(0, 160));
    }
    RoomState& room = StateOf(client);
    if (!room.live && !room.failed) {
        // A room that cannot be set up is given up; its place goes to the next one.
        room.failed = true;
        ++failedRooms_;
        --settingUp_;
        for (auto& player : room.players) {
            // Posted so that the other clients close after the current callback has returned; the
            // raw pointers hold because players stay in their room as long as the worker lives.
            if (player.get() != &client) asio::post(io_, [p = player.get()] { p->Close(); });
        }
        StartSetups();
    }
    room.live = false;
}

void LoadWorker::OnDelivery(LoadClient& client, LoadMessage kind, std::int32_t stamp) {
    const std::int64_t now = LoadPlan::NowUs();
    // The difference is taken modulo 2^31, so a wrap on the way is absorbed: stamp 2147483600
    // received at stamp 100 gives 148 us.
    const std::int64_t latency = (Stamp(now) - stamp) & 0x7FFFFFFF;
    const std::int64_t sentAt = now - latency;
    if (now >= plan_.windowStartUs.load(std::memory_order_relaxed) &&
        now < plan_.windowEndUs.load(std::memory_order_relaxed)) {
        ++result_.delivered;
        result_.latency.Record(static_cast<std::uint64_t>(latency));
    }
    // Judged by sending time to match `expected`: a message sent inside the window but arriving
    // after its end counts here and not in delivered.
    if (sentAt >= plan_.windowStartUs.load(std::memory_order_relaxed) &&
        sentAt < plan_.windowEndUs.load(std::memory_order_relaxed)) {
        ++result_.received;
    }
    // Every player answers a turn check with its own counter, as the game does.
    if (kind == LoadMessage::CheckRequest && StateOf(client).live &&
        !plan_.stopSending.load(std::memory_order_relaxed)) {
        Send(client, LoadMessage::CheckAnswer);
    }
}

void LoadWorker::Send(LoadClient& client, LoadMessage kind) {
    // One clock reading serves both the window test and the stamp, so OnDelivery places the
    // message on the same side of the window.
    const std::int64_t now = LoadPlan::NowUs();
    if (now >= plan_.windowStartUs.load(std::memory_order_relaxed) &&
        now < plan_.windowEndUs.load(std::memory_order_relaxed)) {
        // The sender is owed its own message too. One check with its four answers thus comes to 4
        // + 4 * 4 = 20 deliveries.
        result_.expected += 4;
    }
    client.Send(kind, Stamp(now));
}

void LoadWorker::ScheduleTick() {
    timer_.expires_after(std::chrono::milliseconds(1));
    timer_.async_wait([this](const boost::system::error_code& ec) {
        // A cancelled wait arrives with an error and ends the chain.
        if (ec) return;
        Tick();
        ScheduleTick();
    });
}

void LoadWorker::Tick() {
    const std::int64_t start = plan_.trafficStartUs.load(std::memory_order_relaxed);
    const std::int64_t now = LoadPlan::NowUs();
    if (now < start || plan_.stopSending.load(std::memory_order_relaxed)) return;
    const std::int64_t ms = (now - start) / 1000;
    // After a stall at most 5000 ms are replayed: with lastMs_ at 1000 and ms at 9000, the loop
    // covers 4001 to 9000.
    if (lastMs_ < ms - kMaxCatchUpMs) lastMs_ = ms - kMaxCatchUpMs;
    for (std::int64_t t = lastMs_ + 1; t <= ms; ++t) {
        for (int room : playSlots_[static_cast<std::size_t>(t % static_cast<std::int64_t>(playSlots_.size()))]) {
            RoomState& state = rooms_[static_cast<std::size_t>(localIndex_[static_cast<std::size_t>(room)])];
            if (state.live) Send(*state.players[state.plays++ % 4], LoadMessage::Play);
        }
        for (int room : checkSlots_[static_cast<std::size_t>(t % static_cast<std::int64_t>(checkSlots_.size()))]) {
            RoomState& state = rooms_[static_cast<std::size_t>(localIndex_[static_cast<std::size_t>(room)])];
            if (state.live) Send(*state.players[state.checks++ % 4], LoadMessage::CheckRequest);
        }
    }
    lastMs_ = ms;
}

}  // namespace vex::server
