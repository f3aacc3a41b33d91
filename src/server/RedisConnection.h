#pragma once
// One connection to Redis where every call has a deadline. A call that fails in any way (no answer in
// time, a broken socket, a reply that cannot be read) closes the connection for good: its socket may
// still hold half a pipeline, so it is never used again. The caller opens a new one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace vex::server {

class RedisConnection {
public:
    struct ReplyFree {
        void operator()(redisReply* reply) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyFree>;
    using Command = std::vector<std::string>;

    // How an open ended: not reached or not answering, or reached and refused (a password missing
    // or wrong: trying again the same way cannot help).
    enum class OpenResult : std::uint8_t { Open, Unreachable, Refused };

    RedisConnection() = default;
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Connects, authenticates when a password is given, and checks with PING that Redis really
    // answers (a stopped Redis still accepts connections). `why` says what went wrong in plain words,
    // never with the password.
    OpenResult Open(const std::string& host, std::uint16_t port, const std::string& password, double deadlineSeconds,
                    std::string& why);
    bool IsOpen() const { return context_ != nullptr; }
    void Close();

    // Sends the commands in one pipeline and reads every reply. False (and closed) when any reply
    // did not come within the deadline or the connection broke; error replies are replies.
    bool Run(const std::vector<Command>& commands, std::vector<Reply>& replies, std::string& why);
    // One command; null (and closed) on failure.
    Reply Call(const Command& command, std::string& why);

    // Milliseconds to add to this machine's clock to read Redis's, measured when it opened.
    long long ClockOffsetMs() const { return clockOffsetMs_; }

private:
    redisContext* context_ = nullptr;
    double deadlineSeconds_ = 1;
    long long clockOffsetMs_ = 0;
};

}  // namespace vex::server
