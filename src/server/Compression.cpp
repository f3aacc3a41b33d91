/*
 * Packs a whole buffer in one call, as gzip through zlib or as Brotli. Both functions allocate the
 * library's worst-case size first, compress into it and cut the string to the bytes written.
 */
#include "server/Compression.h"

#include <brotli/encode.h>
#include <zlib.h>

namespace vex::server {

std::optional<std::string> GzipPack(std::string_view bytes) {
    z_stream stream{};
    // 15 window bits plus 16: a gzip wrapper, which every browser takes under "gzip".
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream,
    // so no loop is needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    // Any other status means an incomplete stream, which must not be served.
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<std::string> BrotliPack(std::string_view bytes, bool text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    // The library returns 0 when it cannot give a bound for this input size.
    if (size == 0) return std::nullopt;
    std::string out(size, '\0');
    // Quality 11 packs the 280 KB game module in under a second, and 3 MB in several.
    constexpr std::size_t kLargest = 1u << 20;
    const int quality = bytes.size() <= kLargest ? BROTLI_MAX_QUALITY : 9;
    // `size` goes in as the buffer's capacity and comes back as the packed length.
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                               bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

}  // namespace vex::server
