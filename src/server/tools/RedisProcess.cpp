/*
 * Runs a redis-server child on loopback for as long as the object needs it. Start chooses a port,
 * makes a temporary folder, forks and executes the server, then polls it with PING and compares
 * its client limit with the one wanted. A positive pid_ means a child still to be reaped, and a
 * non-empty dir_ a folder still to be removed. Stop clears both, so calling it twice does no harm
 * and the destructor can call it after any outcome of Start.
 */
#include "RedisProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <vector>

#include "server/ResourceLimits.h"

namespace vex::server {

namespace {

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// closed again so that redis-server can bind that port itself; 0 reports a failure.
std::uint16_t FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Sends an inline PING. Only a reply that starts with '+' counts, so a server that answers with an
// error ('-') is polled again.
bool Answers(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (ok) {
        const char ping[] = "PING\r\n";
        char reply[16] = {};
        ok = ::send(fd, ping, sizeof ping - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof ping - 1) &&
             ::recv(fd, reply, sizeof reply, 0) > 0 && reply[0] == '+';
    }
    ::close(fd);
    return ok;
}

// The client limit redis-server settled on (CONFIG GET maxclients), or -1.
long long MaxClients(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    long long held = -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string ask = "*3\r\n$6\r\nCONFIG\r\n$3\r\nGET\r\n$10\r\nmaxclients\r\n";
        std::string reply;
        char chunk[256];
        ssize_t n;
        if (::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size())) {
            // *2 $10 maxclients $N value: five lines.
            while (std::count(reply.begin(), reply.end(), '\n') < 5 && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0)
                reply.append(chunk, static_cast<std::size_t>(n));
        }
        // Finds the line end before the last line. In "*2\r\n$10\r\nmaxclients\r\n$5\r\n10000\r\n"
        // (32 bytes) the search starts at 29, skips the final line end at 30 and stops at 23, so
        // the number is read from 25.
        const std::size_t last = reply.rfind("\r\n", reply.size() >= 2 ? reply.size() - 3 : 0);
        if (reply.rfind("*2", 0) == 0 && last != std::string::npos) held = std::atoll(reply.c_str() + last + 2);
    }
    ::close(fd);
    return held;
}

}  // namespace

RedisProcess::~RedisProcess() { Stop(); }

bool RedisProcess::Start(std::size_t maxClients, std::string& error, std::uint16_t port) {
    port_ = port != 0 ? port : FreeLoopbackPort();
    if (port_ == 0) {
        error = "no free loopback port for redis-server";
        return false;
    }
    char pattern[] = "/tmp/vex-loadtest-redis-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        error = "cannot make a temporary folder for redis-server";
        return false;
    }
    dir_ = pattern;
    // With --daemonize no the server stays the forked child itself, so pid_ remains right for
    // waitpid, for signals and for reading its CPU time.
    const std::vector<std::string> args = {
        "redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
        "--maxclients", std::to_string(maxClients), "--dir", dir_, "--logfile", dir_ + "/redis.log", "--daemonize",
        "no",
        // Listening on 127.0.0.1 only; protected mode would also refuse our other loopback sources.
        "--protected-mode", "no"};
    pid_ = ::fork();
    if (pid_ < 0) {
        error = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        // Redis lowers its client limit to what its open-file limit allows, so give it room first.
        ResourceLimits::RaiseOpenFiles(maxClients + 64);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp("redis-server", argv.data());
        // Reached only when execvp fails. _Exit ends the child without running the exit handlers
        // or flushing the buffers it copied from the parent.
        std::_Exit(127);
    }
    // A hundred rounds with pauses of 50 ms make up the 5 s named in the error below.
    for (int i = 0; i < 100; ++i) {
        if (Answers(port_)) {
            const long long held = MaxClients(port_);
            // A limit that could not be read (-1) does not stop the run; only a known, smaller one
            // does.
            if (held >= 0 && static_cast<std::size_t>(held) < maxClients) {
                error = "redis-server holds only " + std::to_string(held) + " clients (its open-file limit), " +
                        std::to_string(maxClients) + " wanted; raise the hard limit (ulimit -Hn) or run fewer rooms";
                Stop();
                return false;
            }
            return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has just reaped the child, so pid_ is cleared to keep Stop from signalling a
            // number the system may have given to another process.
            pid_ = -1;
            error = "redis-server exited at start (is it installed? see " + dir_ + "/redis.log)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "redis-server did not answer within 5 s";
    Stop();
    return false;
}

void RedisProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The last of the 100 rounds, after about 5 s of waiting for SIGTERM to work: SIGKILL
            // cannot be ignored, so the blocking wait that follows it ends.
            if (i == 99) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        pid_ = -1;
    }
    if (!dir_.empty()) {
        std::error_code ec;
        // The error_code form reports a failed removal without throwing, which matters because the
        // destructor runs this.
        std::filesystem::remove_all(dir_, ec);
        dir_.clear();
    }
}

}  // namespace vex::server
