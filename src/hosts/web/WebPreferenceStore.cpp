/*
 * Forwards each preference call to the page's host functions and keeps no copy here, so a read
 * asks the host each time. Keys and strings cross as a pointer and a byte length, so they need no
 * terminating zero.
 */
#include "hosts/web/WebPreferenceStore.h"

#include "hosts/web/WebImports.h"

namespace vex {

int WebPreferenceStore::GetInt(std::string_view key, int defaultValue) {
    return vex_host_pref_get_int(key.data(), key.size(), defaultValue);
}

float WebPreferenceStore::GetFloat(std::string_view key, float defaultValue) {
    return vex_host_pref_get_float(key.data(), key.size(), defaultValue);
}

std::string WebPreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
    char small[64];
    // A negative result selects the default, while 0 is a stored empty string. A value of 64 bytes
    // still fits, since no terminator is kept; at 65 the result serves as the size for a second
    // call that fetches the text whole.
    int32_t n = vex_host_pref_get_string(key.data(), key.size(), small, sizeof small);
    if (n < 0) return std::string(defaultValue);
    if (static_cast<uint32_t>(n) <= sizeof small) return std::string(small, n);
    std::string out(static_cast<size_t>(n), '\0');
    vex_host_pref_get_string(key.data(), key.size(), out.data(), out.size());
    return out;
}

void WebPreferenceStore::SetInt(std::string_view key, int value) {
    vex_host_pref_set_int(key.data(), key.size(), value);
}

void WebPreferenceStore::SetFloat(std::string_view key, float value) {
    vex_host_pref_set_float(key.data(), key.size(), value);
}

void WebPreferenceStore::SetString(std::string_view key, std::string_view value) {
    vex_host_pref_set_string(key.data(), key.size(), value.data(), value.size());
}

bool WebPreferenceStore::HasKey(std::string_view key) { return vex_host_pref_has(key.data(), key.size()) != 0; }

void WebPreferenceStore::DeleteKey(std::string_view key) { vex_host_pref_delete(key.data(), key.size()); }

void WebPreferenceStore::DeleteAll() { vex_host_pref_delete_all(); }

}  // namespace vex
