#include "server/WebSocketConnection.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/socket.h>
#include <sys/uio.h>

#include "server/RoomServer.h"
#include "server/WebSocketFrameWriter.h"
#include "platform/network/Protocol.h"

namespace vex::server {

namespace {
constexpr std::size_t kMaxIovecs = 64;
constexpr std::uint16_t kUnsupportedData = 1003;
// Beside its bytes a queued message holds its queue entry, the shared buffer's control block and string,
// and the allocator's headers.
constexpr std::size_t kQueuedOverhead = 64;
// A read this small is handled as soon as it comes (see OnReadable).
constexpr std::size_t kInlineReadBytes = 2048;
}  // namespace

WebSocketConnection::WebSocketConnection(RoomServer& server, boost::asio::ip::tcp::socket socket, ConnId id,
                                         std::string address)
    : server_(server),
      socket_(std::move(socket)),
      id_(id),
      address_(std::move(address)),
      parser_(WebSocketFrameParser::Role::Server, server.CoreSettings().maxMessageBytes) {}

WebSocketConnection::~WebSocketConnection() = default;

void WebSocketConnection::Start(std::string leftover) {
    boost::system::error_code ec;
    socket_.non_blocking(true, ec);
    socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    framesLeft_ = server_.Front().readTurnFrames;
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

// One turn: the frames left from the last turn, or one read of at most readTurnBytes; at most
// readTurnFrames frames. With more to do the connection goes to the back of the server's line of busy
// connections (Yield), so one busy peer cannot hold the thread while the others wait. Straight from a
// readiness event (not inLine) only a small read is handled at once: a large one waits for the line,
// whose rounds are bounded in time, so a quiet room's message does not queue behind many large ones.
void WebSocketConnection::OnReadable(bool inLine) {
    if (state_ == State::Closed) return;
    const FrontSettings& front = server_.Front();
    framesLeft_ = front.readTurnFrames == 0 ? 1 : front.readTurnFrames;
    if (backlogged_) {
        backlogged_ = false;
        if (state_ == State::Open) Process(nullptr, 0);
        if (state_ == State::Closed) return;
        if (backlogged_) return Yield();
    }
    const std::size_t want = std::min(server_.ScratchSize(), front.readTurnBytes == 0 ? 1 : front.readTurnBytes);
    const int fd = socket_.native_handle();
    for (;;) {
        const ssize_t n = ::recv(fd, server_.Scratch(), want, 0);
        if (n > 0) {
            if (state_ == State::Open && !inLine && static_cast<std::size_t>(n) > kInlineReadBytes) {
                leftover_.append(server_.Scratch(), static_cast<std::size_t>(n));
                backlogged_ = true;
                return Yield();
            }
            // While closing, whatever the peer still sends is dropped until it hangs up.
            if (state_ == State::Open) Process(server_.Scratch(), static_cast<std::size_t>(n));
            if (state_ == State::Closed) return;
            // A full read may have left more in the socket, and no readiness edge will come for it.
            if (backlogged_ || static_cast<std::size_t>(n) == want) return Yield();
            break;  // a short read took everything there was; bytes arriving later raise a new edge
        }
        if (n == 0) return Finish();  // the peer hung up
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return Finish();
    }
    WaitReadable();
}

void WebSocketConnection::Yield() { server_.WaitTurn(this); }

void WebSocketConnection::Process(char* data, std::size_t size) {
    char* cursor = data;
    std::size_t remaining = size;
    std::string joined;
    if (!leftover_.empty()) {
        // A frame was split across reads, or frames waited for this turn: parse from the joined bytes.
        joined.swap(leftover_);
        if (size > 0) joined.append(data, size);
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
        if (event.kind != WebSocketEvent::Kind::None && --framesLeft_ == 0 && remaining > 0) {
            backlogged_ = true;  // this turn's share is used up
            break;
        }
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
            server_.CountMessageIn();
            server_.Core().OnMessage(id_, event.payload, server_.Now());
            return state_ == State::Open;
        case WebSocketEvent::Kind::Ping:
            // Pings are charged like messages; a refused one gets no pong.
            if (server_.Core().OnPingFrame(id_, server_.Now())) QueuePong(event.payload);
            return state_ == State::Open;
        case WebSocketEvent::Kind::Pong:
            // An unasked pong is a heartbeat (RFC 6455): it keeps the connection alive, and is charged
            // like a ping so that a flood of them is not free.
            server_.Core().OnPingFrame(id_, server_.Now());
            return state_ == State::Open;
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
            server_.CountProtocolFailure(address_, event.closeCode);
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
    heldBytes_ += sizeof(Outgoing) + kQueuedOverhead + bytes->size();
    out.bytes = std::move(bytes);
    queue_.push_back(std::move(out));
    server_.MarkDirty(this);
}

void WebSocketConnection::Dequeue(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) heldBytes_ -= sizeof(Outgoing) + kQueuedOverhead + queue_[i].bytes->size();
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    pongAt_ = pongAt_ < static_cast<std::ptrdiff_t>(count) ? -1 : pongAt_ - static_cast<std::ptrdiff_t>(count);
}

// At most one pong waits per connection: a newer ping replaces the answer to an older one, as RFC 6455
// allows, so a peer that pings without reading cannot pile them up.
void WebSocketConnection::QueuePong(std::string_view payload) {
    if (state_ != State::Open) return;
    const bool begun = pongAt_ == 0 && sentInFirst_ > 0;
    if (pongAt_ >= 0 && !begun) {
        Outgoing& out = queue_[static_cast<std::size_t>(pongAt_)];
        queuedBytes_ -= out.headerSize + out.bytes->size();
        heldBytes_ -= out.bytes->size();
        out.bytes = std::make_shared<const std::string>(payload);
        out.headerSize = static_cast<std::uint8_t>(
            WebSocketFrameWriter::Header(out.header, WebSocketFrameWriter::kPong, out.bytes->size()));
        queuedBytes_ += out.headerSize + out.bytes->size();
        heldBytes_ += out.bytes->size();
        return;
    }
    QueueControl(WebSocketFrameWriter::kPong, std::string(payload));
    if (state_ == State::Open) pongAt_ = static_cast<std::ptrdiff_t>(queue_.size()) - 1;
}

void WebSocketConnection::QueueMessage(const SharedBytes& bytes) {
    if (state_ != State::Open || !bytes) return;
    Queue(bytes, WebSocketFrameWriter::kBinary);
}

void WebSocketConnection::QueueControl(unsigned opcode, std::string payload) {
    if (state_ == State::Closed) return;
    Queue(std::make_shared<const std::string>(std::move(payload)), opcode);
    // Pongs bypass the room core, so the front enforces the backlog cap for them itself.
    if (heldBytes_ > server_.CoreSettings().maxBacklogBytes && opcode != WebSocketFrameWriter::kClose) {
        CloseSlowReader(static_cast<std::uint16_t>(net::CloseCode::SlowReader), "slow reader: backlog over the cap");
    }
}

void WebSocketConnection::CloseSlowReader(std::uint16_t code, std::string_view reason) {
    if (state_ != State::Open) return;
    // A frame half written must be finished for the stream to stay whole; the rest goes unread.
    const std::size_t keep = !queue_.empty() && sentInFirst_ > 0 ? 1 : 0;
    std::vector<Outgoing> kept(std::make_move_iterator(queue_.begin()),
                               std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(keep)));
    queue_.swap(kept);
    queuedBytes_ = 0;
    heldBytes_ = 0;
    for (const Outgoing& out : queue_) {
        queuedBytes_ += out.headerSize + out.bytes->size() - sentInFirst_;
        heldBytes_ += sizeof(Outgoing) + kQueuedOverhead + out.bytes->size();
    }
    pongAt_ = -1;
    kept = {};
    BeginClose(code, reason);
}

void WebSocketConnection::BeginClose(std::uint16_t code, std::string_view reason) {
    if (state_ != State::Open) return;
    server_.CountCloseCode(code);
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
    heldBytes_ = 0;
    pongAt_ = -1;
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
        Dequeue(done);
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
