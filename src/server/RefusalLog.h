#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vex::server {

// What the front refuses, seen: counts by kind, and a log line naming the peer's address, at most
// one line per kind a second, so that a flood cannot fill the disk. The refusals a line leaves out
// are counted in the next line of that kind (or in the summary at the next tick).
class RefusalLog {
public:
    explicit RefusalLog(std::function<void(const std::string&)> write) : write_(std::move(write)) {}

    // `kind` is one of a fixed set of short names ("bad request", "head deadline", ...).
    void Note(std::string_view kind, std::string_view address, std::string_view detail, double now);
    // Writes what the lines left out, once their second is over.
    void Tick(double now);

    const std::map<std::string, std::uint64_t, std::less<>>& Counts() const { return counts_; }

private:
    struct Kind {
        double quietUntil = -1;
        std::uint64_t unsaid = 0;
        std::string lastAddress;
    };
    void Summary(const std::string& kind, Kind& state);

    std::function<void(const std::string&)> write_;
    std::map<std::string, std::uint64_t, std::less<>> counts_;
    std::map<std::string, Kind, std::less<>> kinds_;
};

}  // namespace vex::server
