#pragma once
#include <map>
#include <string>
#include <variant>

#include "platform/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vex {

// Preferences in one SQLite file. Every write is its own committed transaction (WAL, full
// sync), so a process killed right after a write keeps it. Values are also held in memory.
// Opening checks the whole file (integrity check): a damaged one is kept beside it untouched,
// as "<file>.damaged-<UTC time>" (with its journal files), and a fresh file is started. If the
// file cannot be opened, read or written, the store says so in the log, keeps working from
// memory for this run and never deletes or overwrites the file's data.
class SqlitePreferenceStore : public PreferenceStore {
public:
    // Opens (creating if needed, with its directory) the file at `path`.
    explicit SqlitePreferenceStore(std::string path);
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    // $XDG_DATA_HOME/vexolune/preferences.sqlite, or ~/.local/share/vexolune/preferences.sqlite.
    static std::string DefaultPath();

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

    // False when the file could not be written (values then live in memory only).
    bool usable() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    // Where a damaged file was put at opening (empty if none was).
    const std::string& setAsidePath() const { return setAside_; }

private:
    using Value = std::variant<int, float, std::string>;
    enum class FileState { Sound, Damaged, Unknown };
    FileState CheckFile();
    bool SetAside();
    bool Open();
    void Load();
    void Close();
    void Write(std::string_view key, const Value& v);
    void Report(const std::string& what);

    std::string path_;
    std::string damage_;    // what the integrity check found
    std::string setAside_;  // where a damaged file went
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace vex
