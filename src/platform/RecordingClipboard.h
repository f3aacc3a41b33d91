#pragma once
#include <string>
#include <vector>

#include "platform/Clipboard.h"

namespace vex {

// Copies nothing; records the texts asked for.
class RecordingClipboard : public Clipboard {
public:
    void Copy(std::string_view text) override { copied_.emplace_back(text); }
    const std::vector<std::string>& copied() const { return copied_; }

private:
    std::vector<std::string> copied_;
};

}  // namespace vex
