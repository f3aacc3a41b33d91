/*
 * Passes the text on by pointer and length, without copying it.
 */
#include "hosts/web/WebClipboard.h"

#include "hosts/web/WebImports.h"

namespace vex {

void WebClipboard::Copy(std::string_view text) { vex_host_copy_text(text.data(), text.size()); }

}  // namespace vex
