// vexolune-crowd's private mode against the real server program: one process opens a two-seat
// room and prints its code, another joins with the code and both play the match to its end on the
// same table; the code in other letter case finds no room and says so.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/ServerProcess.h"

namespace {

// Returns the line with its newline, so a blank line is not empty and an empty result means the
// end of the output. A line longer than the buffer is put together from several reads, and a last
// line without a newline is returned as it is.
std::string ReadLine(FILE* p) {
    std::string line;
    char buffer[1 << 16];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') break;
    }
    return line;
}

// Reads until the program closes its output, then closes p, which the caller must not use again.
// The exit code is -1 when the program did not exit by itself, for example when a signal ended it.
std::string ReadAll(FILE* p, int* exitCode) {
    std::string out, line;
    while (!(line = ReadLine(p)).empty()) out += line;
    const int status = ::pclose(p);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(PrivateCrowd, ACreatorAndAFriendWithItsCodePlayOneMatchAndOtherLetterCaseFindsNoRoom) {
    vex::server::test::ServerProcess server({});
    ASSERT_TRUE(server.Running());
    const std::string crowd = std::string(VEX_CROWD_BINARY) +
                              " --server ws://127.0.0.1:" + std::to_string(server.Port()) +
                              "/ws --speed 40 --timeout 150 --seats 2 --private ";
    FILE* creator = ::popen((crowd + "create --seed 3").c_str(), "r");
    ASSERT_NE(creator, nullptr);
    // Only one line is read here: the creator goes on running and waits for its friend, so reading
    // to the end would block. Text that is not JSON gives a discarded value instead of an
    // exception, and the check below catches it.
    const nlohmann::json first = nlohmann::json::parse(ReadLine(creator), nullptr, false);
    ASSERT_TRUE(first.is_object() && first.contains("code")) << first.dump();
    const std::string code = first["code"].get<std::string>();
    ASSERT_EQ(code.size(), 6u);

    std::string otherCase = code;
    // Digits stay as they are: "aB3" becomes "Ab3", while "123" would equal the real code and
    // prove nothing.
    for (char& c : otherCase) c = std::isupper(c) ? std::tolower(c) : std::toupper(c);
    if (otherCase == code) GTEST_SKIP() << "the code " << code << " has no letters";  // odds ~1e-3
    int wrongExit = 0;
    // Runs before the real join, while the room still has a free seat, so only the code can be the
    // reason for the refusal. The pipe carries standard output alone, hence the redirection of the
    // error text.
    const std::string wrong =
        ReadAll(::popen((crowd + "join --seed 4 --code " + otherCase + " 2>&1").c_str(), "r"), &wrongExit);
    EXPECT_EQ(wrongExit, 1) << wrong;
    EXPECT_NE(wrong.find("no room of 2 seats has the code \"" + otherCase + "\""), std::string::npos) << wrong;

    int joinExit = 0, createExit = 0;
    const std::string joined = ReadAll(::popen((crowd + "join --seed 4 --code " + code).c_str(), "r"), &joinExit);
    // The line with the code was taken above, so what is left is the creator's match report.
    const std::string created = ReadAll(creator, &createExit);
    EXPECT_EQ(joinExit, 0) << joined;
    EXPECT_EQ(createExit, 0) << created;
    const nlohmann::json a = nlohmann::json::parse(created, nullptr, false);
    const nlohmann::json b = nlohmann::json::parse(joined, nullptr, false);
    ASSERT_TRUE(a.is_object() && b.is_object()) << created << joined;
    EXPECT_TRUE(a["ended"].get<bool>() && b["ended"].get<bool>());
    EXPECT_EQ(a["tables"], b["tables"]);
    EXPECT_EQ(a["ranking"], b["ranking"]);
    EXPECT_EQ(a["seats"], nlohmann::json::array({0}));
    EXPECT_EQ(b["seats"], nlohmann::json::array({1}));
}

}  // namespace
