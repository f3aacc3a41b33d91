/*
 * Reads and writes typed values in one map, where the variant's current alternative records which
 * kind a key holds. Setters replace value and kind together, and getters check the kind before
 * they read.
 */
#include "platform/MemoryPreferenceStore.h"

namespace vex {

int MemoryPreferenceStore::GetInt(std::string_view key, int d) {
    auto it = values_.find(key);
    if (it == values_.end()) return d;
    // get_if gives null for another kind, so nothing is converted: an int 3 read through GetFloat
    // yields the default.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : d;
}

float MemoryPreferenceStore::GetFloat(std::string_view key, float d) {
    auto it = values_.find(key);
    if (it == values_.end()) return d;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : d;
}

std::string MemoryPreferenceStore::GetString(std::string_view key, std::string_view d) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(d);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(d);
}

void MemoryPreferenceStore::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
}

void MemoryPreferenceStore::SetFloat(std::string_view key, float value) {
    values_.insert_or_assign(std::string(key), value);
}

void MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
}

bool MemoryPreferenceStore::HasKey(std::string_view key) { return values_.find(key) != values_.end(); }

void MemoryPreferenceStore::DeleteKey(std::string_view key) {
    // Finding first lets the erase go by iterator, without building a std::string from the view;
    // an absent key is ignored.
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MemoryPreferenceStore::DeleteAll() { values_.clear(); }

}  // namespace vex
