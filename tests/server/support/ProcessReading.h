#pragma once

#include <sys/types.h>

namespace vex::server::test {

// What /proc tells of another process: memory, descriptors, CPU time.
class ProcessReading {
public:
    explicit ProcessReading(pid_t pid) : pid_(pid) {}
    long ResidentKiB() const;      // -1 when unreadable
    long PeakResidentKiB() const;  // -1 when unreadable
    int OpenDescriptors() const;   // -1 when unreadable
    double CpuSeconds() const;     // user + system

private:
    long StatusField(const char* name) const;
    pid_t pid_;
};

}  // namespace vex::server::test
