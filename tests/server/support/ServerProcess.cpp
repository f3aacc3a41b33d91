#include "support/ServerProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vex::server::test {

bool ServerProcess::OtherBinary() { return std::getenv("VEX_ATTACK_SERVER") != nullptr; }

ServerProcess::ServerProcess(Options options) {
    const std::string binary =
        options.allowOtherBinary && OtherBinary() ? std::getenv("VEX_ATTACK_SERVER") : VEX_SERVER_BINARY;
    char pattern[] = "/tmp/vex-server-log-XXXXXX";
    const int logFd = ::mkstemp(pattern);
    if (logFd >= 0) logPath_ = pattern;
    // A smaller quarantine keeps the sanitizer build's memory figures readable.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=8";
    if (!options.detectLeaks) asan += ":detect_leaks=0";
    // Every client of a test comes from loopback: the limits on failed joins and rooms per address are
    // off unless a test asks for them (its own flags come later and win).
    std::vector<std::string> args = {binary, "--port", "0", "--web-root", "/nonexistent-web-root", "--max-failed-joins",
                                     "0"};
    if (binary == VEX_SERVER_BINARY) args.insert(args.end(), {"--max-rooms-per-address", "0"});
    args.insert(args.end(), options.args.begin(), options.args.end());
    int out[2];
    if (::pipe(out) != 0) {
        if (logFd >= 0) ::close(logFd);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        if (logFd >= 0) ::dup2(logFd, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
        if (options.openFiles > 0) {
            // Both limits: the server raises its soft limit to the hard one at start.
            rlimit limit{options.openFiles, options.openFiles};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        std::_Exit(127);
    }
    if (logFd >= 0) ::close(logFd);
    ::close(out[1]);
    // First line: "... listening on http://127.0.0.1:PORT/ ..."
    std::string text;
    char c;
    while (text.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) text.push_back(c);
    ::close(out[0]);
    const std::size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos) port_ = static_cast<std::uint16_t>(std::atoi(text.c_str() + at + 10));
}

ServerProcess::~ServerProcess() {
    Kill();
    if (!logPath_.empty()) ::unlink(logPath_.c_str());
}

std::string ServerProcess::Log() const {
    std::ifstream in(logPath_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

int ServerProcess::Terminate(int waitMs) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < waitMs; waited += 100) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Kill();
    return -1;
}

}  // namespace vex::server::test
