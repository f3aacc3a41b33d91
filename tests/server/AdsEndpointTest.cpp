// The house advertising network: what /ads/ answers for a good request, with advertising off, and
// for every kind of bad request; the rotation through the inventory; the same through the server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "server/HouseAds.h"
#include "support/ServerThread.h"
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

// Several targets below spell this value out as a literal, so a change here must be carried into
// them. The UNIT-1 row, for one, tests letter case only while the two differ in nothing else.
const std::string kUnit = "unit-1";
const std::string kGood = "/ads/v1/rewarded?unit=" + kUnit;

// Names are compared with their exact case and the first match wins. An absent header comes back
// as an empty string, so a comparison with a non-empty expected value fails instead of passing
// unnoticed.
std::string Header(const StaticResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return {};
}

TEST(HouseAds, RefusesEveryBadRequestPlainly) {
    // Advertising is on here, so a refusal can come only from the request itself and not from the
    // switch.
    const HouseAds ads(true, kUnit);
    struct Case {
        const char* method;
        std::string target;
        int status;
        const char* says;
    };
    // Status 400 covers queries that cannot be accepted as written, including the same unit given
    // twice with equal values. Status 404 covers a well-formed unit that is not the configured
    // one, and paths other than the endpoint. The POST and DELETE rows use the good target, so the
    // method alone causes their 405.
    const Case cases[] = {
        {"GET", "/ads/v1/rewarded", 400, "names no ad unit"},
        {"GET", "/ads/v1/rewarded?unit=", 400, "malformed"},
        {"GET", "/ads/v1/rewarded?unit", 400, "malformed"},
        {"GET", "/ads/v1/rewarded?unit=a%2Fb", 400, "malformed"},
        {"GET", "/ads/v1/rewarded?unit=../../etc/passwd", 400, "malformed"},
        {"GET", "/ads/v1/rewarded?unit=" + std::string(65, 'a'), 400, "malformed"},
        {"GET", "/ads/v1/rewarded?unit=unit-1&unit=unit-1", 400, "more than one"},
        {"GET", "/ads/v1/rewarded?unit=unit-2", 404, "Unknown ad unit"},
        {"GET", "/ads/v1/rewarded?unit=UNIT-1", 404, "Unknown ad unit"},
        {"GET", "/ads/v2/rewarded?unit=unit-1", 404, "No such advertising endpoint"},
        {"GET", "/ads", 404, "No such advertising endpoint"},
        {"GET", "/ads/v1/rewarded/../../index.html?unit=unit-1", 404, "No such advertising endpoint"},
        {"POST", kGood, 405, "GET"},
        {"DELETE", kGood, 405, "GET"},
    };
    for (const Case& c : cases) {
        const StaticResponse r = ads.Handle(c.method, c.target);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
        // With exceptions turned off, a body that is not JSON parses to a discarded value. The
        // assertion below then reports the raw body instead of the test ending in a throw.
        const auto body = nlohmann::json::parse(r.body, nullptr, false);
        // The object check comes first because indexing a non-object by key throws. It is an
        // ASSERT since the next line reads the error as a string.
        ASSERT_TRUE(body.is_object() && body["error"].is_string()) << c.target << ": " << r.body;
        EXPECT_NE(body["error"].get<std::string>().find(c.says), std::string::npos) << c.target << ": " << r.body;
        EXPECT_EQ(Header(r, "Cache-Control"), "no-store") << c.target;
    }
}

TEST(HouseAds, ServesEachAdvertisementOfTheInventoryInTurn) {
    const HouseAds ads(true, kUnit);
    std::set<std::string> seen;
    // One instance takes exactly as many requests as there are advertisements, so a full set of
    // ids means none was repeated. With three advertisements, the answers A, B, A would leave two
    // ids and fail the final check.
    for (std::size_t i = 0; i < HouseAds::Inventory().size(); ++i) {
        // The extra parameter shows that an unknown query field does not spoil a good request.
        const StaticResponse r = ads.Handle("GET", kGood + "&other=ignored");
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(Header(r, "Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(Header(r, "Cache-Control"), "no-store");
        const auto body = nlohmann::json::parse(r.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << r.body;
        EXPECT_EQ(body["unit"], kUnit);
        EXPECT_TRUE(body["paid"]["valueMicros"].is_number_integer());
        EXPECT_EQ(body["paid"]["currency"].get<std::string>().size(), 3u);
        EXPECT_GT(body["expiresInSeconds"].get<int>(), 0);
        const auto& ad = body["ad"];
        for (const char* key : {"id", "kind", "headline", "body", "art", "accent"})
            EXPECT_FALSE(ad[key].get<std::string>().empty()) << key;
        EXPECT_GT(ad["seconds"].get<int>(), 0);
        seen.insert(ad["id"].get<std::string>());
    }
    EXPECT_EQ(seen.size(), HouseAds::Inventory().size());
}

TEST(HouseAds, WithAdvertisingOffAGoodRequestGetsNone) {
    const HouseAds ads(false, kUnit);
    const StaticResponse r = ads.Handle("GET", kGood);
    // 204 tells the page that the request was good but there is nothing to show, which keeps it
    // distinct from the refusals.
    EXPECT_EQ(r.status, 204);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(Header(r, "X-Vexolune-Ads"), "off");
    EXPECT_EQ(ads.Handle("GET", "/ads/v1/rewarded?unit=nope").status, 404);  // still refused plainly
}

// The same through the real front: the route sits beside the page files, on and off.
TEST(HouseAds, TheServerAnswersUnderItsOwnPath) {
    for (bool on : {true, false}) {
        FrontSettings front;
        front.adsOn = on;
        front.adUnit = kUnit;
        // The settings go in at construction, so each pass starts a server of its own.
        ServerThread server(ServerSettings{}, front);
        ASSERT_TRUE(server.Listening());
        struct Case {
            std::string target;
            std::string status;
        };
        // Only the good request depends on the switch. The two refusals must be the same with
        // advertising on and off.
        const Case cases[] = {
            {kGood, on ? "200" : "204"},
            {"/ads/v1/rewarded?unit=other", "404"},
            {"/ads/v1/rewarded?unit=%00", "400"},
        };
        for (const Case& c : cases) {
            TestClient client;
            ASSERT_TRUE(client.Connect(server.Port()));
            const std::string raw =
                client.HttpExchange("GET " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            // "HTTP/1.1 " takes 9 characters and the status the next 3, so 12 bytes are the least
            // the substr below needs.
            ASSERT_GE(raw.size(), 12u) << c.target;
            EXPECT_EQ(raw.substr(9, 3), c.status) << on << " " << c.target;
            if (c.status == "200") {
                EXPECT_NE(raw.find("\"headline\""), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace vex::server::test
