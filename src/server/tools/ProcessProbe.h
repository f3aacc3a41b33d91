#pragma once

#include <cstdint>
#include <sys/types.h>

namespace vex::server {

// Reads another process's CPU time and resident memory from /proc.
class ProcessProbe {
public:
    // User plus system CPU seconds of all threads; negative when the process cannot be read.
    static double CpuSeconds(pid_t pid);
    // Running (not gone, not a zombie waiting for its parent).
    static bool Alive(pid_t pid);
    // Resident set size in bytes; negative when unknown.
    static std::int64_t ResidentBytes(pid_t pid);
    // The process that listens on this TCP port (found through the socket's inode), or -1.
    static pid_t FindListener(std::uint16_t port);
};

}  // namespace vex::server
