#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vex::server {

// One client connection of the load tool: bound to a chosen loopback source address (so that many
// connections fit past one address's port range), reads into a small buffer, writes coalesced.
class LoadSocket {
public:
    using ConnectFn = std::function<void()>;
    using ReadFn = std::function<void(char* data, std::size_t size)>;
    using ErrorFn = std::function<void(const std::string& what)>;

    explicit LoadSocket(boost::asio::io_context& io) : socket_(io) {}

    void Connect(const boost::asio::ip::address_v4& source, const boost::asio::ip::tcp::endpoint& target,
                 ConnectFn onConnect, ReadFn onRead, ErrorFn onError);
    void Write(std::string_view bytes);
    void Close();
    bool Open() const { return open_; }

private:
    void Read();
    void Flush();
    void Fail(const std::string& what);

    static constexpr std::size_t kReadBytes = 4096;

    boost::asio::ip::tcp::socket socket_;
    std::unique_ptr<char[]> buffer_;
    std::string pending_;
    std::string inflight_;
    bool writing_ = false;
    bool open_ = false;
    bool closed_ = false;
    ConnectFn onConnect_;
    ReadFn onRead_;
    ErrorFn onError_;
};

}  // namespace vex::server
