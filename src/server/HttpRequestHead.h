#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vex::server {

// One HTTP/1.x request head (request line and header fields), read strictly: CRLF line ends, single
// spaces in the request line, no space before a field's colon, no folded lines. Kept free of sockets
// and of the HTTP library so that every refusal is decided here and tested on bytes alone.
class HttpRequestHead {
public:
    enum class Outcome { NeedMore, Done, Refused };

    std::string method;
    std::string target;    // as sent
    int minorVersion = 1;  // HTTP/1.x: 0 or more (a minor version past 1 is answered as 1.1)
    // Field names lower-cased, values with the optional white space around them removed, in order.
    std::vector<std::pair<std::string, std::string>> fields;

    // Parses the head at the start of `bytes`. Done: `used` is the length of the head (the rest is the
    // next request, or the WebSocket's first bytes). Refused: `status` and `reason` say why. A request
    // line longer than `limit` is 414, a header block (after the request line) longer than it 431.
    Outcome Parse(std::string_view bytes, std::size_t limit, std::size_t& used, int& status, std::string& reason);

    // The fields of that name (lower-case), how many there are and the first one's value.
    std::size_t Count(std::string_view name) const;
    std::string_view Value(std::string_view name) const;
    // Every value of a comma-separated list field, its items trimmed and lower-cased (empty items dropped).
    std::vector<std::string> ListItems(std::string_view name) const;
    bool HasToken(std::string_view name, std::string_view token) const;

    // Whether the client asks to keep the connection open after the answer (1.1: unless "close";
    // 1.0: only with "keep-alive").
    bool KeepAlive() const;
};

}  // namespace vex::server
