#pragma once

#include <string>
#include <vector>

#include "server/FrontSettings.h"
#include "server/core/ServerSettings.h"

namespace vex::server {

// Command line of vexolune-server: front settings and every limit of the room service.
class ServerOptions {
public:
    FrontSettings front;
    ServerSettings core;
    bool help = false;
    // The referee of the game's rooms (--referee on|off): illegal decision calls are not relayed.
    bool referee = true;

    // False with a plain message for an unknown flag or a bad value.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    static std::string Usage();

    // The built client next to the build of this program (first one that has an index.html).
    static std::string DefaultWebRoot(const std::string& executablePath);
};

}  // namespace vex::server
