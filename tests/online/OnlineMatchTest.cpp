#include <gtest/gtest.h>

#include "hosts/headless/OnlineMatchRunner.h"

namespace vex {
namespace {

std::string Broken(const OnlineMatchRunner::Report& r) {
    std::string out;
    for (const auto& b : r.broken) out += b + "\n";
    return out;
}

TEST(OnlineMatch, FourClientsPlayToTheEndPanelOnEqualTables) {
    OnlineMatchRunner::Options o;
    o.seats = 4;
    o.seed = 1;
    const OnlineMatchRunner::Report r = OnlineMatchRunner::Run(o);
    EXPECT_TRUE(r.ended) << Broken(r);
    EXPECT_TRUE(r.tablesEqual) << Broken(r);
    EXPECT_TRUE(r.broken.empty()) << Broken(r);
    EXPECT_GT(r.turns, 4);
}

}  // namespace
}  // namespace vex
