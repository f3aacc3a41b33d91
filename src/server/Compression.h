#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vex::server {

// The two encodings browsers accept for page files. The server packs each file once at start, so
// gzip runs at its strongest level and Brotli at its strongest quality up to a size where that
// would cost seconds (beyond it a quality that packs nearly as well in a tenth of the time).
// Empty on a failure of the library.
std::optional<std::string> GzipPack(std::string_view bytes);
std::optional<std::string> BrotliPack(std::string_view bytes, bool text);

}  // namespace vex::server
