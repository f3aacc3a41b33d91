/*
 * Encodes frames straight into the caller's memory: Append has Header write the length fields,
 * adds the mask key if there is one, then copies the payload and masks the copy. Header needs room
 * for 10 bytes in `out`; the key takes 4 more.
 */
#include "server/WebSocketFrameWriter.h"

namespace vex::server {

std::size_t WebSocketFrameWriter::Header(unsigned char* out, unsigned opcode, std::size_t payloadSize, bool fin) {
    out[0] = static_cast<unsigned char>((fin ? 0x80 : 0x00) | (opcode & 0x0F));
    if (payloadSize < 126) {
        out[1] = static_cast<unsigned char>(payloadSize);
        return 2;
    }
    // Big-endian: a size of 300 is written as 126, 0x01, 0x2C.
    if (payloadSize <= 0xFFFF) {
        out[1] = 126;
        out[2] = static_cast<unsigned char>(payloadSize >> 8);
        out[3] = static_cast<unsigned char>(payloadSize);
        return 4;
    }
    out[1] = 127;
    const std::uint64_t size = payloadSize;
    for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<unsigned char>(size >> (56 - 8 * i));
    return 10;
}

void WebSocketFrameWriter::Append(std::string& out, unsigned opcode, std::string_view payload, bool fin,
                                  const unsigned char* maskKey) {
    unsigned char header[kMaxHeader];
    std::size_t n = Header(header, opcode, payload.size(), fin);
    if (maskKey != nullptr) {
        header[1] |= 0x80;
        for (int i = 0; i < 4; ++i) header[n + i] = maskKey[i];
        n += 4;
    }
    out.append(reinterpret_cast<const char*>(header), n);
    // `out` may already hold earlier frames; key byte 0 has to meet the first byte of this
    // payload.
    const std::size_t start = out.size();
    out.append(payload);
    if (maskKey != nullptr) {
        for (std::size_t i = 0; i < payload.size(); ++i) {
            out[start + i] = static_cast<char>(out[start + i] ^ maskKey[i & 3]);
        }
    }
}

std::string WebSocketFrameWriter::ClosePayload(std::uint16_t code, std::string_view reason) {
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    // A control frame carries at most 125 bytes and the code takes two. A three-byte character
    // starting at byte 122 would be split at 123, so the cut moves back to 122 and drops it whole.
    if (reason.size() > 123) {
        // Cut on a character boundary so that the reason stays valid UTF-8.
        std::size_t cut = 123;
        while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
        reason = reason.substr(0, cut);
    }
    payload.append(reason);
    return payload;
}

}  // namespace vex::server
