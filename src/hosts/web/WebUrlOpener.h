#pragma once
#include "platform/UrlOpener.h"

namespace vex {

// Hands links to the page (js/links.js): web links open in a new tab; a store page, which a
// browser cannot open, shows its address.
class WebUrlOpener : public UrlOpener {
public:
    void Open(std::string_view url) override;
};

}  // namespace vex
