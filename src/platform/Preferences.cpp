/*
 * Static front for preferences: each call goes straight to the store of the engine that is current
 * at that moment. Nothing is cached here, so kinds, defaults and saving follow that store's rules.
 */
#include "platform/Preferences.h"

#include "platform/Engine.h"

namespace vex {

namespace {
// Dereferences the current engine unchecked, so one must exist before preferences are used.
PreferenceStore& P() { return Engine::Current()->preferences(); }
}  // namespace

int Preferences::GetInt(std::string_view key, int d) { return P().GetInt(key, d); }
float Preferences::GetFloat(std::string_view key, float d) { return P().GetFloat(key, d); }
std::string Preferences::GetString(std::string_view key, std::string_view d) { return P().GetString(key, d); }
void Preferences::SetInt(std::string_view key, int v) { P().SetInt(key, v); }
void Preferences::SetFloat(std::string_view key, float v) { P().SetFloat(key, v); }
void Preferences::SetString(std::string_view key, std::string_view v) { P().SetString(key, v); }
bool Preferences::HasKey(std::string_view key) { return P().HasKey(key); }
void Preferences::DeleteKey(std::string_view key) { P().DeleteKey(key); }
void Preferences::DeleteAll() { P().DeleteAll(); }
void Preferences::Save() { P().Save(); }

}  // namespace vex
