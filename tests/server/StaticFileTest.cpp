// The page server: content types, caching headers, methods, and every way out of the web root refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/ServerThread.h"
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

namespace fs = std::filesystem;

struct Reply {
    std::string status;  // "200", "404", ...
    std::string head;    // header block, lower-cased names
    std::string body;
    std::string Header(const std::string& name) const {
        const std::string key = "\r\n" + name + ":";
        std::size_t at = head.find(key);
        if (at == std::string::npos) return {};
        std::size_t start = head.find_first_not_of(' ', at + key.size());
        std::size_t end = head.find("\r\n", start);
        return head.substr(start, end - start);
    }
};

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
    for (std::size_t i = reply.head.find("\r\n"); i < reply.head.size(); ++i) {
        // Lower-case header names only (up to each colon).
        std::size_t colon = reply.head.find(':', i);
        std::size_t next = reply.head.find("\r\n", i + 2);
        for (std::size_t j = i; j < colon && j < next; ++j)
            reply.head[j] = static_cast<char>(std::tolower(reply.head[j]));
        if (next == std::string::npos) break;
        i = next - 1;
    }
    reply.body = raw.substr(end + 4);
    return reply;
}

class StaticFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vex-static-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base_ = pattern;
        root_ = base_ / "web";
        fs::create_directories(root_ / "assets");
        Write(root_ / "index.html", "<!doctype html><title>t</title>");
        Write(root_ / "vexolune.wasm", std::string("\0asm\x01\0\0\0", 8));
        Write(root_ / "app.js", "console.log(1);");
        Write(root_ / "sw.js", "self.addEventListener('fetch', () => {});");
        Write(root_ / "style.css", "body{}");
        Write(root_ / "data.json", "{}");
        Write(root_ / "manifest.webmanifest", "{}");
        Write(root_ / "assets" / "icon.png", "\x89PNG");
        Write(root_ / "assets" / "logo.svg", "<svg/>");
        Write(root_ / "favicon.ico", "ico");
        Write(base_ / "secret.txt", "outside the root");
        fs::create_symlink(base_ / "secret.txt", root_ / "link-out.txt");
        fs::create_directory_symlink(base_, root_ / "dir-out");
        fs::create_symlink(root_ / "app.js", root_ / "link-in.js");
        server_ = std::make_unique<ServerThread>(root_.string());
        ASSERT_TRUE(server_->Listening());
    }
    void TearDown() override {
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
    EXPECT_EQ(Ask(server_->Port(), "GET", "/sw.js", "If-None-Match: " + first.Header("etag") + "\r\n").status, "304");
    EXPECT_EQ(Ask(server_->Port(), "GET", "/sw.js", "If-None-Match: \"other\"\r\n").status, "200");
    EXPECT_EQ(
        Ask(server_->Port(), "GET", "/sw.js", "If-Modified-Since: " + first.Header("last-modified") + "\r\n").status,
        "304");
}

TEST_F(StaticFiles, HeadGivesTheHeadersWithoutTheBody) {
    Reply reply = Ask(server_->Port(), "HEAD", "/app.js");
    EXPECT_EQ(reply.status, "200");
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
        {"GET", "http://127.0.0.1/index.html", "400"},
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
    Write(root_ / "late.js", "added after start");
    StaticRequest request;
    request.method = "GET";
    request.target = "/app.js";
    const StaticResponse first = files.Handle(request);
    const StaticResponse second = files.Handle(request);
    ASSERT_EQ(first.status, 200);
    ASSERT_NE(first.shared, nullptr);
    EXPECT_EQ(first.shared.get(), second.shared.get());
    EXPECT_EQ(*first.shared, "console.log(1);");
    EXPECT_TRUE(first.body.empty());
    EXPECT_GT(files.LoadedBytes(), 0u);

    request.target = "/late.js";
    EXPECT_EQ(files.Handle(request).shared, nullptr);
    EXPECT_EQ(files.Handle(request).body, "added after start");
    request.bodyBudget = 5;
    EXPECT_EQ(files.Handle(request).status, 503);

    StaticFileServer tiny(root_.string(), 4);
    request.target = "/vexolune.wasm";
    request.bodyBudget = 4;
    EXPECT_GT(tiny.FilesNotLoaded(), 0u);
    EXPECT_EQ(tiny.Handle(request).status, 503);
    request.bodyBudget = 1 << 20;
    EXPECT_EQ(tiny.Handle(request).body, std::string("\0asm\x01\0\0\0", 8));
}

}  // namespace
}  // namespace vex::server::test
