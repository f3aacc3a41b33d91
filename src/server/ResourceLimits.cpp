/*
 * Lifts the process's open-file limit, the hard limit first where that is asked for and permitted,
 * then the soft limit up to it.
 */
#include "server/ResourceLimits.h"

#include <cstdio>
#include <sys/resource.h>

namespace vex::server {

std::size_t ResourceLimits::RaiseOpenFiles(std::size_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (wanted > limit.rlim_max) {
        // Only a privileged process may lift the hard limit; /proc/sys/fs/nr_open caps it.
        std::size_t cap = wanted;
        if (std::FILE* f = std::fopen("/proc/sys/fs/nr_open", "r")) {
            unsigned long long nrOpen = 0;
            // With a hard limit of 4096, 100000 wanted and nr_open at 65536, cap becomes 65536.
            if (std::fscanf(f, "%llu", &nrOpen) == 1 && nrOpen < cap) cap = nrOpen;
            std::fclose(f);
        }
        rlimit raised{cap, cap};
        if (cap > limit.rlim_max && ::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Read back from the kernel, so a failed raise shows.
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace vex::server
