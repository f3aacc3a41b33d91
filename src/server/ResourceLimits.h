#pragma once

#include <cstddef>

namespace vex::server {

class ResourceLimits {
public:
    // Raises the soft open-file limit to the hard limit, and past it up to `wanted` when the process
    // may raise the hard limit too. Returns the soft limit in force afterwards.
    static std::size_t RaiseOpenFiles(std::size_t wanted = 0);
};

}  // namespace vex::server
