#include "server/WebSocketConnection.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>

#include <boost/asio/post.hpp>

#include "server/RoomServer.h"
#include "server/WebSocketFrameWriter.h"

namespace vex::server {

namespace {
constexpr std::size_t kMaxIovecs = 64;
constexpr int kReadsPerWakeup = 4;  // then give other connections a turn
constexpr std::uint16_t kUnsupportedData = 1003;
}  // namespace

WebSocketConnection::WebSocketConnection(RoomServer& server, boost::asio::ip::tcp::socket socket, ConnId id)
    : server_(server),
      socket_(std::move(socket)),
      id_(id),
      parser_(WebSocketFrameParser::Role::Server, server.CoreSettings().maxMessageBytes) {}

WebSocketConnection::~WebSocketConnection() = default;

void WebSocketConnection::Start(std::string leftover) {
    boost::system::error_code ec;
    socket_.non_blocking(true, ec);
    socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    if (!leftover.empty()) Process(leftover.data(), leftover.size());
    // Bytes may have arrived between the upgrade and now; the readiness edge for them is already spent.
    if (state_ != State::Closed) OnReadable();
}

void WebSocketConnection::WaitReadable() {
    if (waitingRead_ || state_ == State::Closed) return;
    waitingRead_ = true;
    socket_.async_wait(boost::asio::ip::tcp::socket::wait_read,
                       [self = shared_from_this()](const boost::system::error_code& ec) {
                           self->waitingRead_ = false;
                           if (ec || self->state_ == State::Closed) return;
                           self->OnReadable();
                       });
}

void WebSocketConnection::OnReadable() {
    const int fd = socket_.native_handle();
    for (int i = 0; state_ != State::Closed; ++i) {
        if (i == kReadsPerWakeup) {
            // Still more to read: let other connections have a turn, then go on without waiting for
            // a readiness edge (there will be none for bytes already there).
            boost::asio::post(socket_.get_executor(), [self = shared_from_this()] {
                if (self->state_ != State::Closed) self->OnReadable();
            });
            return;
        }
        ssize_t n = ::recv(fd, server_.Scratch(), server_.ScratchSize(), 0);
        if (n > 0) {
            if (state_ == State::Open) {
                Process(server_.Scratch(), static_cast<std::size_t>(n));
            }
            // While closing, whatever the peer still sends is dropped until it hangs up.
            // A short read took everything there was; bytes arriving later raise a new edge.
            if (static_cast<std::size_t>(n) < server_.ScratchSize()) break;
            continue;
        }
        if (n == 0) {
            Finish();  // the peer hung up
            return;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;  // drained: the next edge will come
        Finish();
        return;
    }
    WaitReadable();
}

void WebSocketConnection::Process(char* data, std::size_t size) {
    char* cursor = data;
    std::size_t remaining = size;
    std::string joined;
    if (!leftover_.empty()) {
        // A frame was split across reads: parse from the joined bytes.
        joined.swap(leftover_);
        joined.append(data, size);
        cursor = joined.data();
        remaining = joined.size();
    }
    while (remaining > 0 && state_ == State::Open) {
        WebSocketEvent event;
        std::size_t used = parser_.Next(cursor, remaining, event);
        if (event.kind != WebSocketEvent::Kind::None && !HandleEvent(event)) return;
        if (used == 0) break;
        cursor += used;
        remaining -= used;
    }
    if (state_ == State::Open && remaining > 0) {
        leftover_.assign(cursor, remaining);
    } else if (leftover_.capacity() > 256) {
        std::string().swap(leftover_);
    }
}

bool WebSocketConnection::HandleEvent(const WebSocketEvent& event) {
    switch (event.kind) {
        case WebSocketEvent::Kind::Message:
            if (event.text) {
                BeginClose(kUnsupportedData, "binary messages only");
                return false;
            }
            server_.Core().OnMessage(id_, event.payload, server_.Now());
            return state_ == State::Open;
        case WebSocketEvent::Kind::Ping:
            QueueControl(WebSocketFrameWriter::kPong, std::string(event.payload));
            return true;
        case WebSocketEvent::Kind::Pong: return true;
        case WebSocketEvent::Kind::Close:
            // Answer with the peer's own code (or none), then hang up once it is written.
            if (state_ == State::Open) {
                state_ = State::Closing;
                closeQueued_ = true;
                closeDeadline_ = server_.Now() + server_.Front().closeLingerSeconds;
                server_.AddClosing(id_);
                server_.QueueDisconnect(this);
                QueueControl(
                    WebSocketFrameWriter::kClose,
                    event.closeCode == 0 ? std::string() : WebSocketFrameWriter::ClosePayload(event.closeCode, ""));
            }
            return false;
        case WebSocketEvent::Kind::Fail:
            server_.CountProtocolFailure();
            BeginClose(event.closeCode, "");
            return false;
        case WebSocketEvent::Kind::None: return true;
    }
    return true;
}

void WebSocketConnection::Queue(SharedBytes bytes, unsigned opcode) {
    Outgoing out;
    out.headerSize = static_cast<std::uint8_t>(WebSocketFrameWriter::Header(out.header, opcode, bytes->size()));
    queuedBytes_ += out.headerSize + bytes->size();
    out.bytes = std::move(bytes);
    queue_.push_back(std::move(out));
    server_.MarkDirty(this);
}

void WebSocketConnection::QueueMessage(const SharedBytes& bytes) {
    if (state_ != State::Open || !bytes) return;
    Queue(bytes, WebSocketFrameWriter::kBinary);
}

void WebSocketConnection::QueueControl(unsigned opcode, std::string payload) {
    if (state_ == State::Closed) return;
    Queue(std::make_shared<const std::string>(std::move(payload)), opcode);
    // Pongs bypass the room core, so the front enforces the backlog cap for them itself.
    if (queuedBytes_ > server_.CoreSettings().maxBacklogBytes && opcode != WebSocketFrameWriter::kClose) Abort();
}

void WebSocketConnection::BeginClose(std::uint16_t code, std::string_view reason) {
    if (state_ != State::Open) return;
    state_ = State::Closing;
    closeQueued_ = true;
    closeDeadline_ = server_.Now() + server_.Front().closeLingerSeconds;
    server_.AddClosing(id_);
    server_.QueueDisconnect(this);
    QueueControl(WebSocketFrameWriter::kClose, WebSocketFrameWriter::ClosePayload(code, reason));
}

void WebSocketConnection::Abort() {
    if (state_ == State::Closed) return;
    if (state_ == State::Open) server_.QueueDisconnect(this);
    Finish();
}

void WebSocketConnection::Finish() {
    if (state_ == State::Closed) return;
    if (state_ == State::Open) server_.QueueDisconnect(this);
    state_ = State::Closed;
    queue_.clear();
    queuedBytes_ = 0;
    boost::system::error_code ec;
    socket_.close(ec);
    server_.ConnectionGone(this);
}

void WebSocketConnection::Flush() {
    dirty_ = false;
    deferred_ = false;
    if (state_ == State::Closed || waitingWrite_) return;
    const int fd = socket_.native_handle();
    while (!queue_.empty()) {
        iovec iov[kMaxIovecs];
        std::size_t count = 0;
        std::size_t skip = sentInFirst_;
        for (std::size_t i = 0; i < queue_.size() && count + 2 <= kMaxIovecs; ++i) {
            const Outgoing& out = queue_[i];
            std::size_t headerSkip = skip < out.headerSize ? skip : out.headerSize;
            if (headerSkip < out.headerSize) {
                iov[count++] = {const_cast<unsigned char*>(out.header) + headerSkip, out.headerSize - headerSkip};
            }
            std::size_t bodySkip = skip - headerSkip;
            if (bodySkip < out.bytes->size()) {
                iov[count++] = {const_cast<char*>(out.bytes->data()) + bodySkip, out.bytes->size() - bodySkip};
            }
            skip = 0;
        }
        msghdr message{};
        message.msg_iov = iov;
        message.msg_iovlen = count;
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitWritable();
                return;
            }
            Finish();
            return;
        }
        std::size_t written = static_cast<std::size_t>(n);
        lastSend_ = server_.Now();
        queuedBytes_ -= written;
        written += sentInFirst_;
        std::size_t done = 0;
        while (done < queue_.size()) {
            std::size_t frame = queue_[done].headerSize + queue_[done].bytes->size();
            if (written < frame) break;
            written -= frame;
            ++done;
        }
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(done));
        sentInFirst_ = written;
    }
    if (queue_.capacity() > 16) std::vector<Outgoing>().swap(queue_);
    if (state_ == State::Closing && closeQueued_ && !shutdownSent_) {
        // Our close frame is out: send FIN and wait (bounded) for the peer to hang up, so that the
        // close frame is not lost to a reset.
        shutdownSent_ = true;
        boost::system::error_code ec;
        socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
        WaitReadable();
    }
}

void WebSocketConnection::WaitWritable() {
    if (waitingWrite_) return;
    waitingWrite_ = true;
    socket_.async_wait(boost::asio::ip::tcp::socket::wait_write,
                       [self = shared_from_this()](const boost::system::error_code& ec) {
                           self->waitingWrite_ = false;
                           if (ec || self->state_ == State::Closed) return;
                           self->Flush();
                       });
}

}  // namespace vex::server
