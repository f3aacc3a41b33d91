/*
 * Reads one request head out of the bytes received so far and answers questions about its fields.
 * Parse keeps no position between calls: after NeedMore the caller adds bytes to the same buffer
 * and Parse starts again from the front. It checks the request line first, then each field up to
 * the empty line, and stops at the first error. The lookups compare names exactly against the
 * lower-cased ones stored by Parse, so callers must pass names and tokens in lower case.
 */
#include "server/HttpRequestHead.h"

namespace vex::server {

namespace {

bool TokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61), so one range covers both cases. No other
    // byte lands in that range.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~': return true;
        default: return false;
    }
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Sets both outputs and returns Refused, so that each check in Parse can leave in one statement.
HttpRequestHead::Outcome Refuse(int& status, std::string& reason, int code, std::string text) {
    status = code;
    reason = std::move(text);
    return HttpRequestHead::Outcome::Refused;
}

}  // namespace

HttpRequestHead::Outcome HttpRequestHead::Parse(std::string_view bytes, std::size_t limit, std::size_t& used,
                                                int& status, std::string& reason) {
    // The same object is parsed again whenever more bytes arrive; without this the fields of the
    // earlier try would be listed twice.
    method.clear();
    target.clear();
    fields.clear();
    // Empty lines before a request are to be ignored (a client's stray CRLF after a body).
    std::size_t start = 0;
    while (start + 1 < bytes.size() && bytes[start] == '\r' && bytes[start + 1] == '\n') start += 2;
    // Empty lines count against the limit as well, or a client could send them without end and
    // never be refused.
    if (start > limit) return Refuse(status, reason, 400, "empty lines before the request");

    const std::size_t lineEnd = bytes.find("\r\n", start);
    if (lineEnd == std::string_view::npos) {
        if (bytes.size() - start > limit) return Refuse(status, reason, 414, "request path too long");
        // A bare line feed, or a byte no request line holds, is refused without waiting for the rest.
        for (std::size_t i = start; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            // A carriage return as the very last byte is let through, since its line feed may come
            // with the next read.
            if (c == '\n' || c == 0 || (c == '\r' && i + 1 < bytes.size()))
                return Refuse(status, reason, 400, "malformed request line");
        }
        return Outcome::NeedMore;
    }
    if (lineEnd - start > limit) return Refuse(status, reason, 414, "request path too long");

    // method SP request-target SP HTTP-version
    const std::string_view line = bytes.substr(start, lineEnd - start);
    const std::size_t sp1 = line.find(' ');
    // The search goes on only when a first space was found: npos + 1 wraps to 0 and would search
    // from the start again.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two spaces are allowed. "GET /a HTTP/1.1" has them at 3 and 6; a third one anywhere
    // refuses the line.
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != line.npos)
        return Refuse(status, reason, 400, "malformed request line");
    const std::string_view m = line.substr(0, sp1);
    const std::string_view t = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view v = line.substr(sp2 + 1);
    if (m.empty() || t.empty()) return Refuse(status, reason, 400, "malformed request line");
    for (char c : m) {
        if (!TokenChar(static_cast<unsigned char>(c))) return Refuse(status, reason, 400, "malformed method");
    }
    for (char c : t) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Leaves the visible ASCII characters 0x21 to 0x7e, so other bytes must arrive
        // percent-encoded.
        if (u <= 0x20 || u >= 0x7f) return Refuse(status, reason, 400, "malformed request target");
    }
    // The size is tested first, which makes the indexes after it valid. "HTTP/1.10" has nine
    // characters and is malformed, while a well-formed "HTTP/2.0" goes on to the 505 below.
    if (v.size() != 8 || v.substr(0, 5) != "HTTP/" || v[6] != '.' || v[5] < '0' || v[5] > '9' || v[7] < '0' ||
        v[7] > '9')
        return Refuse(status, reason, 400, "malformed HTTP version");
    if (v[5] != '1') return Refuse(status, reason, 505, "only HTTP/1.x is spoken here");
    minorVersion = v[7] - '0';

    // field-name ":" OWS field-value OWS CRLF, up to the empty line.
    std::size_t at = lineEnd + 2;
    // The field block has a limit of its own, counted from here, so a long request line takes
    // nothing from it.
    const std::size_t fieldsStart = at;
    for (;;) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string_view::npos) {
            if (bytes.size() - fieldsStart > limit) return Refuse(status, reason, 431, "request headers too large");
            for (std::size_t i = at; i < bytes.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(bytes[i]);
                if (c == '\n' || c == 0 || (c == '\r' && i + 1 < bytes.size()))
                    return Refuse(status, reason, 400, "malformed header line");
            }
            return Outcome::NeedMore;
        }
        // Tested for complete lines too, because a block that is too large may arrive whole in one
        // read. The count includes the closing empty line.
        if (end + 2 - fieldsStart > limit) return Refuse(status, reason, 431, "request headers too large");
        if (end == at) {
            used = end + 2;
            break;
        }
        const std::string_view fieldLine = bytes.substr(at, end - at);
        // The line holds at least one byte here, as the empty line has already left the loop, so
        // front() is valid.
        if (fieldLine.front() == ' ' || fieldLine.front() == '\t')
            return Refuse(status, reason, 400, "folded header line");
        const std::size_t colon = fieldLine.find(':');
        if (colon == std::string_view::npos || colon == 0) return Refuse(status, reason, 400, "malformed header line");
        std::string name;
        for (char c : fieldLine.substr(0, colon)) {
            // A space is no token character, so "Host : a" is refused here.
            if (!TokenChar(static_cast<unsigned char>(c))) return Refuse(status, reason, 400, "malformed header name");
            name.push_back(Lower(c));
        }
        const std::string_view value = Trim(fieldLine.substr(colon + 1));
        for (char c : value) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Tabs inside a value and bytes from 0x80 up pass. The cast matters: where char is
            // signed, those high bytes would be negative and count as control characters.
            if ((u < 0x20 && u != '\t') || u == 0x7f) return Refuse(status, reason, 400, "malformed header value");
        }
        // Repeated fields stay separate entries, which lets callers detect duplicates with Count.
        fields.emplace_back(std::move(name), std::string(value));
        at = end + 2;
    }
    // Copied out, because m and t point into the caller's buffer. They are set only on success;
    // after NeedMore or a refusal both strings are empty.
    method = std::string(m);
    target = std::string(t);
    return Outcome::Done;
}

std::size_t HttpRequestHead::Count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& [key, value] : fields) n += key == name ? 1 : 0;
    return n;
}

// An absent field and one with an empty value look the same here; Count tells them apart. The view
// points into fields and ends with the next Parse.
std::string_view HttpRequestHead::Value(std::string_view name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return {};
}

// Repeated fields are read as one list, in the order received. "gzip, , Chunked" gives "gzip" and
// "chunked". Commas inside quotes split as well.
std::vector<std::string> HttpRequestHead::ListItems(std::string_view name) const {
    std::vector<std::string> items;
    for (const auto& [key, value] : fields) {
        if (key != name) continue;
        std::string_view rest = value;
        for (;;) {
            const std::size_t comma = rest.find(',');
            std::string_view item = Trim(rest.substr(0, comma));
            if (!item.empty()) {
                std::string lowered;
                for (char c : item) lowered.push_back(Lower(c));
                items.push_back(std::move(lowered));
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return items;
}

// The whole item must match: "websocket/13" does not count as "websocket".
bool HttpRequestHead::HasToken(std::string_view name, std::string_view token) const {
    for (const std::string& item : ListItems(name)) {
        if (item == token) return true;
    }
    return false;
}

bool HttpRequestHead::KeepAlive() const {
    // Tested first, so "close" wins when a client sends both tokens, whatever its version.
    if (HasToken("connection", "close")) return false;
    return minorVersion >= 1 || HasToken("connection", "keep-alive");
}

}  // namespace vex::server
