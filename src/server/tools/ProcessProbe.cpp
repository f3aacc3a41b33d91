/*
 * Answers questions about processes from the Linux /proc file system, without keeping any state
 * between calls. The CPU, memory and liveness queries each read one text file of the given pid,
 * while the listener search joins the kernel's socket tables to the open descriptors of the
 * running processes. Each result is a snapshot, as a process may exit during or right after a
 * call.
 */
#include "ProcessProbe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vex::server {

double ProcessProbe::CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may itself hold spaces and parentheses, as in "7 (a) b) S 1", so only the
    // last one marks its end; the state follows two characters on.
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the command name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && (fields >> field); ++index) {
        if (index == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (index == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    // The times are in clock ticks: 250 ticks at 100 per second give 2.5.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool ProcessProbe::Alive(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos || close + 2 >= all.size()) return false;
    const char state = all[close + 2];
    // A zombie keeps its stat file until its parent reaps it, so the file's presence alone does
    // not mean the process runs.
    return state != 'Z' && state != 'X';
}

std::int64_t ProcessProbe::ResidentBytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // The kernel gives this figure in kB, so "VmRSS: 2048 kB" returns 2097152.
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    }
    return -1;
}

// Collects the inodes of the sockets listening on the port, then returns the first process found
// with one of them open, or -1.
pid_t ProcessProbe::FindListener(std::uint16_t port) {
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // Skips the column headings.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream row(line);
            std::string slot, local, remote, state, queues, timer, retransmit, uid, timeout, inode;
            row >> slot >> local >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >> inode;
            const std::size_t colon = local.rfind(':');
            // 0A is the listening state; the port is in hexadecimal, so 8080 appears as 1F90.
            if (state != "0A" || colon == std::string::npos) continue;
            if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port) inodes.insert("socket:[" + inode + "]");
        }
    }
    if (inodes.empty()) return -1;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return -1;
    pid_t found = -1;
    while (dirent* entry = ::readdir(proc)) {
        if (found > 0) break;
        // Process directories are the ones with numeric names.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string fdDir = std::string("/proc/") + entry->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        // The process may have exited, or its descriptors may be closed to this user.
        if (fds == nullptr) continue;
        while (dirent* fd = ::readdir(fds)) {
            char target[128];
            const std::string path = fdDir + "/" + fd->d_name;
            // readlink adds no terminator, so one byte is kept free for it.
            ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            if (inodes.count(target) != 0) {
                found = static_cast<pid_t>(std::atoi(entry->d_name));
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

}  // namespace vex::server
