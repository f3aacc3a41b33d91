#pragma once
#include "platform/UrlOpener.h"

namespace vex {

// Opens links in a new browser tab.
class WebUrlOpener : public UrlOpener {
public:
    void Open(std::string_view url) override;
};

}  // namespace vex
