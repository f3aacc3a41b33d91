/*
 * Samples a process by opening its /proc files anew on every call, so each figure is of that
 * moment and only the pid is kept between calls.
 */
#include "support/ProcessReading.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vex::server::test {

// The name is matched as a line prefix and must include the colon, since the number is parsed
// right after it: "VmRSS:   5120 kB" gives 5120, as atol skips the blanks and stops at the unit.
long ProcessReading::StatusField(const char* name) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(status, line)) {
        if (line.compare(0, length, name) == 0) return std::atol(line.c_str() + length);
    }
    // Also reached for a zombie, whose status file has no Vm lines.
    return -1;
}

long ProcessReading::ResidentKiB() const { return StatusField("VmRSS:"); }

long ProcessReading::PeakResidentKiB() const { return StatusField("VmHWM:"); }

int ProcessReading::OpenDescriptors() const {
    DIR* dir = ::opendir(("/proc/" + std::to_string(pid_) + "/fd").c_str());
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        // Skips "." and "..", which are not descriptors.
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    return count;
}

double ProcessReading::CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields start after its closing parenthesis.
    const std::size_t close = all.rfind(')');
    // Unlike the other readings, failure here gives 0, not -1.
    if (close == std::string::npos) return 0;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    double ticks = 0;
    // Counting starts at 3 because the pid and the name were cut off; 14 and 15 are user and
    // system time in clock ticks.
    for (int index = 3; index <= 15 && (fields >> field); ++index) {
        if (index == 14 || index == 15) ticks += std::atof(field.c_str());
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace vex::server::test
