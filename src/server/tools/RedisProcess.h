#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vex::server {

// A redis-server of our own on a free loopback port, without persistence, for the baseline.
class RedisProcess {
public:
    ~RedisProcess();
    // False with a reason when redis-server cannot be started or does not answer. A port of 0 takes a
    // free one; a given port starts it again where it was (an empty one: nothing is saved).
    bool Start(std::size_t maxClients, std::string& error, std::uint16_t port = 0);
    void Stop();
    pid_t Pid() const { return pid_; }
    std::uint16_t Port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string dir_;
};

}  // namespace vex::server
