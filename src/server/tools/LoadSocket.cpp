/*
 * Runs one asynchronous TCP connection on an asio loop and reports through three callbacks. A
 * successful connect starts a chain in which each read completion issues the next read, while new
 * writes gather in one string as another is being sent. closed_ is final and is checked before a
 * handler reports anything. The handlers capture this, so the object has to outlive those still
 * due to run.
 */
#include "LoadSocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <netinet/in.h>

namespace vex::server {

namespace asio = boost::asio;

#ifndef IP_BIND_ADDRESS_NO_PORT
#define IP_BIND_ADDRESS_NO_PORT 24
#endif

void LoadSocket::Connect(const asio::ip::address_v4& source, const asio::ip::tcp::endpoint& target, ConnectFn onConnect,
                         ReadFn onRead, ErrorFn onError) {
    onConnect_ = std::move(onConnect);
    onRead_ = std::move(onRead);
    onError_ = std::move(onError);
    boost::system::error_code ec;
    socket_.open(asio::ip::tcp::v4(), ec);
    // Failures of open and bind reach onError before Connect returns; later ones come from the
    // loop.
    if (ec) return Fail("socket: " + ec.message());
    // Let the kernel pick the port at connect time, per destination, instead of at bind time.
    int one = 1;
    ::setsockopt(socket_.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    socket_.bind(asio::ip::tcp::endpoint(source, 0), ec);
    if (ec) return Fail("bind " + source.to_string() + ": " + ec.message());
    socket_.async_connect(target, [this](const boost::system::error_code& e) {
        if (closed_) return;
        if (e) return Fail("connect: " + e.message());
        open_ = true;
        boost::system::error_code ignored;
        socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        buffer_ = std::make_unique<char[]>(kReadBytes);
        Read();
        onConnect_();
        // Sends what was written before the connection opened, unless onConnect_ has already
        // started a write.
        if (!writing_) Flush();
    });
}

void LoadSocket::Read() {
    socket_.async_read_some(asio::buffer(buffer_.get(), kReadBytes),
                            [this](const boost::system::error_code& e, std::size_t n) {
                                if (closed_) return;
                                if (e)
                                    return Fail(e == asio::error::eof ? "closed by the peer" : "read: " + e.message());
                                onRead_(buffer_.get(), n);
                                if (!closed_) Read();
                            });
}

void LoadSocket::Write(std::string_view bytes) {
    if (closed_) return;
    pending_.append(bytes);
    if (open_ && !writing_) Flush();
}

void LoadSocket::Flush() {
    if (pending_.empty() || closed_) return;
    writing_ = true;
    // asio does not copy the bytes, so inflight_ must stay untouched until the handler runs; new
    // data goes to pending_ and leaves together in the next write.
    inflight_.swap(pending_);
    asio::async_write(socket_, asio::buffer(inflight_), [this](const boost::system::error_code& e, std::size_t) {
        writing_ = false;
        if (closed_) return;
        if (e) return Fail("write: " + e.message());
        inflight_.clear();
        Flush();
    });
}

void LoadSocket::Close() {
    if (closed_) return;
    closed_ = true;
    open_ = false;
    boost::system::error_code ec;
    socket_.close(ec);
}

void LoadSocket::Fail(const std::string& what) {
    if (closed_) return;
    // Closing first means the callback finds the socket closed, and a second failure is not
    // reported.
    Close();
    if (onError_) onError_(what);
}

}  // namespace vex::server
