#pragma once
#include "platform/Clipboard.h"

namespace vex {

// Hands the text to the page (js/textentry.js): the browser's clipboard, or where the page may not
// write it, the text shown selected over the canvas for the system's own copy.
class WebClipboard : public Clipboard {
public:
    void Copy(std::string_view text) override;
};

}  // namespace vex
