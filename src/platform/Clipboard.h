#pragma once
#include <string_view>

namespace vex {

// The system's clipboard, for text the player passes on (a room code). Copying may fail or need
// the player's consent; the host then shows the text selected, ready for the system's own copy.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void Copy(std::string_view text) = 0;
};

}  // namespace vex
