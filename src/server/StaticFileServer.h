#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

namespace vex::server {

// What the static handler needs from an HTTP request; kept free of the HTTP library so that
// it compiles fast and can be tested without sockets.
struct StaticRequest {
    std::string_view method;
    std::string_view target;
    // The target's path as CanonicalPath made it, when the caller routed on it already (else empty).
    std::string_view path;
    std::string_view ifNoneMatch;
    std::string_view ifModifiedSince;
    std::string_view acceptEncoding;
    // Largest body this request may read of its own (a file not loaded at start); beyond it the answer
    // is 503.
    std::size_t bodyBudget = std::numeric_limits<std::size_t>::max();
};

struct StaticResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A file loaded at start: the body is these bytes, shared with every other response.
    std::shared_ptr<const std::string> shared;
    // For HEAD the body stays empty but Content-Length still tells the size of the file.
    std::uint64_t contentLength = 0;
    bool headOnly = false;
};

// Serves the files of one web root. Every request path is decoded, checked segment by segment and
// resolved through the file system; whatever does not land inside the root is refused. The files are
// loaded once at start (up to a byte cap) and their bytes shared by every response; a file changed or
// added since is read per request. Loaded text and module files are packed at start as well (gzip, and
// Brotli), each form kept only where it is clearly smaller, and sent to clients that accept it.
// A name with a content hash in it (main.0123456789ab.js, made by the web build's staging step) is
// cached by browsers for a year; everything else is revalidated on each use.
class StaticFileServer {
public:
    explicit StaticFileServer(const std::string& webRoot,
                              std::size_t maxLoadedBytes = std::numeric_limits<std::size_t>::max());

    // False when the root does not exist or is not a directory.
    bool Usable() const { return !canonicalRoot_.empty(); }
    const std::string& Root() const { return canonicalRoot_; }
    std::size_t LoadedBytes() const { return loadedBytes_; }
    std::size_t LoadedFiles() const { return loaded_.size(); }
    std::size_t FilesNotLoaded() const { return notLoaded_; }
    // The packed forms kept (bytes, also counted in LoadedBytes).
    std::size_t GzipBytes() const { return gzipBytes_; }
    std::size_t BrotliBytes() const { return brotliBytes_; }

    StaticResponse Handle(const StaticRequest& request) const;

    // The one decoded form of a request target's path that routing and file lookup both use:
    // percent-escapes decoded, empty segments dropped ("//ads" is "/ads"), a final '/' kept. False for
    // what no path may hold: "." or ".." segments, control bytes, backslashes, a bad escape, or a
    // target that is not a path.
    static bool CanonicalPath(std::string_view target, std::string& path);

    static std::string_view ContentTypeFor(std::string_view path);
    // Whether a file name carries a content hash: <stem>.<12 lower-case hex digits>.<extension>.
    static bool HasContentName(std::string_view path);

private:
    StaticResponse Refuse(int status, std::string_view text, bool headOnly) const;

    struct Loaded {
        std::shared_ptr<const std::string> bytes;
        std::shared_ptr<const std::string> gzip;    // null where packing does not pay
        std::shared_ptr<const std::string> brotli;  // null where it does not pay over gzip
        long long mtimeNs = 0;
    };
    void Load(std::size_t maxBytes);
    void Pack(std::size_t maxBytes);

    std::string canonicalRoot_;
    std::unordered_map<std::string, Loaded> loaded_;  // by resolved path
    std::size_t loadedBytes_ = 0;
    std::size_t notLoaded_ = 0;
    std::size_t gzipBytes_ = 0;
    std::size_t brotliBytes_ = 0;
};

}  // namespace vex::server
