/*
 * Moves room messages between CBOR bytes, a JSON tree and the game's NetValue types. Incoming
 * bytes go through Decode, then the field readers, then a Check function with the caller's limits,
 * and last the matching Read conversion; outgoing values go through the Write functions into a
 * message for Encode. Failures on the way in are reported by a false result. Nothing is kept
 * between calls.
 */
#include "platform/network/ProtocolCodec.h"

#include <cmath>
#include <limits>

namespace vex::net {
namespace {

// Builds the DOM like nlohmann's own SAX parser but refuses deep nesting and impossible container
// lengths before the reader recurses or reserves, so a hostile message costs at most its own size.
class BoundedSax {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    // The false turns off exceptions in the DOM parser's own error handling, so errors come back
    // as a false result. The root must outlive this object, because the parser fills it in place.
    BoundedSax(Json& root, std::size_t inputBytes) : dom_(root, false), inputBytes_(inputBytes) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t&) { return false; }  // byte strings are no part of the protocol
    // The declared length is checked by Enter but not passed on: the DOM parser throws when a
    // length exceeds the container's max_size, and -1, meaning unknown, skips that test.
    bool start_object(std::size_t len) { return Enter(len) && dom_.start_object(static_cast<std::size_t>(-1)); }
    bool key(Json::string_t& v) { return dom_.key(v); }
    // Undoes the increment made by Enter, so siblings do not add up: only containers open at the
    // same time count towards the depth.
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t len) { return Enter(len) && dom_.start_array(static_cast<std::size_t>(-1)); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    // Returning false ends the parse and drops the details; Decode reports only that it failed.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Runs before the DOM parser sees the container. A 10-byte message whose array header declares
    // 1000000 elements is refused at that header; a length of -1 marks an indefinite-length
    // container and has only its depth checked.
    bool Enter(std::size_t len) {
        // Every element takes at least one byte, so a longer declared length cannot be real.
        if (len != static_cast<std::size_t>(-1) && len > inputBytes_) return false;
        // The message map itself is depth 1, so an eighth nested container is accepted and a ninth
        // ends the parse.
        return ++depth_ <= ProtocolCodec::kMaxDepth;
    }
    Dom dom_;
    std::size_t inputBytes_;
    int depth_ = 0;
};

// Unsigned must be tested first, because is_number_integer is also true for unsigned numbers:
// 18446744073709551615 could otherwise be read as -1 and pass. 2147483647 is accepted and
// 2147483648 is not.
bool IsInt32(const Json& v) {
    if (v.is_number_unsigned()) return v.get_ref<const Json::number_unsigned_t&>() <= 0x7fffffffu;
    if (v.is_number_integer()) {
        const auto i = v.get_ref<const Json::number_integer_t&>();
        return i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max();
    }
    return false;
}

}  // namespace

bool ProtocolCodec::Decode(std::string_view bytes, Json& out) {
    out = Json();
    if (bytes.empty()) return false;
    BoundedSax sax(out, bytes.size());
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The final true demands that the input ends with the value, so bytes left over after the map
    // make the parse fail.
    const bool ok = Json::sax_parse(first, first + bytes.size(), &sax, nlohmann::detail::input_format_t::cbor, true);
    // A lone integer or array is valid CBOR, hence the extra test for a map. The reset removes the
    // partial tree a failed parse can leave, so on false the output is null.
    if (!ok || !out.is_object()) {
        out = Json();
        return false;
    }
    return true;
}

// Applies no limit on size or depth; a caller bound by a message limit has to measure the result.
std::string ProtocolCodec::Encode(const Json& message) {
    std::string out;
    Json::to_cbor(message, nlohmann::detail::output_adapter<char, std::string>(out));
    return out;
}

std::string ProtocolCodec::Describe(std::string_view bytes) {
    Json j;
    if (!Decode(bytes, j)) return "<undecodable " + std::to_string(bytes.size()) + " bytes>";
    // CBOR decoding does not validate UTF-8, and a strict dump would throw on bad bytes; replace
    // substitutes them instead. The -1 keeps the text on one line.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The view points into the message and is valid only while that message lives unchanged. A missing
// type, one that is not a string and an empty one all look the same.
std::string_view ProtocolCodec::TypeOf(const Json& message) {
    std::string_view t;
    if (!ReadString(message, "t", t)) return {};
    return t;
}

// Accepts the whole signed 64-bit range, so callers must check before narrowing. Like the two
// readers below, it leaves the output untouched on failure.
bool ProtocolCodec::ReadInt(const Json& message, const char* key, std::int64_t& out) {
    if (!message.is_object()) return false;
    const auto it = message.find(key);
    if (it == message.end()) return false;
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        out = it->get_ref<const Json::number_integer_t&>();
        return true;
    }
    if (it->is_number_unsigned()) {
        const auto u = it->get_ref<const Json::number_unsigned_t&>();
        // Anything above 9223372036854775807 would turn negative in the cast below.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    return false;
}

bool ProtocolCodec::ReadBool(const Json& message, const char* key, bool& out) {
    if (!message.is_object()) return false;
    const auto it = message.find(key);
    if (it == message.end() || !it->is_boolean()) return false;
    out = it->get_ref<const Json::boolean_t&>();
    return true;
}

bool ProtocolCodec::ReadString(const Json& message, const char* key, std::string_view& out) {
    if (!message.is_object()) return false;
    const auto it = message.find(key);
    if (it == message.end() || !it->is_string()) return false;
    out = it->get_ref<const Json::string_t&>();
    return true;
}

// Floats pass whatever their value, NaN and infinities included. Lengths count bytes, not
// characters, and the limit itself is allowed: with the defaults 1024 bytes pass and 1025 fail.
// Booleans, null and maps fall through to the last error.
bool ProtocolCodec::CheckValue(const Json& value, const CodecLimits& limits, std::string& error) {
    if (value.is_number_float()) return true;
    if (value.is_number_integer()) {
        if (IsInt32(value)) return true;
        error = "integer outside the 32-bit range";
        return false;
    }
    if (value.is_string()) {
        if (value.get_ref<const Json::string_t&>().size() <= limits.maxStringBytes) return true;
        error = "string longer than " + std::to_string(limits.maxStringBytes) + " bytes";
        return false;
    }
    if (value.is_array()) {
        if (value.size() > limits.maxArrayElements) {
            error = "string array longer than " + std::to_string(limits.maxArrayElements) + " elements";
            return false;
        }
        for (const auto& e : value) {
            if (!e.is_string()) {
                error = "array element that is not a string";
                return false;
            }
            if (e.get_ref<const Json::string_t&>().size() > limits.maxStringBytes) {
                error = "string longer than " + std::to_string(limits.maxStringBytes) + " bytes";
                return false;
            }
        }
        return true;
    }
    error = "value that is not an int, float, string or string array";
    return false;
}

bool ProtocolCodec::CheckValues(const Json& values, const CodecLimits& limits, std::string& error) {
    if (!values.is_array()) {
        error = "values that are not an array";
        return false;
    }
    // The count is tested before the elements, so an overlong array is refused without walking it.
    if (values.size() > limits.maxParams) {
        error = "more than " + std::to_string(limits.maxParams) + " values";
        return false;
    }
    for (const auto& v : values) {
        if (!CheckValue(v, limits, error)) return false;
    }
    return true;
}

bool ProtocolCodec::CheckProperties(const Json& properties, const CodecLimits& limits, std::string& error) {
    if (!properties.is_object()) {
        error = "properties that are not a map";
        return false;
    }
    if (properties.size() > limits.maxProperties) {
        error = "more than " + std::to_string(limits.maxProperties) + " properties";
        return false;
    }
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (it.key().empty() || it.key().size() > limits.maxNameBytes) {
            error = "property name empty or longer than " + std::to_string(limits.maxNameBytes) + " bytes";
            return false;
        }
        if (!CheckValue(it.value(), limits, error)) return false;
    }
    return true;
}

// The cases follow the order of the alternatives in NetValue: reordering that variant means
// changing these numbers and the index test in ValuesEqual too.
Json ProtocolCodec::WriteValue(const NetValue& value) {
    switch (value.index()) {
        case 0: return Json(std::get<0>(value));
        // Widening to double is exact, and the number stays a float in JSON, so 3.0 is read back
        // as a float, not an int.
        case 1: return Json(static_cast<double>(std::get<1>(value)));
        case 2: return Json(std::get<2>(value));
        default: {
            // Starting from array() makes an empty list encode as an empty array; a default Json
            // would be null, which ReadValue refuses.
            Json arr = Json::array();
            for (const auto& s : std::get<3>(value)) arr.push_back(s);
            return arr;
        }
    }
}

Json ProtocolCodec::WriteValues(const NetValues& values) {
    Json arr = Json::array();
    for (const auto& v : values) arr.push_back(WriteValue(v));
    return arr;
}

Json ProtocolCodec::WriteProperties(const NetProperties& properties) {
    Json obj = Json::object();
    for (const auto& [name, v] : properties) obj[name] = WriteValue(v);
    return obj;
}

// Tests kinds only, not lengths or counts. On failure the output keeps its old value, as the array
// is collected in a local first.
bool ProtocolCodec::ReadValue(const Json& value, NetValue& out) {
    if (value.is_number_float()) {
        out = static_cast<float>(value.get_ref<const Json::number_float_t&>());
        return true;
    }
    if (IsInt32(value)) {
        out = value.is_number_unsigned() ? static_cast<std::int32_t>(value.get_ref<const Json::number_unsigned_t&>())
                                         : static_cast<std::int32_t>(value.get_ref<const Json::number_integer_t&>());
        return true;
    }
    if (value.is_string()) {
        out = value.get_ref<const Json::string_t&>();
        return true;
    }
    if (value.is_array()) {
        StringArray arr;
        arr.reserve(value.size());
        for (const auto& e : value) {
            if (!e.is_string()) return false;
            arr.push_back(e.get_ref<const Json::string_t&>());
        }
        out = std::move(arr);
        return true;
    }
    return false;
}

// On failure the values read so far remain: [1, true, 2] returns false with one value in the
// output. ReadProperties behaves the same way, so heed the result before using either output.
bool ProtocolCodec::ReadValues(const Json& values, NetValues& out) {
    out.clear();
    if (!values.is_array()) return false;
    out.reserve(values.size());
    for (const auto& v : values) {
        NetValue nv;
        if (!ReadValue(v, nv)) return false;
        out.push_back(std::move(nv));
    }
    return true;
}

bool ProtocolCodec::ReadProperties(const Json& properties, NetProperties& out) {
    out.clear();
    if (!properties.is_object()) return false;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        NetValue nv;
        if (!ReadValue(it.value(), nv)) return false;
        out.emplace(it.key(), std::move(nv));
    }
    return true;
}

// Kinds must match first: the int 1 and the float 1.0 are different values.
bool ProtocolCodec::ValuesEqual(const NetValue& a, const NetValue& b) {
    if (a.index() != b.index()) return false;
    if (a.index() == 1) {
        // Bitwise for floats so that a property holding NaN still matches itself.
        const float x = std::get<1>(a), y = std::get<1>(b);
        // The == also makes 0.0 equal to -0.0, and two NaNs match whatever their bits.
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

}  // namespace vex::net
