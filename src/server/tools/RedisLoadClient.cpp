/*
 * Plays one seat of a room over Redis publish/subscribe, with the room's channel standing in for
 * the room. Every seat subscribes on its own connection, while publishing goes through the
 * connection of the client that the worker names as the room's publisher. Start leads to OnReady
 * once the needed connections stand, and Join then reports success at once. Incoming bytes pass
 * through hiredis readers, which hold partial replies until the rest arrives, and messages end in
 * the worker's OnDelivery.
 */
#include "RedisLoadClient.h"

#include <hiredis/hiredis.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LoadWorker.h"

namespace vex::server {

RedisLoadClient::RedisLoadClient(LoadWorker& worker, int room, int seat)
    : LoadClient(worker, room, seat),
      subscriber_(worker.Context()),
      publisher_(worker.Context()),
      subscriberReader_(redisReaderCreate()),
      publisherReader_(redisReaderCreate()),
      channel_("vex:room:" + std::to_string(room)) {}

RedisLoadClient::~RedisLoadClient() {
    redisReaderFree(subscriberReader_);
    redisReaderFree(publisherReader_);
}

void RedisLoadClient::Start() {
    auto onError = [this](const std::string& what) {
        // closing_ silences errors that follow from this client's own Close, which sets the flag
        // before touching the sockets.
        if (!closing_) worker_.OnError(*this, "redis: " + what);
    };
    subscriber_.Connect(
        worker_.NextSource(), worker_.Target(room_),
        [this] {
            char* command = nullptr;
            int size = redisFormatCommand(&command, "SUBSCRIBE %s", channel_.c_str());
            // redisFormatCommand returns a negative size on failure, which must not be turned into
            // a length.
            if (size > 0) subscriber_.Write(std::string_view(command, static_cast<std::size_t>(size)));
            redisFreeCommand(command);
        },
        [this](char* data, std::size_t size) { OnSubscriberBytes(data, size); }, onError);
    // True for seat 0 of the first room in a publisher group: with groups of 4, the room at local
    // index 6 uses the one at 6 - 6 % 4 = 4.
    publishes_ = seat_ == 0 && &worker_.Publisher(room_) == this;
    if (!publishes_) return;
    publisher_.Connect(
        worker_.NextSource(), worker_.Target(room_),
        [this] {
            publisherUp_ = true;
            MaybeReady();
        },
        [this](char* data, std::size_t size) { OnPublisherBytes(data, size); }, onError);
}

void RedisLoadClient::MaybeReady() {
    // Called after either event, so the one that comes last reports the client ready.
    if (subscribed_ && (publisherUp_ || !publishes_)) worker_.OnReady(*this);
}

void RedisLoadClient::Join(bool) {
    // The channel is the room: subscribed means joined.
    worker_.OnJoined(*this);
}

void RedisLoadClient::Send(LoadMessage kind, std::int32_t stamp) {
    char payload[48];
    // The payload is plain text: seat 2 sending a CheckRequest with stamp 500 gives "2 1 500".
    const int length = std::snprintf(payload, sizeof payload, "%d %d %d", seat_, static_cast<int>(kind), stamp);
    char* command = nullptr;
    // %b takes a pointer and a size_t, hence the cast: a variadic call would not convert the int
    // length.
    const int size =
        redisFormatCommand(&command, "PUBLISH %s %b", channel_.c_str(), payload, static_cast<std::size_t>(length));
    auto& owner = static_cast<RedisLoadClient&>(worker_.Publisher(room_));
    if (size > 0) owner.publisher_.Write(std::string_view(command, static_cast<std::size_t>(size)));
    redisFreeCommand(command);
}

void RedisLoadClient::Close() {
    closing_ = true;
    subscriber_.Close();
    publisher_.Close();
}

void RedisLoadClient::OnSubscriberBytes(char* data, std::size_t size) {
    if (redisReaderFeed(subscriberReader_, data, size) != REDIS_OK) return worker_.OnError(*this, "redis: bad reply");
    void* raw = nullptr;
    // One read may carry several replies or part of one; a null reply means that more bytes are
    // needed.
    while (redisReaderGetReply(subscriberReader_, &raw) == REDIS_OK && raw != nullptr) {
        auto* reply = static_cast<redisReply*>(raw);
        if (reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 && reply->element[0]->type == REDIS_REPLY_STRING) {
            const char* what = reply->element[0]->str;
            if (std::strcmp(what, "message") == 0 && reply->element[2]->type == REDIS_REPLY_STRING) {
                int seat = 0, kind = 0, stamp = 0;
                // The range test keeps the cast below within LoadMessage's values 0 to 2.
                if (std::sscanf(reply->element[2]->str, "%d %d %d", &seat, &kind, &stamp) == 3 && kind >= 0 &&
                    kind <= 2) {
                    worker_.OnDelivery(*this, static_cast<LoadMessage>(kind), stamp);
                } else {
                    worker_.OnError(*this, "redis: unexpected message");
                }
            } else if (std::strcmp(what, "subscribe") == 0) {
                subscribed_ = true;
                MaybeReady();
            }
        } else if (reply->type == REDIS_REPLY_ERROR) {
            worker_.OnError(*this, std::string("redis: ") + reply->str);
        }
        freeReplyObject(reply);
    }
}

void RedisLoadClient::OnPublisherBytes(char* data, std::size_t size) {
    if (redisReaderFeed(publisherReader_, data, size) != REDIS_OK) return worker_.OnError(*this, "redis: bad reply");
    void* raw = nullptr;
    while (redisReaderGetReply(publisherReader_, &raw) == REDIS_OK && raw != nullptr) {
        auto* reply = static_cast<redisReply*>(raw);
        // Successful publishes answer with a subscriber count, which is read and dropped; delivery
        // is measured on the subscribing side.
        if (reply->type == REDIS_REPLY_ERROR) worker_.OnError(*this, std::string("redis: ") + reply->str);
        freeReplyObject(reply);
    }
}

}  // namespace vex::server
