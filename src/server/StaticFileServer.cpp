/*
 * Answers GET and HEAD requests for the files below one web root, mostly from memory. The
 * constructor resolves the root, then runs Load and after it Pack, because Pack works on the table
 * Load has filled; both draw on one byte cap through loadedBytes_. Handle leaves that table
 * unchanged. It turns the target into a canonical path, resolves that on disk and calls stat for
 * each file it serves, and uses the bytes in memory only while size and modification time still
 * agree with the disk. The anonymous helpers parse request headers and paths and touch no object
 * state.
 */
#include "server/StaticFileServer.h"

#include "server/Compression.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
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
        // Both digits must be there: for "%4" at the end, i + 2 equals the size and the path is
        // refused, so the two reads below stay in range.
        if (i + 2 >= in.size()) return false;
        int hi = HexValue(in[i + 1]);
        int lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits, so decoded output is not decoded again: "%252e" becomes the text
        // "%2e", not a dot.
        i += 2;
    }
    return true;
}

// Absolute path with links and ".." resolved by the file system. Empty when the path does not
// exist or cannot be resolved, which callers treat as not found.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return {};
    return buffer;
}

// Both arguments must come from RealPath, as this compares text only. The character after the
// prefix must be '/': with root "/srv/web", "/srv/web/a.js" is inside but "/srv/web2/a.js" is not.
// Root "/" has its own case because it already ends in the slash that the last test looks for.
bool InsideRoot(const std::string& root, const std::string& path) {
    if (path == root) return true;
    if (root == "/") return !path.empty() && path[0] == '/';
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// The fixed-length date form of HTTP, always in GMT: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string HttpDate(std::time_t when) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    std::array<char, 64> text{};
    std::size_t n = std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return std::string(text.data(), n);
}

// Reads only the form HttpDate writes. Any other date gives false, and Handle then sends the whole
// file instead of a 304.
bool ParseHttpDate(std::string_view text, std::time_t& out) {
    // strptime needs a terminated string, which a view into the request does not promise.
    std::string copy(text);
    std::tm tm{};
    const char* end = ::strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (end == nullptr) return false;
    out = ::timegm(&tm);
    // timegm reports failure as -1, so the one second before 1970 counts as unreadable too.
    return out != static_cast<std::time_t>(-1);
}

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Weak comparison (RFC 9110 13.1.2): "*" only as the whole field; otherwise each entity tag exactly.
bool EtagListMatches(std::string_view list, std::string_view etag) {
    // The star is tested before the list is split, so a "*" standing among other tags is compared
    // as an ordinary item and matches nothing.
    if (TrimSpace(list) == "*") return true;
    std::size_t pos = 0;
    while (pos < list.size()) {
        // Splitting at commas is enough, since the tags Handle makes hold only hex digits, a dash,
        // a short suffix and their quotes.
        std::size_t comma = list.find(',', pos);
        std::string_view item =
            list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        // Weak comparison ignores the W/ mark: W/"1f-2a" matches "1f-2a". The quotes stay on,
        // because the etag passed in has them as well.
        if (item.size() > 2 && item.substr(0, 2) == "W/") item.remove_prefix(2);
        if (item == etag) return true;
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return false;
}

// Files smaller than this gain less from packing than the headers that say so cost.
constexpr std::size_t kSmallestPacked = 256;

// Kinds of file that packing shrinks; images and fonts come packed already.
bool Packable(std::string_view type) {
    return type.rfind("text/", 0) == 0 || type.find("javascript") != std::string_view::npos ||
           type.find("json") != std::string_view::npos || type == "application/wasm" || type == "image/svg+xml" ||
           type == "image/x-icon";
}

// Worth sending instead of the plain bytes: a tenth smaller, and by more than a packet's headers.
bool Pays(std::size_t plain, std::size_t packed) { return packed + 128 <= plain && packed * 10 <= plain * 9; }

// ASCII only and independent of the locale, which is what header tokens need.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameToken(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The weight an Accept-Encoding header gives a coding (its own entry, else "*"), 0 when it names
// neither; a weight that does not read as one counts as a refusal.
double AcceptWeight(std::string_view header, std::string_view coding) {
    // -1 means "not named", which must differ from a weight of 0. For "gzip;q=0, *" gzip gets own
    // = 0 and stays refused although any is 1, while br has no entry and takes the 1 from the
    // star.
    double own = -1;
    double any = -1;
    std::size_t pos = 0;
    while (pos <= header.size()) {
        std::size_t comma = header.find(',', pos);
        std::string_view item =
            header.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        // One past the end after the last item, so that the loop stops; an empty header still
        // makes one pass, with an empty token.
        pos = comma == std::string_view::npos ? header.size() + 1 : comma + 1;
        std::size_t semi = item.find(';');
        std::string_view token = Trim(item.substr(0, semi));
        double weight = 1;
        if (semi != std::string_view::npos) {
            std::string_view param = Trim(item.substr(semi + 1));
            // An entry whose parameter is not a weight is skipped whole, as if the coding had not
            // been named there.
            if (param.size() < 3 || Lower(param[0]) != 'q' || param[1] != '=') continue;
            std::string value(Trim(param.substr(2)));
            char* end = nullptr;
            weight = std::strtod(value.c_str(), &end);
            // The whole value must be a number from 0 to 1. Written as a negated range, the test
            // also catches NaN, for which every comparison is false.
            if (value.empty() || end != value.c_str() + value.size() || !(weight >= 0 && weight <= 1)) weight = 0;
        }
        // "x-gzip" is the old name of the same coding. If a coding is listed twice, the higher
        // weight counts.
        if (SameToken(token, coding) || (coding == "gzip" && SameToken(token, "x-gzip"))) {
            own = std::max(own, weight);
        } else if (token == "*") {
            any = std::max(any, weight);
        }
    }
    return own >= 0 ? own : std::max(any, 0.0);
}

}  // namespace

namespace {

// Load and Handle must both use this value, since a loaded file counts as current only when the
// two are equal to the nanosecond.
long long MtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
}

// Reads at most size bytes, so a file that grew since its stat cannot exceed what the caller
// allowed for. False only when the file cannot be opened.
bool ReadWhole(const std::string& path, std::size_t size, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.resize(size);
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        // A signal interrupted the read before any byte came; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cuts off the unread tail when the file became shorter than size, so that no zero bytes are
    // served. Callers must take the length from out, not from size.
    out.resize(done);
    return true;
}

}  // namespace

StaticFileServer::StaticFileServer(const std::string& webRoot, std::size_t maxLoadedBytes) {
    // If the root does not resolve to a directory, canonicalRoot_ stays empty; Usable() is then
    // false and Handle answers GET and HEAD with 404.
    std::string resolved = RealPath(webRoot);
    struct stat st {};
    if (!resolved.empty() && ::stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        canonicalRoot_ = resolved;
        Load(maxLoadedBytes);
        Pack(maxLoadedBytes);
    }
}

void StaticFileServer::Pack(std::size_t maxBytes) {
    // Smallest first, like the loading: under a tight cap the many small files keep their packed forms.
    struct Item {
        std::size_t size;
        bool text;
        // Points into loaded_. This holds because Pack adds and removes no entries while the list
        // is in use.
        Loaded* loaded;
    };
    std::vector<Item> order;
    for (auto& [path, loaded] : loaded_) {
        const std::string_view type = ContentTypeFor(path);
        if (loaded.bytes->size() >= kSmallestPacked && Packable(type)) {
            order.push_back({loaded.bytes->size(), type != "application/wasm" && type != "image/x-icon", &loaded});
        }
    }
    std::sort(order.begin(), order.end(), [](const Item& a, const Item& b) { return a.size < b.size; });
    for (const auto& [size, text, loaded] : order) {
        const std::string& plain = *loaded->bytes;
        std::optional<std::string> gzip = GzipPack(plain);
        // Pays asks for both savings: of 1000 bytes the packed form may have at most 872 (the
        // 128-byte rule decides), of 10000 at most 9000 (the tenth decides). Load keeps
        // loadedBytes_ within maxBytes and so does this test, so the subtraction cannot wrap.
        if (gzip && Pays(size, gzip->size()) && gzip->size() <= maxBytes - loadedBytes_) {
            loadedBytes_ += gzip->size();
            gzipBytes_ += gzip->size();
            loaded->gzip = std::make_shared<const std::string>(std::move(*gzip));
        }
        std::optional<std::string> brotli = BrotliPack(plain, text);
        // Brotli has to beat the form already kept, not just the plain bytes. Handle relies on
        // this when it prefers Brotli at equal weights.
        const std::size_t better = loaded->gzip ? loaded->gzip->size() : size;
        if (brotli && Pays(size, brotli->size()) && brotli->size() < better &&
            brotli->size() <= maxBytes - loadedBytes_) {
            loadedBytes_ += brotli->size();
            brotliBytes_ += brotli->size();
            loaded->brotli = std::make_shared<const std::string>(std::move(*brotli));
        }
    }
}

void StaticFileServer::Load(std::size_t maxBytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Smallest first, so that a cap too low for everything still keeps the many small files.
    std::vector<std::pair<std::size_t, std::string>> files;
    // The iterator does not enter linked folders; what they lead to inside the root is found at
    // its real place. An error while stepping ends the walk, and files not reached are read per
    // request by Handle.
    for (fs::recursive_directory_iterator it(canonicalRoot_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // Keyed by resolved path because Handle looks files up that way. The check after it drops
        // links that lead out of the root.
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
        // With a cap of 100 and files of 10, 40 and 60 bytes, the first two load and the third,
        // over the 50 left, is counted in notLoaded_. stat comes before the read on purpose: if
        // the file changes in between, the older time is stored, Handle sees a mismatch and reads
        // the disk.
        if (size > maxBytes - loadedBytes_ || ::stat(path.c_str(), &st) != 0 || !ReadWhole(path, size, bytes)) {
            ++notLoaded_;
            continue;
        }
        loadedBytes_ += bytes.size();
        Loaded entry;
        entry.bytes = std::make_shared<const std::string>(std::move(bytes));
        entry.mtimeNs = MtimeNs(st);
        loaded_[path] = std::move(entry);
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
    // The dot must lie in the last segment: "/v1.2/readme" has no extension and gets the default
    // type.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string ext(path.substr(dot));
        for (char& c : ext) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        for (const auto& [suffix, type] : kTypes) {
            // The view refers to a string literal, so it stays valid after the call.
            if (ext == suffix) return type;
        }
    }
    return "application/octet-stream";
}

bool StaticFileServer::HasContentName(std::string_view path) {
    constexpr std::size_t kDigits = 12;
    std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    std::size_t ext = name.rfind('.');
    // Needs a non-empty extension and room for a stem of at least one character, a dot and the 12
    // digits. In "main.0123456789ab.js" ext is 17, the digits start at 5 and the dot before them
    // is at 4.
    if (ext == std::string_view::npos || ext + 1 == name.size() || ext < kDigits + 2) return false;
    std::string_view digits = name.substr(ext - kDigits, kDigits);
    if (name[ext - kDigits - 1] != '.') return false;
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

StaticResponse StaticFileServer::Refuse(int status, std::string_view text, bool headOnly) const {
    StaticResponse response;
    response.status = status;
    response.headOnly = headOnly;
    response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    // A refusal may be over soon (a file appears, the load drops), so no cache may keep it.
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (status == 405) response.headers.emplace_back("Allow", "GET, HEAD");
    response.body = std::string(text) + "\n";
    // Taken before the body is cleared, so that HEAD reports the length GET would have.
    response.contentLength = response.body.size();
    if (headOnly) response.body.clear();
    return response;
}

// For example "/a//b/?x=1" becomes "/a/b/". When the result is false, path may hold the segments
// accepted so far and must not be used.
bool StaticFileServer::CanonicalPath(std::string_view target, std::string& path) {
    path.clear();
    // Only origin-form targets ("/path"); the session turns the absolute form into this one.
    if (target.empty() || target.front() != '/') return false;
    // The query is cut before decoding, so an escaped "%3F" remains part of the file name.
    const std::size_t cut = target.find_first_of("?#");
    if (cut != std::string_view::npos) target = target.substr(0, cut);
    std::string decoded;
    if (!PercentDecode(target, decoded)) return false;
    std::size_t pos = 0;
    while (pos <= decoded.size()) {
        const std::size_t slash = decoded.find('/', pos);
        const std::string_view segment =
            std::string_view(decoded).substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // Tested on decoded text, so "%2e%2e" is caught like "..", and a decoded "%2F" splits
        // segments like any slash. Bytes from 0x80 up pass, which lets UTF-8 names through.
        if (segment == "." || segment == "..") return false;
        for (char c : segment) {
            if (c == '\0' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        }
        if (!segment.empty()) {
            path += '/';
            path += segment;
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    if (path.empty()) {
        path.push_back('/');  // not = "/": GCC 12 warns falsely of an overlapping copy there
    } else if (decoded.back() == '/') {
        path += '/';  // a folder asked for as such: never a file
    }
    return true;
}

StaticResponse StaticFileServer::Handle(const StaticRequest& request) const {
    const bool head = request.method == "HEAD";
    if (!head && request.method != "GET") return Refuse(405, "Method not allowed", false);
    if (!Usable()) return Refuse(404, "Not found", head);

    std::string canonical;
    // A path handed in by the caller is not checked again, so it must come from CanonicalPath.
    // canonical is declared outside the condition because the view below may refer to it.
    if (request.path.empty() && !CanonicalPath(request.target, canonical)) return Refuse(400, "Bad request", head);
    const std::string_view path = request.path.empty() ? std::string_view(canonical) : request.path;
    // Dot files and folders (.git, .env, .well-known) are not part of the page.
    if (path.find("/.") != std::string_view::npos) return Refuse(404, "Not found", head);
    const bool folder = path.size() > 1 && path.back() == '/';
    const std::string relative(folder ? path.substr(0, path.size() - 1) : path == "/" ? std::string_view() : path);

    std::string resolved = RealPath(canonicalRoot_ + relative);
    // realpath has followed links by now, so a link inside the root that points elsewhere ends
    // here.
    if (resolved.empty() || !InsideRoot(canonicalRoot_, resolved)) return Refuse(404, "Not found", head);
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0) return Refuse(404, "Not found", head);
    if (folder && !S_ISDIR(st.st_mode)) return Refuse(404, "Not found", head);
    if (S_ISDIR(st.st_mode)) {
        // index.html may itself be a link, so it is resolved and checked against the root again;
        // st now describes it rather than the folder.
        resolved = RealPath(resolved + "/index.html");
        if (resolved.empty() || !InsideRoot(canonicalRoot_, resolved) || ::stat(resolved.c_str(), &st) != 0) {
            return Refuse(404, "Not found", head);
        }
    }
    if (!S_ISREG(st.st_mode)) return Refuse(404, "Not found", head);

    // The form this client gets: the smallest packed one it accepts, of a file still as loaded.
    auto it = loaded_.find(resolved);
    // Any difference in time or size makes loaded null, which rules out the stored packed forms
    // too, since they were made from the old bytes.
    const Loaded* loaded = it != loaded_.end() && it->second.mtimeNs == MtimeNs(st) &&
                                   it->second.bytes->size() == static_cast<std::size_t>(st.st_size)
                               ? &it->second
                               : nullptr;
    std::shared_ptr<const std::string> chosen = loaded ? loaded->bytes : nullptr;
    std::string_view encoding;
    if (loaded && (loaded->gzip || loaded->brotli) && !request.acceptEncoding.empty()) {
        const double brotli = loaded->brotli ? AcceptWeight(request.acceptEncoding, "br") : 0;
        const double gzip = loaded->gzip ? AcceptWeight(request.acceptEncoding, "gzip") : 0;
        // "gzip, br" weighs both at 1 and gets Brotli, the smaller of the two; "br;q=0.5, gzip"
        // gets gzip. With neither accepted, chosen stays the plain bytes.
        if (brotli > 0 && brotli >= gzip) {
            chosen = loaded->brotli;
            encoding = "br";
        } else if (gzip > 0) {
            chosen = loaded->gzip;
            encoding = "gzip";
        }
    }

    // Each form has a validator of its own: a cache holding the gzip form must not be told that the
    // Brotli one is what it has.
    char etagText[80];
    // Size and modification time in hex: a file of 4096 bytes changed exactly one second after
    // 1970, sent as Brotli, has "1000-3b9aca00-br", quotes included. The longest result is 38
    // characters, well within the buffer.
    std::snprintf(etagText, sizeof etagText, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec),
                  encoding.empty() ? "" : "-",
                  encoding == "br"     ? "br"
                  : encoding == "gzip" ? "gz"
                                       : "");
    const std::string etag = etagText;
    const std::string_view type = ContentTypeFor(resolved);

    StaticResponse response;
    response.headOnly = head;
    response.headers.emplace_back("Content-Type", std::string(type));
    // Judged by the name asked for, not the resolved one, because browsers cache under the URL.
    if (HasContentName(relative)) {
        // The name changes with the content: this one never needs asking about again.
        response.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    } else {
        // The page, its service worker and the like: revalidated every time, so that a new build
        // is picked up at once; an unchanged file costs only a 304.
        response.headers.emplace_back("Cache-Control", "no-cache");
    }
    response.headers.emplace_back("ETag", etag);
    response.headers.emplace_back("Last-Modified", HttpDate(st.st_mtim.tv_sec));
    // Sent even with the plain form, so that a shared cache does not hand one client's form to
    // another that accepts different codings.
    if (Packable(type)) response.headers.emplace_back("Vary", "Accept-Encoding");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");

    bool notModified = false;
    // If-None-Match takes precedence, and the date is not looked at when it is present. The date
    // test uses whole seconds because Last-Modified carries no fractions.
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
    if (!encoding.empty()) response.headers.emplace_back("Content-Encoding", std::string(encoding));
    if (chosen) {
        response.contentLength = chosen->size();
        // HEAD keeps the length of the chosen form but gets no bytes. For GET the shared pointer
        // keeps the bytes alive as long as the response needs them.
        if (!head) response.shared = std::move(chosen);
        return response;
    }
    // Changed or added since start, or beyond the load cap: this response reads its own copy.
    response.contentLength = static_cast<std::uint64_t>(st.st_size);
    // HEAD reads nothing, so it returns before the budget test.
    if (head) return response;
    // Tested before any memory is taken for the file. Refuse builds a fresh response, so the
    // year-long caching header set above does not end up on the 503.
    if (response.contentLength > request.bodyBudget) return Refuse(503, "Server busy, try again shortly", head);
    std::string body;
    if (!ReadWhole(resolved, static_cast<std::size_t>(st.st_size), body)) return Refuse(404, "Not found", head);
    // The file may have shrunk since stat; the length must match the bytes really sent.
    response.contentLength = body.size();
    response.body = std::move(body);
    return response;
}

}  // namespace vex::server
