/*
 * Turns command-line arguments into a ServerOptions and prints the help text, both from one table
 * of options. An entry pairs a name and a help line with a function that parses and range-checks a
 * value into the options and a function that renders the current setting. Parse finds the entry
 * for an argument and stops at the first one it cannot accept. Usage runs the render functions
 * over default-constructed options, so apart from a few entries with fixed text the defaults it
 * prints are read from the fields. DefaultWebRoot stands apart from the table: it probes folders
 * around the executable for a built web client.
 */
#include "server/ServerOptions.h"

#include "server/HouseAds.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <sys/stat.h>

namespace vex::server {

namespace {

// One command-line option. apply returns false to refuse a value, and several entries have stored
// it by then, so options whose apply failed must not be used. show has to work on
// default-constructed options, because Usage calls it on those.
struct Flag {
    const char* name;
    const char* help;
    std::function<bool(ServerOptions&, const std::string&)> apply;
    std::function<std::string(const ServerOptions&)> show;
};

// Accepts a whole decimal number from 0 to max. strtoull takes a minus sign and wraps the result,
// turning "-1" into 18446744073709551615, hence the test of the first character. out may be
// overwritten even when the answer is false, so callers pass a local and copy it only on success.
bool ToUnsigned(const std::string& text, unsigned long long max, unsigned long long& out) {
    if (text.empty() || text[0] == '-') return false;
    // strtoull sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, 10);
    // end points at the first character not consumed. Requiring the terminator there refuses
    // "80x", where it stops at the x, and "x", where nothing is consumed.
    return errno == 0 && end != nullptr && *end == '\0' && out <= max;
}

// Parses a non-negative number below 1e9; fractions and exponents such as "2.5" or "1e3" pass.
// Callers hand in the option field itself, so a refused number may already be stored there.
bool ToDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The two range tests also refuse the words strtod understands: "inf" is not below 1e9, and
    // "nan" fails both comparisons.
    return errno == 0 && end != nullptr && *end == '\0' && out >= 0 && out < 1e9;
}

// Builds an option for an integer field of ServerSettings; the pointer to member is captured by
// value, so the lambdas work on whichever options object they are given. Zero is accepted, which
// entries documented with "0: no limit" need. The cast to T does not check the range, so a field
// narrower than the default limit of 2^40 needs a max that fits it.
template <class T>
Flag SizeFlag(const char* name, const char* help, T ServerSettings::*field, unsigned long long max = 1ull << 40) {
    return {name, help,
            [field, max](ServerOptions& o, const std::string& v) {
                unsigned long long n = 0;
                if (!ToUnsigned(v, max, n)) return false;
                o.core.*field = static_cast<T>(n);
                return true;
            },
            [field](const ServerOptions& o) { return std::to_string(o.core.*field); }};
}

// The counterpart of SizeFlag for the fields of FrontSettings, with one difference in the rule:
// zero is refused, so none of the caps built with it can be set to 0 from the command line.
Flag FrontSizeFlag(const char* name, const char* help, std::size_t FrontSettings::*field,
                   unsigned long long max = 1ull << 40) {
    return {name, help,
            [field, max](ServerOptions& o, const std::string& v) {
                unsigned long long n = 0;
                if (!ToUnsigned(v, max, n) || n == 0) return false;
                o.front.*field = static_cast<std::size_t>(n);
                return true;
            },
            [field](const ServerOptions& o) { return std::to_string(o.front.*field); }};
}

Flag DoubleFlag(const char* name, const char* help, double ServerSettings::*field) {
    return {name, help, [field](ServerOptions& o, const std::string& v) { return ToDouble(v, o.core.*field); },
            [field](const ServerOptions& o) {
                // to_string prints six decimals, which are trimmed for the help text: 2.5 goes
                // from "2.500000" to "2.5", and 30 from "30.000000" to "30." and then "30". The
                // dot stops the loop, so the zero that belongs to 30 survives.
                std::string s = std::to_string(o.core.*field);
                while (s.size() > 1 && s.back() == '0') s.pop_back();
                if (!s.empty() && s.back() == '.') s.pop_back();
                return s;
            }};
}

// The table is built on the first call and kept for the life of the process, so references and
// pointers into it stay valid. Its order is the order of the help text. Names must be unique and
// are written without the leading dashes, since Parse strips those before comparing.
const std::vector<Flag>& Flags() {
    static const std::vector<Flag> flags = {
        {"port", "TCP port to listen on (0 picks a free one)",
         [](ServerOptions& o, const std::string& v) {
             unsigned long long n = 0;
             // The limit of 65535 is what makes the cast to 16 bits lossless. Zero passes, because
             // it asks for a free port.
             if (!ToUnsigned(v, 65535, n)) return false;
             o.front.port = static_cast<std::uint16_t>(n);
             return true;
         },
         [](const ServerOptions& o) { return std::to_string(o.front.port); }},
        {"host", "address to listen on; 0.0.0.0 lets phones on the same network join",
         [](ServerOptions& o, const std::string& v) {
             // Only emptiness is tested here; whether the address can be used shows when the
             // server binds to it.
             o.front.host = v;
             return !v.empty();
         },
         [](const ServerOptions& o) { return o.front.host; }},
        {"web-root", "folder of the built web client",
         [](ServerOptions& o, const std::string& v) {
             o.front.webRoot = v;
             return !v.empty();
         },
         [](const ServerOptions&) { return std::string("the built client next to this program"); }},
        {"ads", "on: serve the house advertisements under /ads/; off: answer that there are none",
         [](ServerOptions& o, const std::string& v) {
             // Only the exact lower-case words count. Anything else is refused before the field is
             // touched, so "On" or "1" is an error and not a silent "off".
             if (v != "on" && v != "off") return false;
             o.front.adsOn = v == "on";
             return true;
         },
         [](const ServerOptions& o) { return std::string(o.front.adsOn ? "on" : "off"); }},
        {"referee", "on: follow each match with the table's rules and refuse illegal calls; off: relay every call",
         [](ServerOptions& o, const std::string& v) {
             if (v != "on" && v != "off") return false;
             o.referee = v == "on";
             return true;
         },
         [](const ServerOptions& o) { return std::string(o.referee ? "on" : "off"); }},
        {"ad-unit", "unit identifier of the rewarded advertisements served (letters, digits, . _ -)",
         [](ServerOptions& o, const std::string& v) {
             if (!HouseAds::WellFormedUnit(v)) return false;
             o.front.adUnit = v;
             return true;
         },
         [](const ServerOptions& o) { return o.front.adUnit; }},
        {"region", "region name reported to clients",
         [](ServerOptions& o, const std::string& v) {
             o.core.region = v;
             // The limit counts bytes, so a name outside ASCII gets fewer than 32 characters.
             return !v.empty() && v.size() <= 32;
         },
         [](const ServerOptions& o) { return o.core.region; }},
        {"redis", "HOST:PORT of the Redis that holds the cluster's lobby (none: this server stands alone)",
         [](ServerOptions& o, const std::string& v) {
             // Splitting at the last colon lets the host contain colons itself: "::1:6379" gives
             // host "::1" and port 6379.
             const auto colon = v.rfind(':');
             unsigned long long n = 0;
             // Refuses a missing colon, an empty host as in ":6379", and port 0, which means "pick
             // one" for listening but is no port to connect to. The npos test must come first,
             // since npos + 1 wraps to 0 and substr would return the whole text.
             if (colon == std::string::npos || colon == 0 || !ToUnsigned(v.substr(colon + 1), 65535, n) || n == 0)
                 return false;
             // The text is stored unsplit, so whoever connects has to separate host and port
             // again.
             o.front.redis = v;
             return true;
         },
         [](const ServerOptions& o) { return o.front.redis.empty() ? std::string("none") : o.front.redis; }},
        {"redis-password-file", "file holding the password of that Redis (its first line)",
         [](ServerOptions& o, const std::string& v) {
             // Only the path is kept; a file that does not exist is not noticed while parsing.
             o.front.redisPasswordFile = v;
             return !v.empty();
         },
         [](const ServerOptions&) { return std::string("none"); }},
        {"lobby-secret-file",
         "file holding the secret every server of the cluster keys the lobby's names with (its first line)",
         [](ServerOptions& o, const std::string& v) {
             o.front.lobbySecretFile = v;
             return !v.empty();
         },
         [](const ServerOptions&) { return std::string("the Redis password"); }},
        {"public-url", "ws:// or wss:// address other servers send movers to (cluster only)",
         [](ServerOptions& o, const std::string& v) {
             o.front.publicUrl = v;
             return (v.rfind("ws://", 0) == 0 && v.size() > 5) || (v.rfind("wss://", 0) == 0 && v.size() > 6);
         },
         [](const ServerOptions& o) {
             return o.front.publicUrl.empty() ? std::string("ws://HOST:PORT/ws") : o.front.publicUrl;
         }},
        {"lobby-ttl", "seconds a silent server's rooms stay in the lobby",
         [](ServerOptions& o, const std::string& v) {
             return ToDouble(v, o.front.lobbyTtlSeconds) && o.front.lobbyTtlSeconds >= 1;
         },
         [](const ServerOptions& o) { return std::to_string(static_cast<int>(o.front.lobbyTtlSeconds)); }},
        {"ticket-seconds", "seconds a move ticket (and the seat it holds) lasts",
         [](ServerOptions& o, const std::string& v) {
             return ToDouble(v, o.front.ticketSeconds) && o.front.ticketSeconds >= 1;
         },
         [](const ServerOptions& o) { return std::to_string(static_cast<int>(o.front.ticketSeconds)); }},
        {"tick-ms", "period of the room service timer in milliseconds",
         [](ServerOptions& o, const std::string& v) {
             unsigned long long n = 0;
             if (!ToUnsigned(v, 10000, n) || n == 0) return false;
             // Given in milliseconds, kept in seconds: 50 becomes 0.05. The way back for the help
             // text uses lround, because the product of a fraction and 1000 can land just under
             // the whole number and a plain cast would then show one less.
             o.front.tickSeconds = static_cast<double>(n) / 1000.0;
             return true;
         },
         [](const ServerOptions& o) { return std::to_string(std::lround(o.front.tickSeconds * 1000)); }},
        {"write-combine-ms", "a connection written to this recently waits this long before its next write (0: never)",
         [](ServerOptions& o, const std::string& v) {
             unsigned long long n = 0;
             // At most 50 ms, and 0 is valid here, unlike for tick-ms, because it turns the
             // waiting off.
             if (!ToUnsigned(v, 50, n)) return false;
             o.front.writeCombineSeconds = static_cast<double>(n) / 1000.0;
             return true;
         },
         [](const ServerOptions& o) { return std::to_string(std::lround(o.front.writeCombineSeconds * 1000)); }},
        {"busy-above", "messages a second from which the server is busy: writes wait to be combined (0: always)",
         [](ServerOptions& o, const std::string& v) {
             unsigned long long n = 0;
             if (!ToUnsigned(v, 100000000, n)) return false;
             o.front.busyAbovePerSecond = static_cast<double>(n);
             return true;
         },
         [](const ServerOptions& o) { return std::to_string(std::llround(o.front.busyAbovePerSecond)); }},
        {"batch-us", "while busy, pause between rounds of events this many microseconds (0: never)",
         [](ServerOptions& o, const std::string& v) {
             unsigned long long n = 0;
             // At most 20000 microseconds, which is 20 ms; 500 is stored as 0.0005 seconds.
             if (!ToUnsigned(v, 20000, n)) return false;
             o.front.batchSeconds = static_cast<double>(n) / 1e6;
             return true;
         },
         [](const ServerOptions& o) { return std::to_string(std::lround(o.front.batchSeconds * 1e6)); }},
        {"http-idle-timeout", "seconds before a silent page connection is closed",
         [](ServerOptions& o, const std::string& v) {
             return ToDouble(v, o.front.httpIdleSeconds) && o.front.httpIdleSeconds > 0;
         },
         [](const ServerOptions& o) { return std::to_string(static_cast<int>(o.front.httpIdleSeconds)); }},
        {"read-turn-bytes", "bytes one connection's turn of the I/O thread reads at most",
         [](ServerOptions& o, const std::string& v) {
             unsigned long long n = 0;
             // Between 1 byte and 1 MiB. Zero is refused because a turn that may read nothing
             // would never get through a message.
             if (!ToUnsigned(v, 1u << 20, n) || n == 0) return false;
             o.front.readTurnBytes = static_cast<std::size_t>(n);
             return true;
         },
         [](const ServerOptions& o) { return std::to_string(o.front.readTurnBytes); }},
        {"read-turn-frames", "frames one connection's turn of the I/O thread handles at most",
         [](ServerOptions& o, const std::string& v) {
             unsigned long long n = 0;
             if (!ToUnsigned(v, 1u << 20, n) || n == 0) return false;
             o.front.readTurnFrames = static_cast<std::size_t>(n);
             return true;
         },
         [](const ServerOptions& o) { return std::to_string(o.front.readTurnFrames); }},
        {"trim-seconds", "how often freed memory is handed back to the system (0: never)",
         [](ServerOptions& o, const std::string& v) { return ToDouble(v, o.front.trimSeconds); },
         [](const ServerOptions& o) { return std::to_string(static_cast<int>(o.front.trimSeconds)); }},
        {"trim-free-bytes", "free heap bytes that make it worth handing memory back",
         [](ServerOptions& o, const std::string& v) {
             unsigned long long n = 0;
             if (!ToUnsigned(v, 1ull << 40, n)) return false;
             o.front.trimFreeBytes = static_cast<std::size_t>(n);
             return true;
         },
         [](const ServerOptions& o) { return std::to_string(o.front.trimFreeBytes); }},
        {"http-lifetime", "seconds a page connection lives in all, however busy",
         [](ServerOptions& o, const std::string& v) {
             return ToDouble(v, o.front.httpLifetimeSeconds) && o.front.httpLifetimeSeconds > 0;
         },
         [](const ServerOptions& o) { return std::to_string(static_cast<int>(o.front.httpLifetimeSeconds)); }},
        {"http-head-timeout", "seconds the whole request head may take (less while page slots fill)",
         [](ServerOptions& o, const std::string& v) {
             return ToDouble(v, o.front.httpHeadSeconds) && o.front.httpHeadSeconds > 0;
         },
         [](const ServerOptions& o) { return std::to_string(static_cast<int>(o.front.httpHeadSeconds)); }},
        {"http-head-timeout-full", "seconds a request head may take with every page slot held",
         [](ServerOptions& o, const std::string& v) {
             return ToDouble(v, o.front.httpHeadSecondsWhenFull) && o.front.httpHeadSecondsWhenFull > 0;
         },
         [](const ServerOptions& o) { return std::to_string(static_cast<int>(o.front.httpHeadSecondsWhenFull)); }},
        {"trusted-proxies", "comma-separated addresses of reverse proxies whose X-Real-IP is believed (none: no one)",
         [](ServerOptions& o, const std::string& v) {
             // Starting from an empty list makes a repeated option replace the earlier list
             // instead of adding to it, and lets "none" return with no proxies at all.
             o.front.trustedProxies.clear();
             if (v == "none") return true;
             std::size_t at = 0;
             while (at <= v.size()) {
                 // Without another comma find returns npos, and min turns that into the end of the
                 // text.
                 const std::size_t comma = std::min(v.find(',', at), v.size());
                 const std::string item = v.substr(at, comma - at);
                 unsigned char bytes[16];
                 if (::inet_pton(AF_INET, item.c_str(), bytes) != 1 && ::inet_pton(AF_INET6, item.c_str(), bytes) != 1)
                     return false;  // an address, written as the server prints peers
                 o.front.trustedProxies.push_back(item);
                 at = comma + 1;
             }
             return true;
         },
         [](const ServerOptions& o) {
             std::string all;
             // Joined with commas and no spaces, the same form the option accepts.
             for (const std::string& p : o.front.trustedProxies) all += (all.empty() ? "" : ",") + p;
             return all.empty() ? std::string("none") : all;
         }},
        FrontSizeFlag("max-websockets-per-address", "upgraded WebSocket connections from one address (beyond: 1013)",
                      &FrontSettings::maxWebSocketsPerAddress),
        FrontSizeFlag("max-page-connections",
                      "connections not upgraded yet, in all (beyond: the oldest unfinished request is dropped)",
                      &FrontSettings::maxPageConnections),
        FrontSizeFlag("max-page-connections-per-address", "connections not upgraded yet, from one address",
                      &FrontSettings::maxPageConnectionsPerAddress),
        FrontSizeFlag("close-batch", "sockets closed (and disconnects handled) per turn of the event loop",
                      &FrontSettings::closeBatch),
        FrontSizeFlag("max-web-root-bytes", "bytes of web client files loaded at start and shared",
                      &FrontSettings::maxWebRootBytes),
        FrontSizeFlag("max-unsent-response-bytes", "bytes unsent page responses may hold of their own (beyond: 503)",
                      &FrontSettings::maxUnsentResponseBytes),
        SizeFlag("max-connections", "WebSocket connections the server holds", &ServerSettings::maxConnections),
        SizeFlag("max-rooms", "rooms the server holds", &ServerSettings::maxRooms),
        SizeFlag("max-message-bytes", "largest message accepted (bigger: close 1009)", &ServerSettings::maxMessageBytes,
                 1u << 24),
        SizeFlag("max-string-bytes", "largest string parameter or property value", &ServerSettings::maxStringBytes),
        SizeFlag("max-name-bytes", "longest name (version, property, call, template)", &ServerSettings::maxNameBytes),
        SizeFlag("max-array-elements", "elements of one string array", &ServerSettings::maxArrayElements),
        SizeFlag("max-params", "parameters of one call or values of one stream record", &ServerSettings::maxParams),
        SizeFlag("max-stream-records", "records in one stream message", &ServerSettings::maxStreamRecords),
        SizeFlag("max-players-per-room", "players of one room at most", &ServerSettings::maxPlayersPerRoom, 1000),
        SizeFlag("max-properties-per-room", "custom properties of one room", &ServerSettings::maxPropertiesPerRoom),
        SizeFlag("max-lobby-names", "names of one room that join-random may match (2^(n+1) index entries)",
                 &ServerSettings::maxLobbyNames, 8),
        SizeFlag("max-listed-bytes-per-room", "bytes of lobby names and values one room lists for join-random",
                 &ServerSettings::maxListedBytesPerRoom),
        SizeFlag("max-rooms-per-address", "rooms made from one address that exist at once (0: no limit)",
                 &ServerSettings::maxRoomsPerAddress),
        SizeFlag("max-objects-per-actor", "networked objects of one player", &ServerSettings::maxObjectsPerActor),
        SizeFlag("max-buffered-calls-per-room", "buffered calls kept for later joiners",
                 &ServerSettings::maxBufferedCallsPerRoom),
        SizeFlag("max-buffered-bytes-per-room", "bytes of buffered calls kept per room",
                 &ServerSettings::maxBufferedBytesPerRoom),
        SizeFlag("max-buffered-bytes", "bytes of buffered calls kept by the whole server",
                 &ServerSettings::maxBufferedBytes),
        DoubleFlag("rate-burst", "messages a connection may send in a burst", &ServerSettings::rateBurst),
        DoubleFlag("rate-refill", "messages per second a connection may send", &ServerSettings::rateRefillPerSecond),
        DoubleFlag("rate-cost-per-kib", "extra tokens a message costs per KiB of its size",
                   &ServerSettings::rateCostPerKiB),
        DoubleFlag("rate-cost-per-delivery", "extra tokens a message costs per message it makes the server send",
                   &ServerSettings::rateCostPerDelivery),
        SizeFlag("flood-max-refused", "refused messages within the flood window before a disconnect",
                 &ServerSettings::floodMaxRefused, 1u << 30),
        DoubleFlag("flood-window", "seconds of the flood window", &ServerSettings::floodWindowSeconds),
        SizeFlag("max-failed-joins",
                 "join-random requests from one address that found no room, per window "
                 "(then refused; 0: no limit)",
                 &ServerSettings::maxFailedJoinsPerAddress),
        DoubleFlag("failed-join-window", "seconds of the window of failed joins",
                   &ServerSettings::failedJoinWindowSeconds),
        DoubleFlag("handshake-timeout", "seconds for the hello after connecting",
                   &ServerSettings::handshakeTimeoutSeconds),
        DoubleFlag("ping-interval", "seconds of silence before the server pings", &ServerSettings::pingIntervalSeconds),
        DoubleFlag("idle-timeout", "seconds of silence before the server disconnects",
                   &ServerSettings::idleTimeoutSeconds),
        SizeFlag("max-backlog-bytes", "memory of a slow reader's unsent messages before it is disconnected",
                 &ServerSettings::maxBacklogBytes),
    };
    return flags;
}

// A folder counts as a web client only if it holds index.html as a regular file. stat follows
// symbolic links, so a link to such a file counts too, while a missing folder simply makes stat
// fail.
bool IsDirectoryWithIndex(const std::string& path) {
    struct stat st {};
    return ::stat((path + "/index.html").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Applies the arguments from left to right onto this object, so for a repeated option the last
// value wins. args must not include the program's name, which would be refused as an unexpected
// argument. On false, error says why, and the options before the bad one remain applied.
bool ServerOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after a request for help, so a later bad argument still makes the
            // result false; the caller has to look at the flag itself.
            help = true;
            continue;
        }
        // Values given as separate arguments are skipped over below, so what arrives here must be
        // an option; a bare word or a single dash as in "-x" is not.
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument: " + arg;
            return false;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        const Flag* flag = nullptr;
        for (const Flag& f : Flags()) {
            if (name == f.name) flag = &f;
        }
        if (flag == nullptr) {
            error = "unknown option --" + name + " (see --help)";
            return false;
        }
        // hasValue, not an empty value, decides this: "--host=" gives an empty value, which the
        // option itself refuses, and must not swallow the next argument.
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "option --" + name + " needs a value";
                return false;
            }
            // Advancing i consumes the value, so the loop does not look at it as an option. It is
            // taken as it stands, even if it starts with dashes.
            value = args[++i];
        }
        if (!flag->apply(*this, value)) {
            error = "bad value for --";
            error.append(name).append(": ").append(value);
            return false;
        }
    }
    return true;
}

// Lists the options in table order with their defaults, one per line. The values come from a fresh
// ServerOptions, so options already parsed do not change the text.
std::string ServerOptions::Usage() {
    ServerOptions defaults;
    std::string text = "usage: vexolune-server [options]\n";
    for (const Flag& f : Flags()) {
        text += "  --" + std::string(f.name) + " VALUE";
        // Pads names to 26 columns so the help texts line up: "port" gets 22 spaces. The length is
        // tested first because the subtraction is unsigned; "max-buffered-calls-per-room" has 27
        // characters, would wrap to a huge count, and gets a single space instead.
        text += std::string(f.name).size() < 26 ? std::string(26 - std::string(f.name).size(), ' ') : " ";
        text += std::string(f.help) + " (default " + f.show(defaults) + ")\n";
    }
    return text;
}

// Looks for the web client relative to the folder of the executable, taken as everything before
// the last slash. With the program in build/native/src/server, the second candidate resolves to
// build/wasm/web.
std::string ServerOptions::DefaultWebRoot(const std::string& executablePath) {
    std::string dir = executablePath;
    if (auto slash = dir.rfind('/'); slash != std::string::npos) dir = dir.substr(0, slash);
    // The program sits in BUILD/src/server of a native build; the client is built by the wasm build.
    const std::vector<std::string> candidates = {
        dir + "/web",
        dir + "/../../../wasm/web",
        dir + "/../../wasm/web",
        dir + "/../../web",
        dir + "/../../../wasm/src/hosts/web/web",
        dir + "/../../../../src/hosts/web/web",
    };
    // The first match wins, so a web folder right beside the program takes precedence over the
    // build trees.
    for (const std::string& candidate : candidates) {
        if (IsDirectoryWithIndex(candidate)) return candidate;
    }
    // With no match the second candidate is returned anyway, so the caller gets a path to try or
    // to name in a message, not an empty string. A returned path is therefore no proof that the
    // folder exists.
    return candidates[1];
}

}  // namespace vex::server
