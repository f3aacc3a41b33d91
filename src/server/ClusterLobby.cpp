#include "server/ClusterLobby.h"

#include <hiredis/hiredis.h>
#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace vex::server {

namespace {

// Lobby entries one search looks at, stale ones cleared on the way.
constexpr int kSearchDepth = 128;
// Searches waiting for Redis at most; beyond (Redis slow to answer), join-random stays on this server.
constexpr std::size_t kMaxWaitingRequests = 4096;
// Rooms per listing, removal or renewal script: small enough that a search never waits long behind one.
constexpr std::size_t kBatchRooms = 64;
// A lobby list outlives the rooms in it by this many room expiries: lists are renewed every third beat.
constexpr double kListLifeInTtls = 3;

// Every script starts so: nothing happens once the deadline (ARGV[1], ms on the Redis clock) is past,
// so that a command a stalled Redis finds in an abandoned socket when it wakes does nothing.
#define VEX_LOBBY_PRELUDE                                                     \
    "local t = redis.call('TIME')\n"                                          \
    "local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)\n" \
    "if now > tonumber(ARGV[1]) then return {'late'} end\n"

// Lists rooms (or updates them). ARGV: deadline, server id, room ttl ms, list ttl ms, then per room:
// id, free, max, version, first listing time (0: now), number of lists, the lists. Returns the listing
// times.
#define VEX_LOBBY_LIST_ROOMS                                                                          \
    "local function list(i, sid, ttl, listTtl)\n"                                                     \
    "  local id = ARGV[i]\n"                                                                          \
    "  local at = tonumber(ARGV[i + 4])\n"                                                            \
    "  if at == 0 then at = now end\n"                                                                \
    "  local n = tonumber(ARGV[i + 5])\n"                                                             \
    "  local lists = {}\n"                                                                            \
    "  for k = 1, n do lists[k] = ARGV[i + 5 + k] end\n"                                              \
    "  local room = 'vex:room:' .. id\n"                                                              \
    "  redis.call('HSET', room, 'server', sid, 'free', ARGV[i + 1], 'max', ARGV[i + 2], 'version',\n" \
    "             ARGV[i + 3], 'listed', at, 'lists', table.concat(lists, ' '))\n"                    \
    "  redis.call('PEXPIRE', room, ttl)\n"                                                            \
    "  for k = 1, n do\n"                                                                             \
    "    local key = 'vex:lobby:' .. lists[k]\n"                                                      \
    "    redis.call('ZADD', key, at, id)\n"                                                           \
    "    if redis.call('PTTL', key) < ttl then redis.call('PEXPIRE', key, listTtl) end\n"             \
    "  end\n"                                                                                         \
    "  return at, i + 6 + n\n"                                                                        \
    "end\n"

constexpr const char* kListScript = VEX_LOBBY_PRELUDE VEX_LOBBY_LIST_ROOMS R"lua(
local out = {'ok'}
local i = 5
while i <= #ARGV do
  local at
  at, i = list(i, ARGV[2], tonumber(ARGV[3]), tonumber(ARGV[4]))
  out[#out + 1] = at
end
return out
)lua";

// Takes rooms out. ARGV: deadline, then per room: id, number of lists, the lists.
constexpr const char* kUnlistScript = VEX_LOBBY_PRELUDE R"lua(
local i = 2
while i <= #ARGV do
  local id = ARGV[i]
  local n = tonumber(ARGV[i + 1])
  for k = 1, n do redis.call('ZREM', 'vex:lobby:' .. ARGV[i + 1 + k], id) end
  redis.call('DEL', 'vex:room:' .. id, 'vex:held:' .. id)
  i = i + 2 + n
end
return {'ok'}
)lua";

// The server's own key: its public URL, for the life of a room. ARGV: deadline, server id, url, ttl ms.
constexpr const char* kBeatScript = VEX_LOBBY_PRELUDE R"lua(
redis.call('SET', 'vex:server:' .. ARGV[2], ARGV[3], 'PX', ARGV[4])
return {'ok'}
)lua";

// Renews rooms, and every third beat their lists. ARGV: deadline, room ttl ms, list ttl ms, lists too
// (0/1), then room ids. Returns the ids whose entry was gone (to be listed again).
constexpr const char* kRenewScript = VEX_LOBBY_PRELUDE R"lua(
local ttl, listTtl, lists = tonumber(ARGV[2]), tonumber(ARGV[3]), ARGV[4] == '1'
local done, gone = {}, {'ok'}
for i = 5, #ARGV do
  local room = 'vex:room:' .. ARGV[i]
  if redis.call('PEXPIRE', room, ttl) == 0 then
    gone[#gone + 1] = ARGV[i]
  elseif lists then
    local names = redis.call('HGET', room, 'lists')
    if names then
      for list in string.gmatch(names, '%S+') do
        if not done[list] then
          done[list] = true
          redis.call('PEXPIRE', 'vex:lobby:' .. list, listTtl)
        end
      end
    end
  end
end
return gone
)lua";

// The oldest room of the request with a seat that nobody holds, on a server that renews its key. A
// room of the asking server is answered as such (no ticket); a seat elsewhere is held under the
// ticket until it is redeemed or lapses, and the address is the one that server registered (never a
// room entry's own). With nothing found and a room given, that room is listed in the same step.
// With a room id to stop at, only rooms listed before it count (healing: only ever toward an older one).
// KEYS[1] the request's list. ARGV: deadline, asking server, ticket, ticket life ms, depth, room ttl
// ms, least remaining life of a live server's key ms, list ttl ms, the room id to stop at (or ''); then
// the created room as the listing script takes it, or nothing.
constexpr const char* kSearchScript = VEX_LOBBY_PRELUDE VEX_LOBBY_LIST_ROOMS R"lua(
local sid, life, minLife = ARGV[2], tonumber(ARGV[4]), tonumber(ARGV[7])
if ARGV[9] ~= '' and not redis.call('ZSCORE', KEYS[1], ARGV[9]) then return {'none'} end
local ids = redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[5]) - 1)
local servers = {}
for _, id in ipairs(ids) do
  if id == ARGV[9] then return {'none'} end
  local f = redis.call('HMGET', 'vex:room:' .. id, 'server', 'free')
  if not f[1] or not f[2] then
    redis.call('ZREM', KEYS[1], id)
  else
    local url = true
    if f[1] ~= sid then
      url = servers[f[1]]
      if url == nil then
        local key = 'vex:server:' .. f[1]
        local u = redis.call('GET', key)
        url = false
        if u and redis.call('PTTL', key) >= minLife and (string.sub(u, 1, 5) == 'ws://' or string.sub(u, 1, 6) == 'wss://') then
          url = u
        end
        servers[f[1]] = url
      end
    end
    if url and string.sub(id, 1, #f[1] + 1) == f[1] .. '/' then
      local held = 'vex:held:' .. id
      redis.call('ZREMRANGEBYSCORE', held, '-inf', now)
      if tonumber(f[2]) - redis.call('ZCARD', held) > 0 then
        if f[1] == sid then
          -- The seat is taken at once, so that the searches answered before this server lists the room
          -- again do not all count the same seat.
          redis.call('HINCRBY', 'vex:room:' .. id, 'free', -1)
          return {'local', id}
        end
        redis.call('ZADD', held, now + life, ARGV[3])
        redis.call('PEXPIRE', held, life + 1000)
        redis.call('SET', 'vex:ticket:' .. ARGV[3], id, 'PX', life)
        return {'move', id, url}
      end
    end
  end
end
if #ARGV >= 10 then
  local at = list(10, sid, tonumber(ARGV[6]), tonumber(ARGV[8]))
  return {'listed', ARGV[10], at}
end
return {'none'}
)lua";

// Redeems a ticket once, on the server whose room it holds a seat in: the seat becomes taken. On any
// other server nothing changes. ARGV: deadline, this server, the ticket.
constexpr const char* kTicketScript = VEX_LOBBY_PRELUDE R"lua(
local key = 'vex:ticket:' .. ARGV[3]
local id = redis.call('GET', key)
if not id then return {'unknown'} end
if string.sub(id, 1, #ARGV[2] + 1) ~= ARGV[2] .. '/' then return {'elsewhere'} end
redis.call('DEL', key)
redis.call('ZREM', 'vex:held:' .. id, ARGV[3])
if redis.call('EXISTS', 'vex:room:' .. id) == 1 then redis.call('HINCRBY', 'vex:room:' .. id, 'free', -1) end
return {'ok', id}
)lua";

// Counts a failed join of an address (its keyed hash) for the whole cluster and keeps the newest
// failures within the window. KEYS[1] its set; ARGV: deadline, a member of its own, window ms, the
// limit. Returns the Redis time and the times of the failures counted.
constexpr const char* kFailScript = VEX_LOBBY_PRELUDE R"lua(
redis.call('ZADD', KEYS[1], now, ARGV[2])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - tonumber(ARGV[3]))
local n = redis.call('ZCARD', KEYS[1])
local keep = tonumber(ARGV[4])
if n > keep then redis.call('ZREMRANGEBYRANK', KEYS[1], 0, n - keep - 1) end
redis.call('PEXPIRE', KEYS[1], ARGV[3])
local out = {'ok', now}
local times = redis.call('ZRANGE', KEYS[1], 0, -1, 'WITHSCORES')
for i = 2, #times, 2 do out[#out + 1] = times[i] end
return out
)lua";

#undef VEX_LOBBY_PRELUDE
#undef VEX_LOBBY_LIST_ROOMS

// Steady time for measuring intervals (reconnect attempts, heartbeats), so a change of the wall
// clock cannot stall or hurry them.
double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

long long WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Hex of bytes from the system's secure source: tickets and server ids must not be guessable.
std::string SecureHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from `got` until the buffer is full.
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned: a negative char would index before the digit table. Byte 0xAF
    // gives 10 and 15, hence "af", so the result is twice `bytes` long.
    for (const unsigned char b : raw) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string Text(const redisReply* reply) {
    if (reply->type == REDIS_REPLY_INTEGER) return std::to_string(reply->integer);
    if (reply->str == nullptr) return {};
    return std::string(reply->str, reply->len);
}

// The first element of a script's answer ("ok", "late", ...), or empty.
std::string Status(const redisReply* reply) {
    if (reply == nullptr || reply->type != REDIS_REPLY_ARRAY || reply->elements == 0) return {};
    return Text(reply->element[0]);
}

std::string Ms(double seconds) { return std::to_string(static_cast<long long>(seconds * 1000)); }

}  // namespace

std::string ClusterLobby::RequestKey(const std::string& requestText, const std::string& secret) {
    return KeyedHash(secret).Hex(requestText);
}

ClusterLobby::ClusterLobby(Settings settings, Post post, SearchAnswer searched, TicketAnswer checked, Log log)
    : settings_(std::move(settings)),
      post_(std::move(post)),
      searched_(std::move(searched)),
      checked_(std::move(checked)),
      log_(std::move(log)),
      serverId_(SecureHex(8)),
      hash_(settings_.lobbySecret.empty() ? settings_.redisPassword : settings_.lobbySecret) {
    if (settings_.lobbySecret.empty() && settings_.redisPassword.empty()) {
        log_(
            "lobby: no Redis password and no lobby secret: anyone who reads Redis can test guesses of "
            "private-room codes against the lobby's names");
    }
    thread_ = std::thread([this] { Run(); });
}

ClusterLobby::~ClusterLobby() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

ClusterLobby::Listing ClusterLobby::Compact(const LobbyRoom& room) const {
    Listing listing;
    listing.freeSeats = room.freeSeats;
    listing.maxPlayers = room.maxPlayers;
    listing.gameVersion = room.gameVersion;
    listing.lists.reserve(room.keys.size());
    for (const std::string& key : room.keys) listing.lists.push_back(hash_.Of(key));
    std::sort(listing.lists.begin(), listing.lists.end());
    listing.lists.erase(std::unique(listing.lists.begin(), listing.lists.end()), listing.lists.end());
    return listing;
}

void ClusterLobby::RoomListed(const LobbyRoom& room) {
    Listing listing = Compact(room);
    {
        std::lock_guard<std::mutex> lock(handling_->mutex);
        listing.reflects = handling_->started;
        if (handling_->room == room.name) handling_->listed = true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dirty_[room.name] = std::move(listing);
    }
    wake_.notify_one();
}

void ClusterLobby::RoomUnlisted(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(handling_->mutex);
        if (handling_->room == name) handling_->listed = true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dirty_[name] = std::nullopt;
    }
    wake_.notify_one();
}

bool ClusterLobby::Search(ConnId conn, std::uint64_t search, const std::string& key) {
    if (!reachable_) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.size() >= kMaxWaitingRequests) return false;
        requests_.push_back({Request::Kind::Search, conn, search, key, {}, {}});
    }
    wake_.notify_one();
    return true;
}

bool ClusterLobby::SearchOrList(ConnId conn, std::uint64_t search, const std::string& key, const LobbyRoom& created) {
    if (!reachable_) return false;
    Listing listing = Compact(created);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.size() >= kMaxWaitingRequests) return false;
        requests_.push_back({Request::Kind::SearchOrList, conn, search, key, created.name, std::move(listing)});
    }
    wake_.notify_one();
    return true;
}

bool ClusterLobby::SearchOlder(ConnId conn, std::uint64_t search, const std::string& key, const std::string& name) {
    if (!reachable_) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.size() >= kMaxWaitingRequests) return false;
        requests_.push_back({Request::Kind::Older, conn, search, key, name, {}});
    }
    wake_.notify_one();
    return true;
}

bool ClusterLobby::CheckTicket(ConnId conn, std::uint64_t search, const std::string& ticket) {
    if (!reachable_) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.size() >= kMaxWaitingRequests) return false;
        requests_.push_back({Request::Kind::Ticket, conn, search, ticket, {}, {}});
    }
    wake_.notify_one();
    return true;
}

void ClusterLobby::FailedJoin(const std::string& address, double now) {
    if (!reachable_ || settings_.maxFailedJoins == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failures_.size() >= kMaxWaitingRequests) return;
        failures_.emplace_back(address, now);
    }
    wake_.notify_one();
}

std::size_t ClusterLobby::FailedJoinsAcross(const std::string& address, double now, double windowSeconds,
                                            double* oldest) {
    std::lock_guard<std::mutex> lock(acrossMutex_);
    const auto it = across_.find(address);
    if (it == across_.end()) return 0;
    std::vector<double>& times = it->second;
    times.erase(times.begin(),
                std::find_if(times.begin(), times.end(), [&](double t) { return now - t < windowSeconds; }));
    if (times.empty()) {
        across_.erase(it);
        return 0;
    }
    *oldest = times.front();
    return times.size();
}

void ClusterLobby::CountFailure(const std::string& address, double now) {
    const std::string member = serverId_ + ":" + std::to_string(++failuresSent_);
    const RedisConnection::Reply reply =
        Eval(kFailScript, {"vex:fails:" + hash_.Hex("address " + address)},
             {member, Ms(settings_.failedJoinWindowSeconds), std::to_string(settings_.maxFailedJoins)},
             "counting a failed join");
    if (!reply || Status(reply.get()) != "ok" || reply->elements < 2) return;
    const double redisNow = std::atof(Text(reply->element[1]).c_str());
    std::vector<double> times;
    for (std::size_t i = 2; i < reply->elements; ++i) {
        times.push_back(now + (std::atof(Text(reply->element[i]).c_str()) - redisNow) / 1000);
    }
    std::lock_guard<std::mutex> lock(acrossMutex_);
    if (across_.size() > 100000) {
        // Addresses that stopped failing long ago are forgotten first.
        for (auto it = across_.begin(); it != across_.end();) {
            const bool old = it->second.empty() || now - it->second.back() >= settings_.failedJoinWindowSeconds;
            it = old ? across_.erase(it) : std::next(it);
        }
    }
    across_[address] = std::move(times);
}

std::string ClusterLobby::ListName(std::uint64_t list) const { return KeyedHash::Hex(list); }

double ClusterLobby::NextWake() const {
    if (!redis_.IsOpen()) return lastAttempt_ + 1;
    const double beat = settings_.ttlSeconds / 3;
    double next = lastBeat_ + beat;
    if (renewNext_ < renewQueue_.size()) next = std::min(next, nextRenew_);
    if (!toPublish_.empty() || !unlisted_.empty()) next = std::min(next, std::max(Seconds(), flushPausedUntil_));
    return next;
}

void ClusterLobby::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const double wait = std::max(0.0, NextWake() - Seconds());
        wake_.wait_for(lock, std::chrono::duration<double>(wait),
                       [this] { return stop_ || !dirty_.empty() || !requests_.empty() || !failures_.empty(); });
        if (stop_) break;
        auto dirty = std::move(dirty_);
        dirty_.clear();
        auto requests = std::move(requests_);
        requests_.clear();
        auto failures = std::move(failures_);
        failures_.clear();
        lock.unlock();

        std::vector<std::pair<std::string, std::uint64_t>> returned;
        {
            std::lock_guard<std::mutex> seats(handling_->mutex);
            returned.swap(handling_->returned);
        }
        for (const auto& [name, seq] : returned) {
            if (const auto offered = offered_.find(name); offered != offered_.end()) {
                auto& seqs = offered->second;
                seqs.erase(std::remove(seqs.begin(), seqs.end(), seq), seqs.end());
                if (seqs.empty()) offered_.erase(offered);
            }
            if (rooms_.count(name) != 0) toPublish_.insert(name);
        }
        // The rooms made for these join-or-creates are listed by their search, not before it.
        std::set<std::string> created;
        for (const Request& request : requests) {
            if (request.kind == Request::Kind::SearchOrList) created.insert(request.createdName);
        }
        std::vector<std::pair<std::string, std::optional<Listing>>> deferred;
        for (auto& [name, listing] : dirty) {
            if (created.count(name) != 0) {
                deferred.emplace_back(name, std::move(listing));
            } else {
                Apply(name, std::move(listing));
            }
        }

        if (!redis_.IsOpen() && Seconds() - lastAttempt_ >= 1) TryOpen();
        if (redis_.IsOpen() && Seconds() >= flushPausedUntil_) {
            FlushUnlisted();
            FlushListed();
        }
        for (Request& request : requests) Answer(request);
        for (auto& [name, listing] : deferred) Apply(name, std::move(listing));
        for (const auto& [address, at] : failures) {
            if (redis_.IsOpen()) CountFailure(address, at);
        }
        if (redis_.IsOpen() && Seconds() - lastBeat_ >= settings_.ttlSeconds / 3) Beat();
        if (redis_.IsOpen() && renewNext_ < renewQueue_.size() && Seconds() >= nextRenew_) RenewSome();

        lock.lock();
    }
    lock.unlock();
    if (redis_.IsOpen()) {
        // Shutting down: our rooms leave the lobby now rather than at their expiry.
        for (auto& [name, listing] : rooms_) unlisted_[name] = listing.lists;
        rooms_.clear();
        toPublish_.clear();
        for (std::size_t left = unlisted_.size() + 1; redis_.IsOpen() && unlisted_.size() < left;) {
            left = unlisted_.size();
            FlushUnlisted();
        }
        std::string why;
        if (redis_.IsOpen()) redis_.Call({"DEL", "vex:server:" + serverId_}, why);
    }
}

// A room's latest state from the core, kept here until Redis has taken it.
void ClusterLobby::Apply(const std::string& name, std::optional<Listing> listing) {
    const auto known = rooms_.find(name);
    if (const auto offered = offered_.find(name); offered != offered_.end()) {
        auto& seqs = offered->second;
        const std::uint64_t reflects = listing ? listing->reflects : ~std::uint64_t{0};
        seqs.erase(std::remove_if(seqs.begin(), seqs.end(), [&](std::uint64_t s) { return s <= reflects; }),
                   seqs.end());
        if (seqs.empty()) offered_.erase(offered);
    }
    if (listing) {
        // A room keeps its first listing time: serial matching goes by it.
        if (known != rooms_.end()) listing->listedAtMs = known->second.listedAtMs;
        rooms_[name] = std::move(*listing);
        toPublish_.insert(name);
        unlisted_.erase(name);
    } else if (known != rooms_.end()) {
        auto& lists = unlisted_[name];
        lists.insert(lists.end(), known->second.lists.begin(), known->second.lists.end());
        rooms_.erase(known);
        toPublish_.erase(name);
    }
}

void ClusterLobby::TryOpen() {
    lastAttempt_ = Seconds();
    std::string why;
    const auto result =
        redis_.Open(settings_.redisHost, settings_.redisPort, settings_.redisPassword, settings_.deadlineSeconds, why);
    const std::string where = settings_.redisHost + ":" + std::to_string(settings_.redisPort);
    if (result != RedisConnection::OpenResult::Open) {
        if (!saidDown_) {
            log_("lobby: " +
                 std::string(result == RedisConnection::OpenResult::Refused
                                 ? "Redis at " + where + " refused this server: "
                                 : "cannot use Redis at " + where + ": ") +
                 why + "; join-random stays on this server's own rooms until it answers");
            saidDown_ = true;
        }
        return;
    }
    log_(std::string("lobby: ") + (everOpen_ ? "Redis answers again at " : "joined the lobby at ") + where +
         " as server " + serverId_ + " (" + settings_.publicUrl + ")");
    everOpen_ = true;
    saidDown_ = false;
    // Back (or here for the first time): list every room anew, since a restarted Redis is empty, and
    // take out what was unlisted meanwhile.
    for (const auto& [name, listing] : rooms_) toPublish_.insert(name);
    if (!rooms_.empty()) log_("lobby: listing " + std::to_string(rooms_.size()) + " rooms again");
    lastBeat_ = -1e9;
    Beat();
    if (redis_.IsOpen()) reachable_ = true;
}

void ClusterLobby::Drop(const std::string& what, const std::string& why) {
    redis_.Close();
    reachable_ = false;
    renewQueue_.clear();
    renewNext_ = 0;
    if (!saidDown_) {
        log_("lobby: Redis failed (" + what + ": " + why +
             "); the connection is dropped and join-random stays on this server until Redis answers");
        saidDown_ = true;
    }
}

long long ClusterLobby::Deadline() const {
    return WallMs() + redis_.ClockOffsetMs() + static_cast<long long>(settings_.deadlineSeconds * 1000);
}

RedisConnection::Reply ClusterLobby::Eval(const char* script, std::vector<std::string> keys,
                                          std::vector<std::string> args, const std::string& what) {
    Command command{"EVAL", script, std::to_string(keys.size())};
    command.insert(command.end(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
    command.push_back(std::to_string(Deadline()));
    command.insert(command.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
    std::string why;
    RedisConnection::Reply reply = redis_.Call(command, why);
    if (!reply) {
        Drop(what, why);
        return nullptr;
    }
    if (reply->type == REDIS_REPLY_ERROR) {
        // Said, and listings wait a second: a Redis out of memory is not asked again at once.
        log_("lobby: Redis refused " + what + ": " + Text(reply.get()));
        flushPausedUntil_ = Seconds() + 1;
        return nullptr;
    }
    if (Status(reply.get()) == "late") {
        // Redis took longer than the deadline: treat it as one that does not answer.
        Drop(what, "answered after the deadline");
        return nullptr;
    }
    return reply;
}

void ClusterLobby::AppendRoom(const std::string& name, const Listing& listing, std::vector<std::string>& args) const {
    args.push_back(RoomId(name));
    // Less the seats searches offered since the core said this (they are taken in Redis already).
    const auto offered = offered_.find(name);
    const int free = listing.freeSeats - (offered != offered_.end() ? static_cast<int>(offered->second.size()) : 0);
    args.push_back(std::to_string(std::max(free, 0)));
    args.push_back(std::to_string(listing.maxPlayers));
    args.push_back(listing.gameVersion);
    args.push_back(std::to_string(listing.listedAtMs));
    args.push_back(std::to_string(listing.lists.size()));
    for (const std::uint64_t list : listing.lists) args.push_back(ListName(list));
}

void ClusterLobby::FlushUnlisted() {
    std::vector<std::string> args;
    std::vector<std::string> names;
    for (auto it = unlisted_.begin(); it != unlisted_.end() && names.size() < kBatchRooms; ++it) {
        names.push_back(it->first);
        args.push_back(RoomId(it->first));
        args.push_back(std::to_string(it->second.size()));
        for (const std::uint64_t list : it->second) args.push_back(ListName(list));
    }
    if (names.empty()) return;
    if (!Eval(kUnlistScript, {}, std::move(args), "taking rooms out")) return;
    for (const auto& name : names) unlisted_.erase(name);
}

void ClusterLobby::FlushListed() {
    std::vector<std::string> args = {serverId_, Ms(settings_.ttlSeconds), Ms(settings_.ttlSeconds * kListLifeInTtls)};
    std::vector<std::string> names;
    for (auto it = toPublish_.begin(); it != toPublish_.end() && names.size() < kBatchRooms; ++it) {
        names.push_back(*it);
        AppendRoom(*it, rooms_.at(*it), args);
    }
    if (names.empty()) return;
    const RedisConnection::Reply reply = Eval(kListScript, {}, std::move(args), "listing rooms");
    if (!reply) return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + 1 < reply->elements) rooms_.at(names[i]).listedAtMs = std::atoll(Text(reply->element[i + 1]).c_str());
        toPublish_.erase(names[i]);
    }
}

void ClusterLobby::Beat() {
    lastBeat_ = Seconds();
    if (!Eval(kBeatScript, {}, {serverId_, settings_.publicUrl, Ms(settings_.ttlSeconds)}, "the heartbeat")) return;
    // This beat's renewals, spread over the first half of the period so that none is late.
    renewQueue_.clear();
    for (const auto& [name, listing] : rooms_) {
        if (listing.listedAtMs != 0 && toPublish_.count(name) == 0) renewQueue_.push_back(name);
    }
    renewNext_ = 0;
    renewLists_ = beats_++ % 3 == 0;
    const std::size_t batchCount = (renewQueue_.size() + kBatchRooms - 1) / kBatchRooms;  // rounded up
    const double batches = static_cast<double>(batchCount);
    renewEvery_ = batches > 0 ? settings_.ttlSeconds / 6 / batches : 0;
    nextRenew_ = Seconds();
}

void ClusterLobby::RenewSome() {
    std::vector<std::string> args = {Ms(settings_.ttlSeconds), Ms(settings_.ttlSeconds * kListLifeInTtls),
                                     renewLists_ ? "1" : "0"};
    const std::size_t end = std::min(renewQueue_.size(), renewNext_ + kBatchRooms);
    for (std::size_t i = renewNext_; i < end; ++i) {
        if (rooms_.count(renewQueue_[i]) != 0) args.push_back(RoomId(renewQueue_[i]));
    }
    renewNext_ = end;
    nextRenew_ = Seconds() + renewEvery_;
    if (args.size() == 3) return;
    const RedisConnection::Reply reply = Eval(kRenewScript, {}, std::move(args), "renewing rooms");
    if (!reply) return;
    // A room whose entry is gone (Redis lost it, or we were away past the expiry) is listed again.
    for (std::size_t i = 1; i < reply->elements; ++i) {
        const std::string id = Text(reply->element[i]);
        const std::string name = id.substr(serverId_.size() + 1);
        if (rooms_.count(name) != 0) toPublish_.insert(name);
    }
}

void ClusterLobby::Answer(Request& request) {
    LobbyAnswer answer;
    std::string room;
    bool listedCreated = false;
    if (redis_.IsOpen() && request.kind == Request::Kind::Ticket) {
        const RedisConnection::Reply reply = Eval(kTicketScript, {}, {serverId_, request.text}, "a ticket");
        // A ticket for a seat on another server changes nothing there, and is refused here.
        if (reply && Status(reply.get()) == "ok" && reply->elements >= 2) {
            room = Text(reply->element[1]).substr(serverId_.size() + 1);
        }
    } else if (redis_.IsOpen()) {
        const bool orList = request.kind == Request::Kind::SearchOrList;
        const std::string ticket = SecureHex(16);
        const double beat = settings_.ttlSeconds / 3;
        std::vector<std::string> args = {serverId_,
                                         ticket,
                                         Ms(settings_.ticketSeconds),
                                         std::to_string(kSearchDepth),
                                         Ms(settings_.ttlSeconds),
                                         Ms(settings_.ttlSeconds - 1.5 * beat),
                                         Ms(settings_.ttlSeconds * kListLifeInTtls),
                                         request.kind == Request::Kind::Older ? RoomId(request.createdName) : ""};
        if (orList) AppendRoom(request.createdName, request.created, args);
        const RedisConnection::Reply reply =
            Eval(kSearchScript, {"vex:lobby:" + hash_.Hex(request.text)}, std::move(args), "a search");
        const std::string kind = Status(reply.get());
        answer.searched = kind == "none";  // looked, and found no seat nobody holds
        if (kind == "local" && reply->elements >= 2) {
            const std::string id = Text(reply->element[1]);
            if (id.rfind(serverId_ + "/", 0) == 0) {
                answer.kind = LobbyAnswer::Kind::Local;
                answer.room = id.substr(serverId_.size() + 1);
            }
        } else if (kind == "move" && reply->elements >= 3) {
            answer.kind = LobbyAnswer::Kind::Move;
            answer.url = Text(reply->element[2]);
            answer.ticket = ticket;
        } else if (kind == "listed" && orList && reply->elements >= 3) {
            request.created.listedAtMs = std::atoll(Text(reply->element[2]).c_str());
            rooms_[request.createdName] = std::move(request.created);
            unlisted_.erase(request.createdName);
            answer.kind = LobbyAnswer::Kind::Local;
            answer.room = request.createdName;
            listedCreated = true;
        } else if (!reply && orList) {
            // The script may have run before the answer was lost: the room is taken out when Redis
            // answers again, unless the core lists it meanwhile.
            unlisted_[request.createdName] = request.created.lists;
        }
    }
    const ConnId conn = request.conn;
    const std::uint64_t search = request.search;
    const std::uint64_t seq = ++answers_;
    if (request.kind == Request::Kind::Ticket) {
        post_([checked = checked_, handling = handling_, conn, search, room, seq] {
            {
                std::lock_guard<std::mutex> lock(handling->mutex);
                handling->started = seq;
            }
            checked(conn, search, room);
        });
    } else {
        const bool offered = answer.kind == LobbyAnswer::Kind::Local && !listedCreated;
        if (offered) offered_[answer.room].push_back(seq);
        post_([searched = searched_, handling = handling_, conn, search, answer, seq, offered] {
            {
                std::lock_guard<std::mutex> lock(handling->mutex);
                handling->started = seq;
                handling->room = offered ? answer.room : std::string();
                handling->listed = false;
            }
            searched(conn, search, answer);  // may list the room: not under the lock
            std::lock_guard<std::mutex> lock(handling->mutex);
            // The core did not seat the player there: the seat taken in Redis comes back.
            if (offered && !handling->listed) handling->returned.emplace_back(answer.room, seq);
            handling->room.clear();
        });
    }
}

}  // namespace vex::server
