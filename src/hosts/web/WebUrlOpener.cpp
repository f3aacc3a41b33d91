/*
 * Passes a link to the page as pointer and length, since a string_view need not be
 * zero-terminated.
 */
#include "hosts/web/WebUrlOpener.h"

#include "hosts/web/WebImports.h"

namespace vex {

void WebUrlOpener::Open(std::string_view url) { vex_host_open_url(url.data(), url.size()); }

}  // namespace vex
