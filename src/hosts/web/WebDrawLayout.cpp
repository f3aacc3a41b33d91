// The draw record's layout as this module was compiled, for the page to check at boot: the page
// reads DrawItem fields straight from linear memory by offset, so a field moved on one side only
// would paint garbage without a word. One JSON text, built once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "platform/DrawItem.h"
#include "rules/CardKinds.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

using vex::DrawItem;

struct Field {
    const char* name;
    size_t offset;
    const char* kind;
    size_t count;
};

template <typename T>
constexpr const char* KindOf() {
    using E = std::remove_all_extents_t<T>;
    static_assert(sizeof(E) == 4, "draw record fields are 4-byte words");
    return std::is_floating_point_v<E> ? "f32" : "u32";
}

template <typename T>
constexpr size_t WordsOf() {
    return sizeof(T) / 4;
}

// clang-format off
#define VEX_FIELD(m) Field{#m, offsetof(DrawItem, m), KindOf<decltype(DrawItem::m)>(), WordsOf<decltype(DrawItem::m)>()}
// clang-format on

constexpr Field kFields[] = {
    VEX_FIELD(objectId),
    VEX_FIELD(kind),
    VEX_FIELD(x),
    VEX_FIELD(y),
    VEX_FIELD(width),
    VEX_FIELD(height),
    VEX_FIELD(rotation),
    VEX_FIELD(a),
    VEX_FIELD(b),
    VEX_FIELD(c),
    VEX_FIELD(d),
    VEX_FIELD(e),
    VEX_FIELD(f),
    VEX_FIELD(color),
    VEX_FIELD(gradientTop),
    VEX_FIELD(gradientBottom),
    VEX_FIELD(flags),
    VEX_FIELD(spriteOffset),
    VEX_FIELD(spriteLength),
    VEX_FIELD(textOffset),
    VEX_FIELD(textLength),
    VEX_FIELD(fontSize),
    VEX_FIELD(alignment),
    VEX_FIELD(fillAmount),
    VEX_FIELD(depth),
};

#undef VEX_FIELD

// Every word of the record is described: a field added to DrawItem must be added here too.
constexpr size_t DescribedBytes() {
    size_t n = 0;
    for (const Field& f : kFields) n += f.count * 4;
    return n;
}
static_assert(DescribedBytes() == sizeof(DrawItem), "kFields must list every field of DrawItem");

struct Value {
    const char* name;
    uint32_t value;
};

constexpr Value kValues[] = {
    {"kindImage", DrawItem::kImage},
    {"kindText", DrawItem::kText},
    {"flagGradient", DrawItem::kHasGradient},
    {"flagBold", DrawItem::kBold},
    {"flagGradientHorizontal", DrawItem::kGradientHorizontal},
};

const std::string& LayoutJson() {
    static const std::string json = [] {
        std::string out = "{\"size\":" + std::to_string(sizeof(DrawItem)) + ",\"fields\":[";
        char buf[128];
        for (const Field& f : kFields) {
            std::snprintf(buf, sizeof buf, "%s{\"name\":\"%s\",\"offset\":%zu,\"kind\":\"%s\",\"count\":%zu}",
                          &f == kFields ? "" : ",", f.name, f.offset, f.kind, f.count);
            out += buf;
        }
        out += "],\"values\":{";
        for (const Value& v : kValues) {
            std::snprintf(buf, sizeof buf, "%s\"%s\":%u", &v == kValues ? "" : ",", v.name, v.value);
            out += buf;
        }
        // The card kinds, from the one table the rules read: the page names card art by them.
        out += "},\"cards\":[";
        for (const vex::rules::CardKind& k : vex::rules::CardKinds::All()) {
            std::snprintf(buf, sizeof buf, "%s{\"value\":%d,\"sprite\":\"%.*s\",\"symbol\":\"%.*s\",\"wild\":%s}",
                          k.value == 0 ? "" : ",", k.value, static_cast<int>(k.sprite.size()), k.sprite.data(),
                          static_cast<int>(k.symbol.size()), k.symbol.data(), k.wild ? "true" : "false");
            out += buf;
        }
        out += "]}";
        return out;
    }();
    return json;
}

}  // namespace

// {"size":136,"fields":[{"name":"objectId","offset":0,"kind":"u32","count":1},…],"values":{"kindImage":1,…},
//  "cards":[{"value":0,"sprite":"number","symbol":"","wild":false},…]}
VEX_EXPORT("vex_draw_layout") uintptr_t vex_draw_layout() { return reinterpret_cast<uintptr_t>(LayoutJson().data()); }

VEX_EXPORT("vex_draw_layout_length") uint32_t vex_draw_layout_length() {
    return static_cast<uint32_t>(LayoutJson().size());
}
