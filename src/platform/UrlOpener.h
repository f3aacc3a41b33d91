#pragma once
#include <string_view>

namespace vex {

// Opens a link (app-store pages) in the system's browser or store.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void Open(std::string_view url) = 0;
};

}  // namespace vex
