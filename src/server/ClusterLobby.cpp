#include "server/ClusterLobby.h"

#include <hiredis/hiredis.h>
#include <sys/random.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

namespace vex::server {

namespace {

constexpr const char* kPrefix = "vex:";
constexpr int kSearchDepth = 64;
// Searches waiting for Redis at most; beyond (Redis slow to answer), join-random stays on this server.
constexpr std::size_t kMaxWaitingRequests = 4096;  // lobby entries one search looks at, stale ones cleared on the way

// The oldest room of the request with a seat that nobody holds. A room of the asking server is
// answered as such (no ticket); a seat elsewhere is held under the ticket until it is redeemed or lapses.
// KEYS[1] the request's sorted set; ARGV: asking server, ticket, ticket life in ms, depth.
constexpr const char* kSearchScript = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local ids = redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[4]) - 1)
for _, id in ipairs(ids) do
  local f = redis.call('HMGET', 'vex:room:' .. id, 'server', 'url', 'free')
  if not f[1] or not f[3] then
    redis.call('ZREM', KEYS[1], id)
  else
    local held = 'vex:held:' .. id
    redis.call('ZREMRANGEBYSCORE', held, '-inf', now)
    if tonumber(f[3]) - redis.call('ZCARD', held) > 0 then
      if f[1] == ARGV[1] then return {'local', id} end
      redis.call('ZADD', held, now + tonumber(ARGV[3]), ARGV[2])
      redis.call('PEXPIRE', held, tonumber(ARGV[3]) + 1000)
      redis.call('SET', 'vex:ticket:' .. ARGV[2], id, 'PX', ARGV[3])
      return {'move', id, f[2]}
    end
  end
end
return false
)lua";

// Redeems a ticket once: the seat it held becomes taken. ARGV[1] the ticket.
constexpr const char* kTicketScript = R"lua(
local key = 'vex:ticket:' .. ARGV[1]
local id = redis.call('GET', key)
if not id then return false end
redis.call('DEL', key)
redis.call('ZREM', 'vex:held:' .. id, ARGV[1])
if redis.call('EXISTS', 'vex:room:' .. id) == 1 then redis.call('HINCRBY', 'vex:room:' .. id, 'free', -1) end
return id
)lua";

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
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : raw) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

struct ReplyFree {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

}  // namespace

std::string ClusterLobby::RequestKey(const std::string& requestText) {
    // FNV-1a: stable across servers and builds, unlike std::hash.
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char ch : requestText) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

ClusterLobby::ClusterLobby(Settings settings, Post post, SearchAnswer searched, TicketAnswer checked, Log log)
    : settings_(std::move(settings)),
      post_(std::move(post)),
      searched_(std::move(searched)),
      checked_(std::move(checked)),
      log_(std::move(log)),
      serverId_(SecureHex(8)) {
    thread_ = std::thread([this] { Run(); });
}

ClusterLobby::~ClusterLobby() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (redis_ != nullptr) redisFree(redis_);
}

void ClusterLobby::RoomListed(const LobbyRoom& room) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dirty_[room.name] = Listing{room, 0};
    }
    wake_.notify_one();
}

void ClusterLobby::RoomUnlisted(const std::string& name) {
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
        requests_.push_back({false, conn, search, key, std::nullopt});
    }
    wake_.notify_one();
    return true;
}

bool ClusterLobby::CheckTicket(ConnId conn, std::uint64_t search, const std::string& ticket) {
    if (!reachable_) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.size() >= kMaxWaitingRequests) return false;
        requests_.push_back({true, conn, search, ticket, std::nullopt});
    }
    wake_.notify_one();
    return true;
}

bool ClusterLobby::SearchOrList(ConnId conn, std::uint64_t search, const std::string& key, const LobbyRoom& created) {
    if (!reachable_) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.size() >= kMaxWaitingRequests) return false;
        requests_.push_back({false, conn, search, key, created});
    }
    wake_.notify_one();
    return true;
}

void ClusterLobby::Run() {
    const double beat = settings_.ttlSeconds / 3;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::duration<double>(redis_ == nullptr ? 0.5 : beat / 2),
                       [this] { return stop_ || !dirty_.empty() || !requests_.empty(); });
        if (stop_) break;
        auto dirty = std::move(dirty_);
        dirty_.clear();
        auto requests = std::move(requests_);
        requests_.clear();
        lock.unlock();

        std::vector<std::vector<std::string>> commands;
        const long long listedAt = dirty.empty() ? 0 : LobbyTimeMs();
        for (auto& [name, listing] : dirty) {
            const auto known = rooms_.find(name);
            if (listing) {
                // A room keeps its first listing time: serial matching goes by it.
                listing->listedAtMs = known != rooms_.end() ? known->second.listedAtMs : listedAt;
                rooms_[name] = *listing;
                Publish(name, *listing, commands);
            } else if (known != rooms_.end()) {
                Unpublish(name, known->second.room.keys, commands);
                rooms_.erase(known);
            }
        }
        if (redis_ == nullptr && Seconds() - lastAttempt_ >= 1 && Connect()) {
            // Back (or here for the first time): list every room anew; a restarted Redis is empty.
            commands.clear();
            for (const auto& [name, listing] : rooms_) Publish(name, listing, commands);
            lastBeat_ = -1e9;
            if (!rooms_.empty()) log_("lobby: listing " + std::to_string(rooms_.size()) + " rooms again");
        }
        if (redis_ != nullptr && !commands.empty()) Pipeline(commands);
        if (redis_ != nullptr && Seconds() - lastBeat_ >= beat) Heartbeat();
        for (const Request& request : requests) Answer(request);

        lock.lock();
    }
    lock.unlock();
    if (redis_ != nullptr) {
        // Shutting down: our rooms leave the lobby now rather than at their expiry.
        std::vector<std::vector<std::string>> commands;
        for (const auto& [name, listing] : rooms_) Unpublish(name, listing.room.keys, commands);
        commands.push_back({"DEL", kPrefix + std::string("server:") + serverId_});
        Pipeline(commands);
    }
}

// Redis's clock, so that the oldest room across machines does not hang on their clocks agreeing;
// this machine's while Redis is away.
long long ClusterLobby::LobbyTimeMs() {
    if (redis_ != nullptr) {
        Reply reply(static_cast<redisReply*>(redisCommand(redis_, "TIME")));
        if (reply && reply->type == REDIS_REPLY_ARRAY && reply->elements == 2) {
            return std::atoll(reply->element[0]->str) * 1000 + std::atoll(reply->element[1]->str) / 1000;
        }
        if (!reply) Drop("reading the time");
    }
    return WallMs();
}

bool ClusterLobby::Connect() {
    lastAttempt_ = Seconds();
    timeval timeout{1, 0};
    redisContext* c = redisConnectWithTimeout(settings_.redisHost.c_str(), settings_.redisPort, timeout);
    if (c == nullptr || c->err != 0) {
        if (!saidDown_) {
            log_("lobby: cannot reach Redis at " + settings_.redisHost + ":" + std::to_string(settings_.redisPort) +
                 " (" + (c != nullptr ? c->errstr : "out of memory") +
                 "); join-random stays on this server until it answers");
            saidDown_ = true;
        }
        if (c != nullptr) redisFree(c);
        return false;
    }
    redisSetTimeout(c, timeout);
    if (!settings_.redisPassword.empty()) {
        Reply reply(static_cast<redisReply*>(
            redisCommand(c, "AUTH %b", settings_.redisPassword.data(), settings_.redisPassword.size())));
        if (!reply || reply->type == REDIS_REPLY_ERROR) {
            if (!saidDown_) {
                log_("lobby: Redis at " + settings_.redisHost + ":" + std::to_string(settings_.redisPort) +
                     " refused the password of --redis-password-file; join-random stays on this server");
                saidDown_ = true;
            }
            redisFree(c);
            return false;
        }
    }
    redis_ = c;
    reachable_ = true;
    log_(std::string("lobby: ") + (saidDown_ ? "Redis answers again at " : "joined the lobby at ") +
         settings_.redisHost + ":" + std::to_string(settings_.redisPort) + " as server " + serverId_ + " (" +
         settings_.publicUrl + ")");
    saidDown_ = false;
    return true;
}

void ClusterLobby::Drop(const char* what) {
    if (redis_ == nullptr) return;
    log_(std::string("lobby: Redis failed (") + what + ": " + (redis_->err != 0 ? redis_->errstr : "error reply") +
         "); join-random stays on this server until it answers");
    saidDown_ = true;
    redisFree(redis_);
    redis_ = nullptr;
    reachable_ = false;
}

bool ClusterLobby::Pipeline(const std::vector<std::vector<std::string>>& commands, std::vector<long long>* integers) {
    for (const auto& command : commands) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& arg : command) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        if (redisAppendCommandArgv(redis_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
            Drop("sending");
            return false;
        }
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(redis_, &raw) != REDIS_OK || raw == nullptr) {
            Drop("reading");
            return false;
        }
        Reply reply(static_cast<redisReply*>(raw));
        if (reply->type == REDIS_REPLY_ERROR) {
            log_("lobby: Redis refused " + commands[i][0] + ": " + std::string(reply->str, reply->len));
        }
        if (integers != nullptr) integers->push_back(reply->type == REDIS_REPLY_INTEGER ? reply->integer : -1);
    }
    return true;
}

void ClusterLobby::Publish(const std::string& name, const Listing& listing,
                           std::vector<std::vector<std::string>>& out) const {
    const std::string id = RoomId(name);
    const std::string room = kPrefix + std::string("room:") + id;
    const std::string ttl = std::to_string(static_cast<long long>(settings_.ttlSeconds * 1000));
    out.push_back({"HSET", room, "server", serverId_, "url", settings_.publicUrl, "free",
                   std::to_string(listing.room.freeSeats), "max", std::to_string(listing.room.maxPlayers), "version",
                   listing.room.gameVersion, "listed", listing.room.listed.dump()});
    out.push_back({"PEXPIRE", room, ttl});
    for (const auto& key : listing.room.keys) {
        const std::string list = kPrefix + std::string("lobby:") + RequestKey(key);
        out.push_back({"ZADD", list, std::to_string(listing.listedAtMs), id});
        out.push_back({"PEXPIRE", list, ttl});
    }
}

void ClusterLobby::Unpublish(const std::string& name, const std::vector<std::string>& keys,
                             std::vector<std::vector<std::string>>& out) const {
    const std::string id = RoomId(name);
    for (const auto& key : keys) out.push_back({"ZREM", kPrefix + std::string("lobby:") + RequestKey(key), id});
    out.push_back({"DEL", kPrefix + std::string("room:") + id, kPrefix + std::string("held:") + id});
}

void ClusterLobby::Heartbeat() {
    lastBeat_ = Seconds();
    const std::string ttl = std::to_string(static_cast<long long>(settings_.ttlSeconds * 1000));
    std::vector<std::vector<std::string>> commands;
    commands.push_back({"SET", kPrefix + std::string("server:") + serverId_, settings_.publicUrl, "PX", ttl});
    std::vector<const std::string*> names;
    std::set<std::string> lists;
    for (const auto& [name, listing] : rooms_) {
        commands.push_back({"PEXPIRE", kPrefix + std::string("room:") + RoomId(name), ttl});
        names.push_back(&name);
        for (const auto& key : listing.room.keys) lists.insert(RequestKey(key));
    }
    for (const auto& list : lists) commands.push_back({"PEXPIRE", kPrefix + std::string("lobby:") + list, ttl});
    std::vector<long long> results;
    if (!Pipeline(commands, &results)) return;
    // A room whose listing is gone (Redis lost it, or we were away past the expiry) is listed again.
    std::vector<std::vector<std::string>> again;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (results[i + 1] == 0) Publish(*names[i], rooms_[*names[i]], again);
    }
    if (!again.empty()) Pipeline(again);
}

void ClusterLobby::Answer(const Request& request) {
    LobbyAnswer answer;
    std::string room;
    if (redis_ != nullptr) {
        Reply reply;
        if (request.ticket) {
            reply.reset(static_cast<redisReply*>(
                redisCommand(redis_, "EVAL %s 0 %b", kTicketScript, request.text.data(), request.text.size())));
        } else {
            const std::string list = kPrefix + std::string("lobby:") + RequestKey(request.text);
            const std::string ticket = SecureHex(16);
            const std::string life = std::to_string(static_cast<long long>(settings_.ticketSeconds * 1000));
            const std::string depth = std::to_string(kSearchDepth);
            reply.reset(static_cast<redisReply*>(redisCommand(
                redis_, "EVAL %s 1 %b %b %b %b %b", kSearchScript, list.data(), list.size(), serverId_.data(),
                serverId_.size(), ticket.data(), ticket.size(), life.data(), life.size(), depth.data(), depth.size())));
            // A nil reply: the script looked and found no seat nobody holds.
            answer.searched = reply && reply->type == REDIS_REPLY_NIL;
            if (reply && reply->type == REDIS_REPLY_ARRAY && reply->elements >= 2) {
                const std::string kind(reply->element[0]->str, reply->element[0]->len);
                const std::string id(reply->element[1]->str, reply->element[1]->len);
                if (kind == "local" && id.rfind(serverId_ + "/", 0) == 0) {
                    answer.kind = LobbyAnswer::Kind::Local;
                    answer.room = id.substr(serverId_.size() + 1);
                } else if (kind == "move" && reply->elements >= 3) {
                    answer.kind = LobbyAnswer::Kind::Move;
                    answer.url.assign(reply->element[2]->str, reply->element[2]->len);
                    answer.ticket = ticket;
                }
            }
        }
        if (!reply) {
            Drop("a search");
        } else if (reply->type == REDIS_REPLY_ERROR) {
            log_("lobby: Redis refused a search: " + std::string(reply->str, reply->len));
        } else if (request.ticket && reply->type == REDIS_REPLY_STRING) {
            const std::string id(reply->str, reply->len);
            // A ticket for a seat on another server is used up here, and refused.
            if (id.rfind(serverId_ + "/", 0) == 0) room = id.substr(serverId_.size() + 1);
        }
    }
    if (request.created && redis_ != nullptr && answer.kind == LobbyAnswer::Kind::Nothing && answer.searched) {
        // Nothing older anywhere: the room made for the request is listed now (the lookup and this
        // listing are two steps here; between servers a burst may still open two rooms).
        Listing listing{*request.created, LobbyTimeMs()};
        std::vector<std::vector<std::string>> commands;
        Publish(listing.room.name, listing, commands);
        if (redis_ != nullptr && Pipeline(commands)) {
            rooms_[listing.room.name] = listing;
            answer.kind = LobbyAnswer::Kind::Local;
            answer.room = listing.room.name;
        }
    }
    const ConnId conn = request.conn;
    const std::uint64_t search = request.search;
    if (request.ticket) {
        post_([checked = checked_, conn, search, room] { checked(conn, search, room); });
    } else {
        post_([searched = searched_, conn, search, answer] { searched(conn, search, answer); });
    }
}

}  // namespace vex::server
