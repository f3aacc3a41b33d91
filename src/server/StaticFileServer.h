#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vex::server {

// What the static handler needs from an HTTP request; kept free of the HTTP library so that
// it compiles fast and can be tested without sockets.
struct StaticRequest {
    std::string_view method;
    std::string_view target;
    std::string_view ifNoneMatch;
    std::string_view ifModifiedSince;
};

struct StaticResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // For HEAD the body stays empty but Content-Length still tells the size of the file.
    std::uint64_t contentLength = 0;
    bool headOnly = false;
};

// Serves the files of one web root. Every request path is decoded, checked segment by segment and
// resolved through the file system; whatever does not land inside the root is refused.
class StaticFileServer {
public:
    explicit StaticFileServer(std::string webRoot);

    // False when the root does not exist or is not a directory.
    bool Usable() const { return !canonicalRoot_.empty(); }
    const std::string& Root() const { return canonicalRoot_; }

    StaticResponse Handle(const StaticRequest& request) const;

    static std::string_view ContentTypeFor(std::string_view path);

private:
    StaticResponse Refuse(int status, std::string_view text, bool headOnly) const;

    std::string canonicalRoot_;
};

}  // namespace vex::server
