#pragma once
#include <functional>
#include <memory>

#include "platform/ComponentOf.h"
#include "platform/network/NetworkClient.h"
#include "platform/network/Transport.h"

namespace vex {

class Engine;

// What the host gives online play: a way to open a connection to the room service. The host
// installs it once (a persistent object); each online scene opens its own connection through it,
// so the scenes never know whether bytes go through a WebSocket or stay in the process.
class NetworkService : public ComponentOf<NetworkService> {
public:
    using TransportFactory = std::function<std::unique_ptr<net::Transport>()>;

    TransportFactory makeTransport;
    net::ClientSettings settings;

    // Creates (or replaces the factory of) the engine's service.
    static NetworkService* Install(Engine& engine, TransportFactory factory);
    // The engine's service, or null on a host without one.
    static NetworkService* Find(Engine& engine);
};

}  // namespace vex
