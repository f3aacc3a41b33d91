/*
 * Declares a preference store whose whole state is one ordered map from key to variant, so its
 * contents vanish with the object.
 */
#pragma once
#include <map>
#include <string>
#include <variant>

#include "platform/PreferenceStore.h"

namespace vex {

// Preferences held in memory only (tests; fallback when a file store cannot be used).
class MemoryPreferenceStore : public PreferenceStore {
public:
    using Value = std::variant<int, float, std::string>;

    int GetInt(std::string_view key, int defaultValue = 0) override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override {}

    // Refers to the live map, so later writes show through it; it must not outlive the store.
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

private:
    // The transparent comparator std::less<> lets find take a string_view without allocating a
    // temporary key.
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace vex
