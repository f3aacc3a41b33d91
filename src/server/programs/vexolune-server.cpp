// The room server: WebSocket room service at /ws and the web client's static files.
#include <arpa/inet.h>
#include <csignal>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/ResourceLimits.h"
#include "server/RoomServer.h"
#include "server/ServerOptions.h"
#include "server/referee/TableReferee.h"

namespace {
// Asks the kernel for the running binary's path, because argv0 may be relative or a bare name
// found through PATH. readlink writes no terminating zero, so the string is built from the
// returned length. If the link can't be read, argv0 is used as it is.
std::string ExecutablePath(const char* argv0) {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    return argv0;
}
// The machine's own IPv4 addresses other than loopback: what a phone on the same network opens.
std::vector<std::string> LocalAddresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    // A failure gives an empty list, so main just prints no network hints.
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        const auto* address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) out.emplace_back(text);
    }
    ::freeifaddrs(list);
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    // Writing to a socket whose peer has gone raises SIGPIPE, which by default ends the process.
    // Ignored, the write fails with an error for that one connection instead.
    std::signal(SIGPIPE, SIG_IGN);
    vex::server::ServerOptions options;
    std::string error;
    // The exit code is 2 for bad options or unusable cluster settings and 1 when listening fails.
    if (!options.Parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
        std::fprintf(stderr, "vexolune-server: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(vex::server::ServerOptions::Usage().c_str(), stdout);
        return 0;
    }
    if (options.front.webRoot.empty()) {
        options.front.webRoot = vex::server::ServerOptions::DefaultWebRoot(ExecutablePath(argv[0]));
    }

    // Each connection is a descriptor; leave room for page connections and files.
    const std::size_t openFiles = vex::server::ResourceLimits::RaiseOpenFiles(options.core.maxConnections + 1024);
    constexpr std::size_t kReserve = 64;  // listener, page connections, files
    // With the default 50000 connections the call above asks for 51024 descriptors; if 4096 are
    // granted, the cap becomes 4096 - 64 = 4032. The second condition keeps the unsigned
    // subtraction from wrapping and leaves at least 65 connections.
    if (openFiles < options.core.maxConnections + kReserve && openFiles > 2 * kReserve) {
        // Refuse players politely (server full) before the descriptors run out. Said only when it
        // matters: a cap asked for on the command line, or one low enough for players to meet.
        const bool asked = options.core.maxConnections != vex::server::ServerSettings{}.maxConnections;
        // With the default cap, a limit of 4096 lowers it silently, while a limit of 1024 leaves
        // 960 and is reported. Asking for exactly the default number can't be told from not
        // asking.
        if (asked || openFiles - kReserve < 1000) {
            std::fprintf(stderr, "note: open-file limit %zu; holding at most %zu WebSocket connections\n", openFiles,
                         openFiles - kReserve);
        }
        options.core.maxConnections = openFiles - kReserve;
    }

    // Before the server: the core tells it of rooms closing until the server is gone.
    vex::server::TableReferee referee;
    vex::server::RoomServer server(options.front, options.core);
    if (options.referee) server.Core().SetReferee(&referee);
    // A missing web root is only a warning, since the room service works without the pages.
    if (!server.Files().Usable()) {
        std::fprintf(stderr, "warning: web root %s does not exist; pages answer 404 until it is built\n",
                     options.front.webRoot.c_str());
    }
    if (!server.Listen(error)) {
        std::fprintf(stderr, "vexolune-server: %s\n", error.c_str());
        return 1;
    }
    // A host containing a colon is an IPv6 address and needs brackets in a URL, or its colons
    // would run into the port: "::1" is shown as "[::1]".
    const std::string shown =
        options.front.host.find(':') != std::string::npos ? "[" + options.front.host + "]" : options.front.host;
    std::printf("vexolune-server listening on http://%s:%u/ (WebSocket ws://%s:%u/ws), region %s\n", shown.c_str(),
                server.Port(), shown.c_str(), server.Port(), options.core.region.c_str());
    // A wildcard host is no address a browser can open, so the machine's own IPv4 addresses are
    // listed instead.
    if (options.front.host == "0.0.0.0" || options.front.host == "::") {
        for (const std::string& address : LocalAddresses()) {
            std::printf("on the same network, open http://%s:%u/\n", address.c_str(), server.Port());
        }
    }
    if (!options.front.redis.empty()) {
        vex::server::ClusterLobby::Settings cluster;
        // The last colon separates the port, so a host with colons of its own stays whole:
        // "cache:6379" gives "cache" and 6379. The option must end in a number here, because stoul
        // throws when it finds no digits.
        const auto colon = options.front.redis.rfind(':');
        cluster.redisHost = options.front.redis.substr(0, colon);
        cluster.redisPort = static_cast<std::uint16_t>(std::stoul(options.front.redis.substr(colon + 1)));
        // Secrets come from files (first line), so that they are neither on a command line nor in a log.
        const auto firstLine = [](const std::string& path, std::string& out) {
            // Fails on an unreadable file and on an empty first line, so an empty secret counts as
            // an error. A file with CRLF line ends leaves a '\r' after getline, which would
            // otherwise become part of the secret.
            std::ifstream file(path);
            if (!file || !std::getline(file, out)) return false;
            if (!out.empty() && out.back() == '\r') out.pop_back();
            return !out.empty();
        };
        // A password file that was named but gives nothing stops the start, rather than going on
        // with an empty password.
        if (!options.front.redisPasswordFile.empty() &&
            !firstLine(options.front.redisPasswordFile, cluster.redisPassword)) {
            std::fprintf(stderr, "vexolune-server: cannot read a password from --redis-password-file %s\n",
                         options.front.redisPasswordFile.c_str());
            return 2;
        }
        if (!options.front.lobbySecretFile.empty() && !firstLine(options.front.lobbySecretFile, cluster.lobbySecret)) {
            std::fprintf(stderr, "vexolune-server: cannot read a secret from --lobby-secret-file %s\n",
                         options.front.lobbySecretFile.c_str());
            return 2;
        }
        cluster.publicUrl = options.front.publicUrl;
        if (cluster.publicUrl.empty()) {
            // Other servers send players to this URL, and a wildcard host names no particular
            // machine, so it can't be derived from the host here.
            if (options.front.host == "0.0.0.0" || options.front.host == "::") {
                std::fprintf(stderr,
                             "vexolune-server: --redis with --host %s needs --public-url (the address "
                             "other machines reach this one at)\n",
                             options.front.host.c_str());
                return 2;
            }
            cluster.publicUrl = "ws://" + shown + ":" + std::to_string(server.Port()) + "/ws";
        }
        cluster.ttlSeconds = options.front.lobbyTtlSeconds;
        cluster.ticketSeconds = options.front.ticketSeconds;
        cluster.maxFailedJoins = options.core.maxFailedJoinsPerAddress;
        cluster.failedJoinWindowSeconds = options.core.failedJoinWindowSeconds;
        // Printed before the call below, which moves the settings and the URL with them.
        std::printf("cluster: lobby in Redis at %s, players move here at %s\n", options.front.redis.c_str(),
                    cluster.publicUrl.c_str());
        server.JoinCluster(std::move(cluster));
    }
    std::printf("web root: %s\n",
                server.Files().Usable() ? server.Files().Root().c_str() : options.front.webRoot.c_str());
    if (server.Files().Usable()) {
        const auto& files = server.Files();
        std::printf("web files loaded: %zu (%zu bytes, of them %zu gzip and %zu Brotli)\n", files.LoadedFiles(),
                    files.LoadedBytes(), files.GzipBytes(), files.BrotliBytes());
        if (server.Files().FilesNotLoaded() > 0) {
            std::fprintf(stderr, "warning: %zu web files pass --max-web-root-bytes %zu; each request reads them anew\n",
                         server.Files().FilesNotLoaded(), options.front.maxWebRootBytes);
        }
    }
    // Into a pipe or file stdout is buffered in full, so without the flush the lines above could
    // stay unseen for as long as Run is working.
    std::fflush(stdout);
    server.Run(true);
    std::printf("vexolune-server stopped\n");
    return 0;
}
