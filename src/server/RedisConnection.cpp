/*
 * Runs Redis commands as pipelines over one hiredis context, with time limits on the connect and
 * on the replies. Open drops any earlier context, connects, then uses Run itself to authenticate,
 * ping and read the server's clock. Run queues all the commands, then collects one reply for each
 * in the same order, and Call is a Run of one command. A failure inside Run closes the context, so
 * later calls return "not connected" until Open succeeds again.
 */
#include "server/RedisConnection.h"

#include <hiredis/hiredis.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace vex::server {

namespace {

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Wall time, to be compared with Redis's own clock. Deadlines use the steady clock above instead,
// which does not jump when the system time is set.
long long WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Splits seconds into whole seconds and microseconds, so 1.5 becomes 1 and 500000. The floor of 1
// ms matters because a zero socket timeout means waiting without limit.
timeval Timeval(double seconds) {
    if (seconds < 0.001) seconds = 0.001;
    timeval t{};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(t.tv_sec)) * 1e6);
    return t;
}

std::string ErrorText(const redisReply* reply) { return std::string(reply->str, reply->len); }

}  // namespace

void RedisConnection::ReplyFree::operator()(redisReply* reply) const { freeReplyObject(reply); }

RedisConnection::~RedisConnection() { Close(); }

void RedisConnection::Close() {
    if (context_ != nullptr) redisFree(context_);
    context_ = nullptr;
}

RedisConnection::OpenResult RedisConnection::Open(const std::string& host, std::uint16_t port,
                                                  const std::string& password, double deadlineSeconds,
                                                  std::string& why) {
    Close();
    deadlineSeconds_ = deadlineSeconds;
    redisContext* c = redisConnectWithTimeout(host.c_str(), port, Timeval(deadlineSeconds));
    // hiredis reports a failed connect through a context with err set, which must still be freed;
    // null means it could not allocate one.
    if (c == nullptr || c->err != 0) {
        why = c != nullptr ? c->errstr : "out of memory";
        if (c != nullptr) redisFree(c);
        return OpenResult::Unreachable;
    }
    context_ = c;
    std::vector<Command> commands;
    if (!password.empty()) commands.push_back({"AUTH", password});
    commands.push_back({"PING"});
    commands.push_back({"TIME"});
    std::vector<Reply> replies;
    const long long before = WallMs();
    if (!Run(commands, replies, why)) {
        why = "connected, but it did not answer within " + std::to_string(deadlineSeconds) + " s (" + why + ")";
        return OpenResult::Unreachable;
    }
    const long long after = WallMs();
    // Redis answers every command of the pipeline even after an error, and replies are in command
    // order, so a failed AUTH is reported before the PING that fails because of it.
    for (const Reply& reply : replies) {
        if (reply->type != REDIS_REPLY_ERROR) continue;
        const std::string text = ErrorText(reply.get());
        Close();
        // This test must come before the search for "AUTH" below, which would match NOAUTH too and
        // blame a password that was never given.
        if (text.rfind("NOAUTH", 0) == 0) {
            why = "it asks for a password (NOAUTH) and none was given: pass --redis-password-file";
        } else if (text.rfind("WRONGPASS", 0) == 0 || text.find("invalid password") != std::string::npos) {
            why = "it refused the password of --redis-password-file (WRONGPASS)";
        } else if (text.find("AUTH") != std::string::npos || text.find("password") != std::string::npos) {
            why = "it refused the password: " + text;
        } else {
            // An error that does not concern the password may pass, so it counts as Unreachable
            // rather than Refused.
            why = "it answered with an error: " + text;
            return OpenResult::Unreachable;
        }
        return OpenResult::Refused;
    }
    // TIME was queued last, so its reply is at the back. It holds two strings, seconds and
    // microseconds.
    const redisReply* time = replies.back().get();
    if (time->type == REDIS_REPLY_ARRAY && time->elements == 2) {
        const long long redisMs = std::atoll(time->element[0]->str) * 1000 + std::atoll(time->element[1]->str) / 1000;
        // Redis is taken to have read its clock halfway through the exchange. With before 1000,
        // after 1020 and redisMs 5010, the offset is 4000.
        clockOffsetMs_ = redisMs - (before + after) / 2;
    }
    return OpenResult::Open;
}

bool RedisConnection::Run(const std::vector<Command>& commands, std::vector<Reply>& replies, std::string& why) {
    replies.clear();
    if (context_ == nullptr) {
        why = "not connected";
        return false;
    }
    // The deadline covers the whole pipeline, not each read.
    const double end = Seconds() + deadlineSeconds_;
    for (const Command& command : commands) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& arg : command) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        // This only formats the command into the context's output buffer, so argv may go away
        // after each turn; the first redisGetReply sends it all.
        if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
            why = context_->errstr;
            Close();
            return false;
        }
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // Each reply gets only the time that is left: with a deadline of 1 s and 0.7 s used, the
        // next timeout is 0.3 s.
        const double left = end - Seconds();
        if (left <= 0 || redisSetTimeout(context_, Timeval(left)) != REDIS_OK) {
            why = "no answer in time";
            Close();
            return false;
        }
        void* raw = nullptr;
        if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) {
            // The text must be copied into why before Close, which frees the context holding
            // errstr.
            why = context_->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK) ? "no answer in time"
                  : context_->err != 0                                                       ? context_->errstr
                                                                                             : "no reply";
            if (raw != nullptr) freeReplyObject(raw);
            Close();
            return false;
        }
        replies.emplace_back(static_cast<redisReply*>(raw));
    }
    return true;
}

RedisConnection::Reply RedisConnection::Call(const Command& command, std::string& why) {
    std::vector<Reply> replies;
    if (!Run({command}, replies, why)) return nullptr;
    return std::move(replies.front());
}

}  // namespace vex::server
