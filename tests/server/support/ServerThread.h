#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/RoomServer.h"

namespace vex::server::test {

// The room server on an ephemeral loopback port, run on a thread of the test process.
class ServerThread {
public:
    explicit ServerThread(std::string webRoot = {}, ServerSettings core = {})
        : ServerThread(std::move(core), Front(std::move(webRoot))) {}
    // With front settings of the test's own (host and port are set here).
    ServerThread(ServerSettings core, FrontSettings front) {
        front.host = "127.0.0.1";
        front.port = 0;
        front.closeLingerSeconds = 1;
        server_ = std::make_unique<RoomServer>(front, core);
        std::string error;
        listening_ = server_->Listen(error);
        if (listening_) thread_ = std::thread([this] { server_->Run(false); });
    }
    ~ServerThread() {
        if (thread_.joinable()) {
            server_->Stop();
            thread_.join();
        }
    }
    bool Listening() const { return listening_; }
    std::uint16_t Port() const { return server_->Port(); }

    static FrontSettings Front(std::string webRoot) {
        FrontSettings front;
        front.webRoot = std::move(webRoot);
        return front;
    }

private:
    std::unique_ptr<RoomServer> server_;
    std::thread thread_;
    bool listening_ = false;
};

}  // namespace vex::server::test
