#pragma once

#include <string>

#include "LoadClient.h"
#include "LoadSocket.h"

struct redisReader;

namespace vex::server {

// The same player over Redis pub/sub: its own subscriber connection on the room's channel. A
// subscribed connection may not publish, so the room's four players publish through one connection
// held by the first seat (a publishing connection per player would not fit the descriptor cap); when
// even that does not fit, a few rooms share one (LoadPlan::roomsPerPublisher).
class RedisLoadClient : public LoadClient {
public:
    RedisLoadClient(LoadWorker& worker, int room, int seat);
    ~RedisLoadClient() override;
    void Start() override;
    void Join(bool opener) override;
    void Send(LoadMessage kind, std::int32_t stamp) override;
    void Close() override;

private:
    void OnSubscriberBytes(char* data, std::size_t size);
    void OnPublisherBytes(char* data, std::size_t size);
    void MaybeReady();

    LoadSocket subscriber_;
    LoadSocket publisher_;
    redisReader* subscriberReader_;
    redisReader* publisherReader_;
    std::string channel_;
    bool subscribed_ = false;
    bool publisherUp_ = false;
    bool publishes_ = false;  // this client holds a publishing connection
    bool closing_ = false;
};

}  // namespace vex::server
