// Saved settings: typed values under text keys that survive restarts. Reads come from memory;
// every set is committed to the file before it returns. Not thread-safe: use it from the game thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SettingsStore {
public:
    // Opens (or creates) the store at path, creating missing parent folders. A file that is corrupt or
    // not a settings database is moved aside and a fresh store starts. A file that can be read but not
    // written (a read-only or full data folder) gives its values and the store plays on with them in
    // memory; if no file can be used at all, the store starts empty in memory. Either way one error
    // line says that progress will not be saved, and IsPersistent() is false. Never returns null.
    static std::unique_ptr<SettingsStore> Open(const std::string& path);
    // A store without a file; values last as long as it does.
    static std::unique_ptr<SettingsStore> InMemory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A key that was never written, or holds another type, reads as 0, 0.0 or "".
    int GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    std::string GetString(std::string_view key) const;
    // True when the key holds a value of any type. Keys are exact and case-sensitive.
    bool HasKey(std::string_view key) const;

    // Setting a key replaces its value and its type. The new value is readable at once even when the
    // commit fails; false means it did not reach the file. The first failure says so in an error
    // line, later ones stay quiet until a commit succeeds again, which also saves what was missed.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    bool IsPersistent() const { return db_ != nullptr; }
    // The file behind the store; empty for an in-memory store.
    const std::string& path() const { return path_; }
    size_t size() const { return entries_.size(); }
    // Every key written so far, sorted (tools and tests).
    std::vector<std::string> Keys() const;

    // The process-wide store game code reads and writes. An in-memory store until one is set.
    // Do not keep the reference across SetCurrent: the old store is destroyed there.
    static SettingsStore& Current();
    // Replaces the current store; null puts a fresh in-memory store in its place.
    static void SetCurrent(std::unique_ptr<SettingsStore> store);

private:
    using Value = std::variant<int, float, std::string>;
    struct Entry {
        Value value;
        bool persisted = false;  // the file holds exactly this value
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    enum class OpenResult { Ok, ReadOnly, Unusable, Failed };

    SettingsStore() = default;

    OpenResult OpenFile(std::string& why);
    // The file's values without writing anything: integrity, schema and rows. An SQLite result code;
    // `unusable` is set when the file is not a settings database we can read.
    int ReadFile(std::string& why, bool& fresh, bool& unusable);
    OpenResult ReadOnlyFallback(std::string& why);
    int LoadAll(std::string& why);  // an SQLite result code
    void CloseFile();
    bool Set(std::string_view key, Value value);
    bool Write(std::string_view key, const Value& value);
    int Commit(std::string_view key, const Value& value, std::string& why);
    void SaveMissed(std::string_view justSaved);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    bool failing_ = false;  // the last commit failed (and said so)
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> entries_;
};

}  // namespace platform
