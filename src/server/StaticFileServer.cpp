#include "server/StaticFileServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::server {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes a path; false on a malformed escape.
bool PercentDecode(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i + 2 >= in.size()) return false;
        int hi = HexValue(in[i + 1]);
        int lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return {};
    return buffer;
}

bool InsideRoot(const std::string& root, const std::string& path) {
    if (path == root) return true;
    if (root == "/") return !path.empty() && path[0] == '/';
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string HttpDate(std::time_t when) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    std::array<char, 64> text{};
    std::size_t n = std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return std::string(text.data(), n);
}

bool ParseHttpDate(std::string_view text, std::time_t& out) {
    std::string copy(text);
    std::tm tm{};
    const char* end = ::strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (end == nullptr) return false;
    out = ::timegm(&tm);
    return out != static_cast<std::time_t>(-1);
}

bool EtagListMatches(std::string_view list, std::string_view etag) {
    if (list.find('*') != std::string_view::npos) return true;
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t comma = list.find(',', pos);
        std::string_view item =
            list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item.size() > 2 && item.substr(0, 2) == "W/") item.remove_prefix(2);
        if (item == etag) return true;
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return false;
}

}  // namespace

namespace {

long long MtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
}

bool ReadWhole(const std::string& path, std::size_t size, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.resize(size);
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return true;
}

}  // namespace

StaticFileServer::StaticFileServer(std::string webRoot, std::size_t maxLoadedBytes) {
    std::string resolved = RealPath(webRoot);
    struct stat st {};
    if (!resolved.empty() && ::stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        canonicalRoot_ = resolved;
        Load(maxLoadedBytes);
    }
}

void StaticFileServer::Load(std::size_t maxBytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Smallest first, so that a cap too low for everything still keeps the many small files.
    std::vector<std::pair<std::size_t, std::string>> files;
    for (fs::recursive_directory_iterator it(canonicalRoot_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string path = RealPath(it->path().string());
        struct stat st {};
        if (path.empty() || !InsideRoot(canonicalRoot_, path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.emplace_back(static_cast<std::size_t>(st.st_size), path);
    }
    std::sort(files.begin(), files.end());
    for (const auto& [size, path] : files) {
        if (loaded_.count(path) != 0) continue;  // reached again through a link
        struct stat st {};
        std::string bytes;
        if (size > maxBytes - loadedBytes_ || ::stat(path.c_str(), &st) != 0 || !ReadWhole(path, size, bytes)) {
            ++notLoaded_;
            continue;
        }
        loadedBytes_ += bytes.size();
        loaded_[path] = Loaded{std::make_shared<const std::string>(std::move(bytes)), MtimeNs(st)};
    }
}

std::string_view StaticFileServer::ContentTypeFor(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json"},
        {".woff2", "font/woff2"},
    };
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string ext(path.substr(dot));
        for (char& c : ext) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        for (const auto& [suffix, type] : kTypes) {
            if (ext == suffix) return type;
        }
    }
    return "application/octet-stream";
}

StaticResponse StaticFileServer::Refuse(int status, std::string_view text, bool headOnly) const {
    StaticResponse response;
    response.status = status;
    response.headOnly = headOnly;
    response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (status == 405) response.headers.emplace_back("Allow", "GET, HEAD");
    response.body = std::string(text) + "\n";
    response.contentLength = response.body.size();
    if (headOnly) response.body.clear();
    return response;
}

StaticResponse StaticFileServer::Handle(const StaticRequest& request) const {
    const bool head = request.method == "HEAD";
    if (!head && request.method != "GET") return Refuse(405, "Method not allowed", false);
    if (!Usable()) return Refuse(404, "Not found", head);

    std::string_view target = request.target;
    // Only origin-form targets ("/path"); absolute-form and authority-form are refused.
    if (target.empty() || target.front() != '/') return Refuse(400, "Bad request", head);
    std::size_t cut = target.find_first_of("?#");
    if (cut != std::string_view::npos) target = target.substr(0, cut);

    std::string decoded;
    if (!PercentDecode(target, decoded)) return Refuse(400, "Bad request", head);

    std::string relative;
    std::size_t pos = 0;
    while (pos <= decoded.size()) {
        std::size_t slash = decoded.find('/', pos);
        std::string_view segment =
            std::string_view(decoded).substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (segment == "." || segment == "..") return Refuse(400, "Bad request", head);
        for (char c : segment) {
            if (c == '\0' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return Refuse(400, "Bad request", head);
        }
        if (!segment.empty()) {
            relative += '/';
            relative += segment;
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }

    std::string resolved = RealPath(canonicalRoot_ + relative);
    if (resolved.empty() || !InsideRoot(canonicalRoot_, resolved)) return Refuse(404, "Not found", head);
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0) return Refuse(404, "Not found", head);
    if (S_ISDIR(st.st_mode)) {
        resolved = RealPath(resolved + "/index.html");
        if (resolved.empty() || !InsideRoot(canonicalRoot_, resolved) || ::stat(resolved.c_str(), &st) != 0) {
            return Refuse(404, "Not found", head);
        }
    }
    if (!S_ISREG(st.st_mode)) return Refuse(404, "Not found", head);

    char etagText[64];
    std::snprintf(etagText, sizeof etagText, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec));
    const std::string etag = etagText;

    StaticResponse response;
    response.headOnly = head;
    response.headers.emplace_back("Content-Type", std::string(ContentTypeFor(resolved)));
    // Revalidate every time so that a new build (page, module, service worker) is picked up at once;
    // an unchanged file costs only a 304.
    response.headers.emplace_back("Cache-Control", "no-cache");
    response.headers.emplace_back("ETag", etag);
    response.headers.emplace_back("Last-Modified", HttpDate(st.st_mtim.tv_sec));
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");

    bool notModified = false;
    if (!request.ifNoneMatch.empty()) {
        notModified = EtagListMatches(request.ifNoneMatch, etag);
    } else if (!request.ifModifiedSince.empty()) {
        std::time_t since = 0;
        notModified = ParseHttpDate(request.ifModifiedSince, since) && st.st_mtim.tv_sec <= since;
    }
    if (notModified) {
        response.status = 304;
        response.contentLength = 0;
        return response;
    }

    response.status = 200;
    response.contentLength = static_cast<std::uint64_t>(st.st_size);
    if (head) return response;

    if (auto it = loaded_.find(resolved); it != loaded_.end() && it->second.mtimeNs == MtimeNs(st) &&
                                          it->second.bytes->size() == response.contentLength) {
        response.shared = it->second.bytes;
        return response;
    }
    // Changed or added since start, or beyond the load cap: this response reads its own copy.
    if (response.contentLength > request.bodyBudget) return Refuse(503, "Server busy, try again shortly", head);
    std::string body;
    if (!ReadWhole(resolved, static_cast<std::size_t>(st.st_size), body)) return Refuse(404, "Not found", head);
    response.contentLength = body.size();
    response.body = std::move(body);
    return response;
}

}  // namespace vex::server
