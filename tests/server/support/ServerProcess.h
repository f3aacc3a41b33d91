#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vex::server::test {

// The real server program as a child process on a free port (it prints its address on the first line
// of stdout, which is read to learn the port). Its stderr goes to a log file the test may read; the
// child is killed when the object goes.
class ServerProcess {
public:
    struct Options {
        std::vector<std::string> args;  // after "--port 0 --web-root <none>"
        std::size_t openFiles = 0;      // both limits of the child; 0 keeps the test's own
        bool detectLeaks = true;        // sanitizer builds: leak report at exit
        // VEX_ATTACK_SERVER=path runs another build of the server, to measure figures before a change.
        bool allowOtherBinary = false;
    };

    explicit ServerProcess(Options options);
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess();

    // Whether the program named by VEX_ATTACK_SERVER is the one under test.
    static bool OtherBinary();

    pid_t Pid() const { return pid_; }
    std::uint16_t Port() const { return port_; }
    bool Running() const { return pid_ > 0 && port_ != 0; }
    std::string Log() const;

    // SIGKILL, then reaps the child.
    void Kill();
    // SIGTERM; the wait status when the child ended by itself within the time, else -1 (then killed).
    int Terminate(int waitMs);

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string logPath_;
};

}  // namespace vex::server::test
