// The refusal log: a flood of one kind writes one line a second, each naming an address and how many
// it left out, so that the log cannot fill the disk; every refusal is still counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/RefusalLog.h"

namespace vex::server::test {
namespace {

TEST(RefusalLog, AFloodWritesALineASecondPerKindAndCountsEveryRefusal) {
    std::vector<std::string> lines;
    RefusalLog log([&](const std::string& line) { lines.push_back(line); });
    // Two seconds of 1,000 refusals a second from changing addresses, and one of another kind.
    for (int i = 0; i < 2000; ++i) {
        const double now = 100 + i * 0.001;
        log.Note("bad request", "198.51.100." + std::to_string(i % 200), "400, no Host field", now);
        log.Tick(now);
    }
    log.Note("websocket frame", "203.0.113.9", "closed 1002", 101.5);
    log.Tick(103);
    ASSERT_EQ(lines.size(), 4u) << lines.back();
    EXPECT_EQ(lines[0], "refused (bad request) from 198.51.100.0: 400, no Host field");
    EXPECT_NE(lines[1].find("999 more"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "refused (websocket frame) from 203.0.113.9: closed 1002");
    // The last second's rest comes as a summary naming the last address and the total.
    EXPECT_NE(lines[3].find("last from 198.51.100.199"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("2000 in all"), std::string::npos) << lines[3];
    EXPECT_EQ(log.Counts().at("bad request"), 2000u);
    EXPECT_EQ(log.Counts().at("websocket frame"), 1u);
}

}  // namespace
}  // namespace vex::server::test
