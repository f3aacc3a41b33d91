#pragma once
#include <string>
#include <vector>

#include "platform/UrlOpener.h"

namespace vex {

// Opens nothing; records the links asked for.
class RecordingUrlOpener : public UrlOpener {
public:
    void Open(std::string_view url) override { opened_.emplace_back(url); }
    const std::vector<std::string>& opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
};

}  // namespace vex
