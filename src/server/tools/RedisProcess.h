#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vex::server {

// A redis-server of our own on a free loopback port, without persistence, for the baseline.
class RedisProcess {
public:
    ~RedisProcess();
    // False with a reason when redis-server cannot be started or does not answer.
    bool Start(std::size_t maxClients, std::string& error);
    void Stop();
    pid_t Pid() const { return pid_; }
    std::uint16_t Port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string dir_;
};

}  // namespace vex::server
