#pragma once
#include <string>
#include <string_view>

namespace vex {

// Persistent int / float / string values under text keys. Each key holds one kind; reading a
// key that was never written (or holds another kind) gives the default, 0 / 0.0 / "" unless
// a default is passed. Writing a key with another kind replaces it.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual int GetInt(std::string_view key, int defaultValue = 0) = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Stores that commit every write already have nothing to do here.
    virtual void Save() = 0;
};

}  // namespace vex
