#pragma once
// One parameter of a remote call, a room property value or a streamed value. The four kinds stay distinct
// on the wire: a 32-bit integer, a 32-bit float, a string and an array of strings.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vex::net {

using StringArray = std::vector<std::string>;
using NetValue = std::variant<std::int32_t, float, std::string, StringArray>;
using NetValues = std::vector<NetValue>;

enum class NetValueKind : std::uint8_t { Int = 0, Float = 1, String = 2, StringArray = 3 };

inline NetValueKind KindOf(const NetValue& v) { return static_cast<NetValueKind>(v.index()); }

}  // namespace vex::net

#include <map>
namespace vex::net {
// Custom room properties: name -> value.
using NetProperties = std::map<std::string, NetValue, std::less<>>;
}  // namespace vex::net
