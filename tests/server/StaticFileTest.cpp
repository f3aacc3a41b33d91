// The page server: content types, caching headers, packed forms, content names, methods, request
// limits, and every way out of the web root refused.
#include <gtest/gtest.h>

#include <brotli/decode.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/ServerThread.h"
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

namespace fs = std::filesystem;

// Exercises the page server end to end: a fixture builds a small web root in a temporary
// directory, starts a server on it, and the tests send raw HTTP requests and check the split
// reply. Ask opens a new connection for each request and returns a Reply; Gunzip and Unbrotli undo
// the packed bodies so they can be compared with the file on disk. Some tests start a second
// server, because files written after the fixture's server began are treated differently from
// those it found at start. The staging tests run the web build's script first and then serve its
// output.
struct Reply {
    std::string status;  // "200", "404", ...
    std::string head;    // header block, lower-cased names
    std::string body;
    // Finds the name only at the start of a line, so "tag" does not match inside "etag". The name
    // must be given in lower case, as Ask lowers the names in head. An absent header gives an
    // empty string.
    std::string Header(const std::string& name) const {
        const std::string key = "\r\n" + name + ":";
        std::size_t at = head.find(key);
        if (at == std::string::npos) return {};
        std::size_t start = head.find_first_not_of(' ', at + key.size());
        // The last header has no line end after it, since head stops before the blank line; the
        // search then gives npos and substr takes the rest.
        std::size_t end = head.find("\r\n", start);
        return head.substr(start, end - start);
    }
};

// Extra must hold whole header lines, each with its own line end, because it is pasted in before
// the Connection header. If the connection fails or the reply has no complete head, the returned
// status is empty and matches no expected code.
Reply Ask(std::uint16_t port, const std::string& method, const std::string& target, const std::string& extra = {}) {
    TestClient client;
    if (!client.Connect(port)) return {};
    std::string raw = client.HttpExchange(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
                                          "Connection: close\r\n\r\n");
    Reply reply;
    std::size_t end = raw.find("\r\n\r\n");
    if (raw.size() < 12 || end == std::string::npos) return reply;
    reply.status = raw.substr(9, 3);
    reply.head = raw.substr(0, end);
    // Starts at the end of the status line and steps from one line end to the next. Values keep
    // their case, which matters for ETags and dates that are sent back to the server. If there are
    // no headers the search gives npos and the loop never runs.
    for (std::size_t i = reply.head.find("\r\n"); i < reply.head.size(); ++i) {
        // Lower-case header names only (up to each colon).
        std::size_t colon = reply.head.find(':', i);
        std::size_t next = reply.head.find("\r\n", i + 2);
        for (std::size_t j = i; j < colon && j < next; ++j)
            reply.head[j] = static_cast<char>(std::tolower(reply.head[j]));
        if (next == std::string::npos) break;
        // The loop's own increment then puts i exactly on the next line end.
        i = next - 1;
    }
    reply.body = raw.substr(end + 4);
    return reply;
}

std::string Gunzip(const std::string& packed) {
    z_stream stream{};
    // 15 is the largest window and the added 16 makes zlib accept a gzip wrapper only, so a bare
    // zlib stream is reported as an error.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return "(inflateInit2 failed)";
    std::string out;
    char chunk[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    // Each round unpacks up to 16 KiB. A truncated stream ends with a status other than
    // Z_STREAM_END, and the caller gets the message text, which cannot equal the file it is
    // compared with.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : "(not a whole gzip stream)";
}

std::string Unbrotli(const std::string& packed) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out;
    std::size_t inLeft = packed.size();
    const auto* in = reinterpret_cast<const std::uint8_t*>(packed.data());
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // The decoder moves in and lowers inLeft by itself, so each round only supplies a new output
    // chunk. Input that stops early asks for more input and ends the loop without success.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t chunk[16384];
        std::size_t outLeft = sizeof chunk;
        std::uint8_t* next = chunk;
        result = BrotliDecoderDecompressStream(state, &inLeft, &in, &outLeft, &next, nullptr);
        out.append(reinterpret_cast<char*>(chunk), sizeof chunk - outLeft);
    }
    BrotliDecoderDestroyInstance(state);
    // Requiring inLeft to be zero also rejects stray bytes after a complete stream.
    return result == BROTLI_DECODER_RESULT_SUCCESS && inLeft == 0 ? out : "(not a whole Brotli stream)";
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class StaticFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vex-static-XXXXXX";
        // mkdtemp replaces the X characters in the array itself, so pattern must be a writable
        // array and holds the real path afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base_ = pattern;
        root_ = base_ / "web";
        fs::create_directories(root_ / "assets");
        Write(root_ / "index.html", "<!doctype html><title>t</title>");
        // The explicit length of 8 is needed because the text holds zero bytes; without it the
        // string would end before the first one.
        Write(root_ / "vexolune.wasm", std::string("\0asm\x01\0\0\0", 8));
        Write(root_ / "app.js", "console.log(1);");
        Write(root_ / "sw.js", "self.addEventListener('fetch', () => {});");
        Write(root_ / "style.css", "body{}");
        Write(root_ / "data.json", "{}");
        Write(root_ / "manifest.webmanifest", "{}");
        Write(root_ / "assets" / "icon.png", "\x89PNG");
        Write(root_ / "assets" / "logo.svg", "<svg/>");
        Write(root_ / "favicon.ico", "ico");
        // The secret sits beside the root, not in it. The links below give two ways to reach it,
        // one to the file and one to the whole parent directory, and a third link that stays
        // within the root.
        Write(base_ / "secret.txt", "outside the root");
        fs::create_symlink(base_ / "secret.txt", root_ / "link-out.txt");
        fs::create_directory_symlink(base_, root_ / "dir-out");
        fs::create_symlink(root_ / "app.js", root_ / "link-in.js");
        // Started last, so that the files above are there when the server first looks at the root.
        server_ = std::make_unique<ServerThread>(root_.string());
        ASSERT_TRUE(server_->Listening());
    }
    void TearDown() override {
        // The server goes first, so it is no longer running when its root is deleted.
        server_.reset();
        fs::remove_all(base_);
    }
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path base_, root_;
    std::unique_ptr<ServerThread> server_;
};

TEST_F(StaticFiles, ServesEachKindWithItsTypeAndRevalidationHeaders) {
    struct Case {
        const char* target;
        const char* type;
    };
    // Besides plain files this covers the root path standing for the index page, a query that does
    // not affect the file chosen, a link that stays inside the root, and an escaped letter: %6C is
    // l, so the last target is logo.svg.
    const std::vector<Case> cases = {
        {"/", "text/html; charset=utf-8"},
        {"/index.html", "text/html; charset=utf-8"},
        {"/vexolune.wasm", "application/wasm"},
        {"/app.js", "text/javascript; charset=utf-8"},
        {"/sw.js?v=3", "text/javascript; charset=utf-8"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/data.json", "application/json"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/assets/icon.png", "image/png"},
        {"/assets/logo.svg", "image/svg+xml"},
        {"/favicon.ico", "image/x-icon"},
        {"/link-in.js", "text/javascript; charset=utf-8"},
        {"/assets/%6Cogo.svg", "image/svg+xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Reply reply = Ask(server_->Port(), "GET", c.target);
        EXPECT_EQ(reply.status, "200");
        EXPECT_EQ(reply.Header("content-type"), c.type);
        EXPECT_EQ(reply.Header("cache-control"), "no-cache");
        EXPECT_FALSE(reply.Header("etag").empty());
        EXPECT_FALSE(reply.Header("last-modified").empty());
    }
    EXPECT_EQ(Ask(server_->Port(), "GET", "/vexolune.wasm").body, std::string("\0asm\x01\0\0\0", 8));
}

TEST_F(StaticFiles, RevalidationAnswersNotModified) {
    Reply first = Ask(server_->Port(), "GET", "/sw.js");
    ASSERT_EQ(first.status, "200");
    // The three requests show a matching tag giving 304, a foreign tag giving the full file, and
    // the date alone being enough for a 304.
    EXPECT_EQ(Ask(server_->Port(), "GET", "/sw.js", "If-None-Match: " + first.Header("etag") + "\r\n").status, "304");
    EXPECT_EQ(Ask(server_->Port(), "GET", "/sw.js", "If-None-Match: \"other\"\r\n").status, "200");
    EXPECT_EQ(
        Ask(server_->Port(), "GET", "/sw.js", "If-Modified-Since: " + first.Header("last-modified") + "\r\n").status,
        "304");
}

TEST_F(StaticFiles, HeadGivesTheHeadersWithoutTheBody) {
    Reply reply = Ask(server_->Port(), "HEAD", "/app.js");
    EXPECT_EQ(reply.status, "200");
    // The length is that of the body GET would send: "console.log(1);" has 15 characters.
    EXPECT_EQ(reply.Header("content-length"), "15");
    EXPECT_EQ(reply.Header("content-type"), "text/javascript; charset=utf-8");
    EXPECT_TRUE(reply.body.empty());
}

TEST_F(StaticFiles, RefusesWhatIsMissingOrOutsideTheRoot) {
    struct Case {
        const char* method;
        const char* target;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"GET", "/missing.js", "404"},
        {"GET", "/assets/", "404"},
        {"GET", "/../secret.txt", "400"},
        {"GET", "/assets/../../secret.txt", "400"},
        {"GET", "/%2e%2e/secret.txt", "400"},
        {"GET", "/%2E%2E%2Fsecret.txt", "400"},
        {"GET", "/assets/..%2f..%2fsecret.txt", "400"},
        {"GET", "/%2e/index.html", "400"},
        {"GET", "/app.js%00.png", "400"},
        {"GET", "/%zz", "400"},
        {"GET", "/..\\secret.txt", "400"},
        {"GET", "http://127.0.0.1/../secret.txt", "400"},
        {"GET", "//etc/passwd", "404"},
        {"GET", "/%2Fetc%2Fpasswd", "404"},
        {"GET", "/link-out.txt", "404"},
        {"GET", "/dir-out/secret.txt", "404"},
        {"POST", "/index.html", "405"},
        {"DELETE", "/index.html", "405"},
        {"HEAD", "/missing.js", "404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        Reply reply = Ask(server_->Port(), c.method, c.target);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body.find("outside the root"), std::string::npos);
        if (std::string(c.status) == "405") {
            EXPECT_EQ(reply.Header("allow"), "GET, HEAD");
        }
    }
}

TEST_F(StaticFiles, LoadedFilesShareOneCopyAndOthersReadWithinTheBudget) {
    // A cap that holds the small files but not the wasm module (8 bytes).
    StaticFileServer files(root_.string(), 7 * 1024);
    // Written after files was constructed, so it is not among the loaded files and has to be read
    // on request.
    Write(root_ / "late.js", "added after start");
    StaticRequest request;
    request.method = "GET";
    request.target = "/app.js";
    const StaticResponse first = files.Handle(request);
    const StaticResponse second = files.Handle(request);
    ASSERT_EQ(first.status, 200);
    ASSERT_NE(first.shared, nullptr);
    // Equal pointers, not just equal text, prove that both responses refer to one buffer. A loaded
    // file comes in shared and leaves body empty; a file read on request does the reverse.
    EXPECT_EQ(first.shared.get(), second.shared.get());
    EXPECT_EQ(*first.shared, "console.log(1);");
    EXPECT_TRUE(first.body.empty());
    EXPECT_GT(files.LoadedBytes(), 0u);

    request.target = "/late.js";
    EXPECT_EQ(files.Handle(request).shared, nullptr);
    EXPECT_EQ(files.Handle(request).body, "added after start");
    // The file has 17 bytes, more than the 5 allowed, so the request is put off with 503 instead
    // of being read.
    request.bodyBudget = 5;
    EXPECT_EQ(files.Handle(request).status, 503);

    // The module's 8 bytes exceed the cap of 4, so it is not loaded. With a budget of 4 it cannot
    // be read either; raising the budget makes the same request succeed.
    StaticFileServer tiny(root_.string(), 4);
    request.target = "/vexolune.wasm";
    request.bodyBudget = 4;
    EXPECT_GT(tiny.FilesNotLoaded(), 0u);
    EXPECT_EQ(tiny.Handle(request).status, 503);
    request.bodyBudget = 1 << 20;
    EXPECT_EQ(tiny.Handle(request).body, std::string("\0asm\x01\0\0\0", 8));
}

// Text and module files of some size go out packed to a client that takes the packing, and each
// packed form decodes to the file's own bytes. Small files, images and what packing cannot shrink
// go out as they are.
TEST_F(StaticFiles, PackedFormsDecodeToTheFilesBytes) {
    // Six hundred nearly identical lines, so both packings shrink it well.
    std::string script;
    for (int i = 0; i < 600; ++i)
        script += "export const card" + std::to_string(i) + " = { colour: " + std::to_string(i % 4) + " };\n";
    std::string module("\0asm\x01\0\0\0", 8);
    // The bytes repeat with a period of 13, which also packs well.
    for (int i = 0; i < 20000; ++i) module += static_cast<char>((i * 7) % 13);
    // A fixed seed gives the same noise on each run. Random bytes do not shrink, so this module
    // has a packable type but is expected to go out plain.
    std::mt19937 random(7);
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>(random());
    Write(root_ / "big.js", script);
    Write(root_ / "game.wasm", module);
    Write(root_ / "noise.wasm", noise);
    Write(root_ / "assets" / "photo.png", script);  // images are never packed, whatever they hold
    // A new server is needed because the fixture's one started before these files were written.
    ServerThread packed(root_.string());
    ASSERT_TRUE(packed.Listening());

    struct Case {
        const char* target;
        const char* acceptEncoding;
        const char* encoding;  // "" for the plain bytes
        bool varies;
    };
    // The expected form follows the client's weights: br wins when weights are equal, a weight of
    // 0 rules a packing out, and an unreadable weight counts as a refusal. Names match in any
    // case, and x-gzip means gzip. Vary is expected wherever the file's type can be packed, even
    // if this reply is plain, because another client might get another form; the image has none.
    const std::vector<Case> cases = {
        {"/big.js", "gzip, deflate, br, zstd", "br", true},  // as Chromium asks
        {"/big.js", "gzip, deflate", "gzip", true},          // as Chromium asks over plain HTTP
        {"/big.js", "", "", true},
        {"/big.js", "identity", "", true},
        {"/big.js", "br;q=0, gzip", "gzip", true},
        {"/big.js", "gzip;q=1, br;q=0.5", "gzip", true},
        {"/big.js", "*", "br", true},
        {"/big.js", "BR", "br", true},
        {"/big.js", "x-gzip", "gzip", true},
        {"/big.js", "gzip;q=lots", "", true},
        {"/game.wasm", "gzip, deflate, br", "br", true},
        {"/game.wasm", "gzip", "gzip", true},
        {"/app.js", "gzip, br", "", true},  // smaller than packing pays for
        {"/noise.wasm", "gzip, br", "", true},
        {"/assets/photo.png", "gzip, br", "", false},
    };
    std::map<std::string, std::map<std::string, std::string>> etags;  // target -> encoding -> ETag
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " with Accept-Encoding: " + c.acceptEncoding);
        const std::string ask = std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n";
        const Reply reply = Ask(packed.Port(), "GET", c.target, ask);
        ASSERT_EQ(reply.status, "200");
        EXPECT_EQ(reply.Header("content-encoding"), c.encoding);
        EXPECT_EQ(reply.Header("vary"), c.varies ? "Accept-Encoding" : "");
        EXPECT_EQ(reply.Header("content-length"), std::to_string(reply.body.size()));
        const std::string file = ReadFile(root_.string() + c.target);
        const std::string encoding = c.encoding;
        const std::string decoded = encoding == "br"     ? Unbrotli(reply.body)
                                    : encoding == "gzip" ? Gunzip(reply.body)
                                                         : reply.body;
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole file.
        EXPECT_TRUE(decoded == file) << "the body does not decode to the file";
        if (!encoding.empty()) {
            EXPECT_LT(reply.body.size(), file.size());
        }

        const std::string etag = reply.Header("etag");
        // Collects the tags of one target across the cases. The same form must repeat its tag, and
        // two forms must not share one, or a cache could take gzip bytes for the Brotli ones. For
        // big.js the plain, br and gzip forms are all compared.
        auto& seen = etags[c.target];
        if (seen.count(encoding) != 0) {
            EXPECT_EQ(seen[encoding], etag);
        }
        for (const auto& [other, otherTag] : seen) {
            if (other != encoding) {
                EXPECT_NE(otherTag, etag) << "the " << other << " form has the same ETag";
            }
        }
        seen[encoding] = etag;

        // HEAD tells what GET sends; a revalidation of this form is a 304 that still varies.
        const Reply head = Ask(packed.Port(), "HEAD", c.target, ask);
        EXPECT_EQ(head.Header("content-length"), std::to_string(reply.body.size()));
        EXPECT_EQ(head.Header("content-encoding"), c.encoding);
        EXPECT_TRUE(head.body.empty());
        const Reply again = Ask(packed.Port(), "GET", c.target, ask + "If-None-Match: " + etag + "\r\n");
        EXPECT_EQ(again.status, "304");
        EXPECT_EQ(again.Header("etag"), etag);
        EXPECT_EQ(again.Header("vary"), c.varies ? "Accept-Encoding" : "");
        EXPECT_TRUE(again.body.empty());
    }
    // A cache holding one form, asking for another, gets the other form whole.
    const Reply other = Ask(packed.Port(), "GET", "/big.js",
                            "Accept-Encoding: gzip\r\nIf-None-Match: " + etags["/big.js"]["br"] + "\r\n");
    // The tag belongs to the br form, so it must not count as a match for gzip; a 304 here would
    // leave the client with bytes in the wrong packing.
    EXPECT_EQ(other.status, "200");
    EXPECT_EQ(other.Header("content-encoding"), "gzip");

    // A file changed since start goes out as it is now, plain, never as the old packed form.
    Write(root_ / "big.js", script + "// changed\n");
    const Reply changed = Ask(packed.Port(), "GET", "/big.js", "Accept-Encoding: gzip, br\r\n");
    // The request accepts both packings, so a plain reply shows that the forms made at start were
    // set aside once the file differed from them.
    EXPECT_EQ(changed.Header("content-encoding"), "");
    EXPECT_EQ(changed.body, script + "// changed\n");
}

TEST_F(StaticFiles, ContentNamedFilesAreKeptForAYearTheRestRevalidated) {
    struct Case {
        const char* path;
        bool contentName;
    };
    // The accepted shape is a name, a dot, exactly twelve lower-case hexadecimal digits, a dot and
    // an extension that is not empty. It must be the last path segment. The false cases each break
    // one part of this, since a plain file wrongly taken for a content-named one would be kept in
    // caches after it changed.
    const std::vector<Case> cases = {
        {"/js/main.0123456789ab.js", true},
        {"/vexolune.93e9e9a384f3.wasm", true},
        {"/style.91854e6c77b8.css", true},
        {"/js/main.js", false},
        {"/sw.js", false},
        {"/index.html", false},
        {"/main.0123456789AB.js", false},   // digits of the staging step are lower-case
        {"/main.0123456789a.js", false},    // eleven
        {"/main.0123456789abc.js", false},  // thirteen
        {"/0123456789ab.js", false},        // no name before them
        {"/main.0123456789ab.", false},
        {"/main.0123456789ab", false},
        {"/main-0123456789ab.js", false},
        {"/main.0123456789ab.js/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StaticFileServer::HasContentName(c.path), c.contentName) << c.path;
    }
    Write(root_ / "app.0123456789ab.js", "console.log(2);");
    // Started after the write, so the new file is there from the beginning.
    ServerThread named(root_.string());
    ASSERT_TRUE(named.Listening());
    // The age is 365 days in seconds: 365 x 86400 = 31536000.
    EXPECT_EQ(Ask(named.Port(), "GET", "/app.0123456789ab.js").Header("cache-control"),
              "public, max-age=31536000, immutable");
    EXPECT_EQ(Ask(named.Port(), "GET", "/app.js").Header("cache-control"), "no-cache");
    EXPECT_EQ(Ask(named.Port(), "GET", "/").Header("cache-control"), "no-cache");
}

// What the parser cannot take is answered with the status that says why, in plain words, and the
// connection ends; a request within the limits is served as usual.
TEST_F(StaticFiles, OverLongRequestsGet414Or431) {
    // Taken from the default settings, so the cases move along if the limit is changed.
    const std::size_t limit = FrontSettings{}.maxHttpHeaderBytes;
    std::string manyHeaders;
    // Each line is short, the first one 24 bytes, so it is the sum and not a single header that
    // passes the limit. Going to twice the limit leaves no doubt about the total.
    for (int i = 0; manyHeaders.size() <= 2 * limit; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": 0123456789\r\n";
    struct Case {
        const char* what;
        std::string target;
        std::string extra;
        const char* status;
        const char* body;
    };
    // The second case is the narrow one. Its path is limit - 9 characters and would fit alone, but
    // with "GET " before it and the version and line end after it the request line comes to 4 +
    // (limit - 9) + 11 = limit + 6 bytes. It must still be blamed on the path, not on the headers.
    const std::vector<Case> cases = {
        {"a path past the limit", "/" + std::string(limit + 10, 'a'), "", "414", "Request path too long\n"},
        {"a path that ends past the limit", "/" + std::string(limit - 10, 'a'), "", "414", "Request path too long\n"},
        {"one header past the limit", "/", "X-Big: " + std::string(limit + 10, 'b') + "\r\n", "431",
         "Request headers too large\n"},
        {"many headers past the limit", "/", manyHeaders, "431", "Request headers too large\n"},
        {"a long path within the limit", "/" + std::string(limit / 2, 'a'), "", "404", "Not found\n"},
        {"headers within the limit", "/", "X-Big: " + std::string(limit / 2, 'b') + "\r\n", "200", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = Ask(server_->Port(), "GET", c.target, c.extra);
        EXPECT_EQ(reply.status, c.status);
        // A null body marks the case that succeeds and returns the index page, where the
        // plain-text check does not apply.
        if (c.body != nullptr) {
            EXPECT_EQ(reply.body, c.body);
            EXPECT_EQ(reply.Header("content-type"), "text/plain; charset=utf-8");
        }
    }
}

#if defined(VEX_NODE) && defined(VEX_STAGE_SCRIPT)
// The web build's staging step and the server together: the scripts, the style sheet and the module
// get names that change with their content (and with the names they refer to), the page and the
// service worker name them, and after a change the old names are gone, also from a server started
// before it.
class Staging : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vex-stage-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base_ = pattern;
        fs::create_directories(base_ / "static" / "js");
        // The references form a small chain: the page names the style sheet, the manifest and
        // main.js, and main.js names a.js and the module. Nothing refers to b.js, which makes it
        // the control when a.js changes.
        Write("index.html",
              "<!doctype html><link rel=\"stylesheet\" href=\"style.css\">"
              "<link rel=\"manifest\" href=\"manifest.webmanifest\"><script type=\"module\" "
              "src=\"js/main.js\"></script>");
        Write("manifest.webmanifest", "{}");
        Write("style.css", "body { margin: 0; }");
        Write("js/main.js",
              "import { a } from './a.js';\nconst res = fetch(new URL('../vexolune.wasm', import.meta.url));\n");
        Write("js/a.js", "export const a = 1;\n");
        Write("js/b.js", "export const b = 2;\n");
        // Uses the real service worker, found from the script's own place: two levels up and then
        // into static. The step has to fill in the list of the worker that is really shipped.
        fs::copy_file(fs::path(VEX_STAGE_SCRIPT).parent_path().parent_path() / "static" / "sw.js",
                      base_ / "static" / "sw.js");
        // The module lies outside static and goes to the script as an argument of its own; its
        // staged name is based on vexolune.wasm.
        std::ofstream(base_ / "game.wasm", std::ios::binary) << std::string("\0asm\x01\0\0\0", 8);
    }
    void TearDown() override { fs::remove_all(base_); }
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(base_ / "static" / rel, std::ios::binary) << text;
    }
    // Runs the staging step; its exit status, with what it printed in `said`.
    int Stage(std::string* said = nullptr) {
        // The arguments are the page's files, the module and the output directory, in that order.
        // Error output is merged so that said holds the messages a failing run prints.
        const std::string command = std::string(VEX_NODE) + " " + VEX_STAGE_SCRIPT + " " + (base_ / "static").string() +
                                    " " + (base_ / "game.wasm").string() + " " + (base_ / "web").string() + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        std::string out;
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        // Called after the output was read to its end. pclose returns a wait status, not an exit
        // code, so it is unpacked below; a run ended by a signal gives -1, as does a pipe that
        // could not be opened.
        const int status = ::pclose(pipe);
        if (said != nullptr) *said = out;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The staged name of a file by its plain name ("js/a.js" -> "js/a.0123456789ab.js").
    std::string Named(const std::string& plain) const {
        const fs::path link = base_ / "web" / plain;
        // In the output a renamed file's plain name is a symbolic link to its content name.
        // Anything else gives an empty string, which the checks on the names then reject.
        if (!fs::is_symlink(link)) return {};
        // The link's target is relative to its own directory, so that directory is put back in
        // front of it.
        return (fs::path(plain).parent_path() / fs::read_symlink(link)).generic_string();
    }
    fs::path base_;
};

TEST_F(Staging, AChangedFileGetsANewNameAndTheOldIsNotServed) {
    std::string said;
    ASSERT_EQ(Stage(&said), 0) << said;
    const std::string main1 = Named("js/main.js"), a1 = Named("js/a.js"), b1 = Named("js/b.js");
    const std::string wasm = Named("vexolune.wasm"), style = Named("style.css");
    for (const std::string& name : {main1, a1, b1, wasm, style}) {
        EXPECT_TRUE(StaticFileServer::HasContentName(name)) << name;
    }
    const std::string page = ReadFile(base_ / "web" / "index.html");
    EXPECT_NE(page.find("src=\"" + main1 + "\""), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"" + style + "\""), std::string::npos) << page;
    // The manifest keeps its plain name, so the page must still refer to it unchanged.
    EXPECT_NE(page.find("href=\"manifest.webmanifest\""), std::string::npos) << page;
    // References are relative to the script in js, so a.js appears by its bare new file name and
    // the module with a leading "../".
    const std::string script = ReadFile(base_ / "web" / main1);
    EXPECT_NE(script.find("from './" + fs::path(a1).filename().string() + "'"), std::string::npos) << script;
    EXPECT_NE(script.find("new URL('../" + wasm + "', import.meta.url)"), std::string::npos) << script;
    const std::string worker = ReadFile(base_ / "web" / "sw.js");
    for (const std::string& name : {main1, a1, wasm, style}) {
        EXPECT_NE(worker.find("\"./" + name + "\""), std::string::npos) << name << " is not in the worker's list";
    }
    EXPECT_EQ(worker.find("\"./js/main.js\""), std::string::npos) << "the worker lists a plain name";

    // This server stays up across the second staging. Fetching a.js now proves that the old name
    // was served, which gives the later 404 its meaning.
    ServerThread before((base_ / "web").string());
    ASSERT_TRUE(before.Listening());
    EXPECT_EQ(Ask(before.Port(), "GET", "/" + a1).status, "200");

    // a.js changes: it and main.js (whose text names it) get new names; b.js keeps its own.
    Write("js/a.js", "export const a = 3;\n");
    // Stages into the same output directory, so the old names must be removed as well as the new
    // ones added.
    ASSERT_EQ(Stage(&said), 0) << said;
    const std::string main2 = Named("js/main.js"), a2 = Named("js/a.js");
    EXPECT_NE(a2, a1);
    EXPECT_NE(main2, main1);
    // Unchanged content must keep its name; otherwise browsers would fetch files again that they
    // already hold.
    EXPECT_EQ(Named("js/b.js"), b1);
    EXPECT_EQ(Named("vexolune.wasm"), wasm);
    EXPECT_FALSE(fs::exists(base_ / "web" / a1));
    EXPECT_FALSE(fs::exists(base_ / "web" / main1));
    EXPECT_NE(ReadFile(base_ / "web" / "index.html").find(main2), std::string::npos);

    ServerThread after((base_ / "web").string());
    ASSERT_TRUE(after.Listening());
    // Both servers must agree: the one started before the change has to drop the old names and
    // find the new file without a restart.
    for (std::uint16_t port : {before.Port(), after.Port()}) {
        EXPECT_EQ(Ask(port, "GET", "/" + a1).status, "404");
        EXPECT_EQ(Ask(port, "GET", "/" + main1).status, "404");
        const Reply fresh = Ask(port, "GET", "/" + a2);
        EXPECT_EQ(fresh.status, "200");
        EXPECT_EQ(fresh.body, "export const a = 3;\n");
    }
}

TEST_F(Staging, AReferenceTheStepCannotRenameStopsTheBuild) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"export const w = () => fetch('./a.js');\n", "names ./a.js outside an import"},
        {"import { x } from './missing.js';\n", "refers to ./missing.js, which is not among the page's files"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Each case overwrites the same file, so the fault of one case does not carry over into
        // the next.
        Write("js/b.js", text);
        std::string said;
        // Exit code 1 means the script itself refused; Stage gives -1 if it could not be run or
        // was ended by a signal.
        EXPECT_EQ(Stage(&said), 1);
        EXPECT_NE(said.find(expected), std::string::npos) << said;
    }
}
#endif

}  // namespace
}  // namespace vex::server::test
