#include "platform/store/settings_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/core/bit_cast.h"
#include "platform/core/log.h"
#include "platform/store/data_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Stored in the kind column; the value column has no declared type, so SQLite keeps what we bind.
enum Kind : int { kKindInt = 0, kKindFloat = 1, kKindString = 2 };

constexpr int kSchemaVersion = 1;
// Another instance holding the write lock briefly should not cost us a setting.
constexpr int kBusyTimeoutMs = 250;

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value"
    ") WITHOUT ROWID";
constexpr const char* kUpsertSql =
    "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kSelectSql = "SELECT key, kind, value FROM settings";

// Keys are arbitrary bytes; keep log lines on one line and readable.
std::string Printable(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

// SQLite can put line breaks in its messages (the integrity check does); a log line stays one line.
std::string OneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            if (!out.empty()) out += "; ";
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            out += c;
        }
    }
    return out;
}

// A path as the file part of an SQLite URI.
std::string UriPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Runs a one-row statement and hands back its text; the first one reads the header, so a
// non-database fails there.
int RunPragma(sqlite3* db, const char* sql, std::string& result) {
    sqlite3_stmt* st = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(st);
    if (code == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        result = text ? reinterpret_cast<const char*>(text) : "";
        code = SQLITE_OK;
    } else {
        result = OneLine(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    return code;
}

bool IsCorruption(int code) {
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
    if (a.index() != b.index()) return false;
    // Bitwise for floats: -0.0 is not 0.0 and a NaN matches itself.
    if (const float* fa = std::get_if<float>(&a))
        return BitCast<uint32_t>(*fa) == BitCast<uint32_t>(std::get<float>(b));
    return a == b;
}

// Renames path (and its journal files) to a free "<path>.corrupt-<time>[-n]" name.
bool MoveAside(const std::string& path, std::string& aside, std::string& why) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".corrupt-" + stamp;
    std::error_code ec;
    aside = base;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    // A stale journal must not be replayed into the fresh file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string from = path + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, aside + suffix, ec);
        if (ec) fs::remove(from, ec);
    }
    return true;
}

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::InMemory() {
    return std::unique_ptr<SettingsStore>(new SettingsStore());
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path) {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    if (path.empty()) {
        LogError("Settings: no file given; settings are kept in memory only");
        return store;
    }
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) EnsureDataDir(parent.string());

    store->path_ = path;
    std::string why;
    OpenResult result = store->OpenFile(why);
    if (result == OpenResult::Unusable) {
        std::string aside, moveWhy;
        if (MoveAside(path, aside, moveWhy)) {
            LogError("Settings: '" + path + "' is corrupt or not a settings database (" + why +
                     "); moved it to '" + aside + "' and started fresh settings");
            result = store->OpenFile(why);
        } else {
            why += "; moving it aside failed: " + moveWhy;
            result = OpenResult::Failed;
        }
    }
    if (result == OpenResult::ReadOnly) {
        LogError("Settings: '" + path + "' cannot be written (" + why + "); playing on with its " +
                 std::to_string(store->entries_.size()) +
                 " saved values in memory, but progress will not be saved");
        store->path_.clear();
        return store;
    }
    if (result != OpenResult::Ok) {
        LogError("Settings: cannot use '" + path + "' (" + why +
                 "); settings are kept in memory only and progress will not be saved");
        store->path_.clear();
        return store;
    }
    Log("Settings: " + std::to_string(store->entries_.size()) + " values from '" + path + "'");
    return store;
}

SettingsStore::~SettingsStore() {
    CloseFile();
}

void SettingsStore::CloseFile() {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    // Closing the last connection checkpoints the WAL into the main file.
    sqlite3_close(db_);
    db_ = nullptr;
}

SettingsStore::OpenResult SettingsStore::OpenFile(std::string& why) {
    entries_.clear();
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = OneLine(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        CloseFile();
        return OpenResult::Failed;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // Read and check everything before the first write, so a file that turns out not to be ours is
    // moved aside exactly as it was found.
    bool fresh = false, unusable = false;
    if ((rc = ReadFile(why, fresh, unusable)) != SQLITE_OK) {
        if (unusable || IsCorruption(rc)) {
            CloseFile();
            entries_.clear();
            return OpenResult::Unusable;
        }
        // Readable only without writing: a write-ahead-log file in a folder we cannot write.
        return ReadOnlyFallback(why);
    }
    // From here on the file is written to. When it cannot be (read-only, a full disk), the values
    // already read stay and the game plays on with them.
    auto readOnly = [&](const std::string& what) {
        why = OneLine(what);
        CloseFile();
        return OpenResult::ReadOnly;
    };
    if (sqlite3_db_readonly(db_, "main") == 1) return readOnly("the file is read-only");
    std::string text;
    if ((rc = RunPragma(db_, "PRAGMA journal_mode = WAL", text)) != SQLITE_OK) return readOnly(text);
    if (text != "wal")
        LogWarning("Settings: write-ahead log unavailable for '" + path_ + "', journal mode " + text);
    // In WAL mode NORMAL commits reach the OS before a set returns, so a killed process loses nothing;
    // only a power cut can drop the last commits. FULL would pay an fsync on every set.
    if (sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return readOnly(sqlite3_errmsg(db_));
    if (fresh) {
        std::string sql = std::string("BEGIN; ") + kCreateSql +
                          "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT";
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string what = sqlite3_errmsg(db_);
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return readOnly(what);
        }
    }
    // Fails on a same-named table whose key is not unique: not ours.
    rc = sqlite3_prepare_v3(db_, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) {
        why = OneLine(sqlite3_errmsg(db_));
        CloseFile();
        if ((rc & 0xff) != SQLITE_ERROR && !IsCorruption(rc)) return OpenResult::ReadOnly;
        entries_.clear();
        return OpenResult::Unusable;
    }
    return OpenResult::Ok;
}

int SettingsStore::ReadFile(std::string& why, bool& fresh, bool& unusable) {
    std::string text;
    int rc = RunPragma(db_, "PRAGMA integrity_check(1)", text);
    if (rc != SQLITE_OK) {
        why = text;
        return rc;
    }
    if (text != "ok") {
        why = "integrity check: " + OneLine(text);
        unusable = true;
        return SQLITE_CORRUPT;
    }
    if ((rc = RunPragma(db_, "SELECT count(*) FROM sqlite_schema", text)) != SQLITE_OK) {
        why = text;
        return rc;
    }
    fresh = text == "0";
    // A database without our table, or with a table of that name shaped otherwise, is not ours.
    if (!fresh && (rc = LoadAll(why)) != SQLITE_OK) {
        why = OneLine(why);
        unusable = (rc & 0xff) == SQLITE_ERROR;
        return rc;
    }
    return SQLITE_OK;
}

SettingsStore::OpenResult SettingsStore::ReadOnlyFallback(std::string& why) {
    const std::string first = why;
    CloseFile();
    // Opened read-only, then as a file nothing changes: the second reads a write-ahead-log file
    // whose shared-memory index cannot be made (it skips a log left by a crash, which only costs
    // the last commits before it).
    for (const char* mode : {"mode=ro", "immutable=1"}) {
        entries_.clear();
        const std::string uri = "file:" + UriPath(path_) + "?" + mode;
        int rc = sqlite3_open_v2(uri.c_str(), &db_,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        bool fresh = false, unusable = false;
        std::string readWhy;
        if (rc == SQLITE_OK) rc = ReadFile(readWhy, fresh, unusable);
        CloseFile();
        if (rc == SQLITE_OK) {
            why = first;
            return OpenResult::ReadOnly;
        }
        if (unusable || IsCorruption(rc)) {
            entries_.clear();
            why = readWhy;
            return OpenResult::Unusable;
        }
    }
    entries_.clear();
    why = first;
    return OpenResult::Failed;
}

int SettingsStore::LoadAll(std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, kSelectSql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return rc;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        int kind = sqlite3_column_int(st, 1);
        Entry entry;
        entry.persisted = true;
        if (kind == kKindInt) {
            sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (v < INT_MIN || v > INT_MAX) {
                LogWarning("Settings: '" + Printable(key) + "' holds an out-of-range integer; ignored");
                continue;
            }
            entry.value = static_cast<int>(v);
        } else if (kind == kKindFloat) {
            // SQLite stores a NaN as NULL.
            entry.value = sqlite3_column_type(st, 2) == SQLITE_NULL
                              ? std::numeric_limits<float>::quiet_NaN()
                              : static_cast<float>(sqlite3_column_double(st, 2));
        } else if (kind == kKindString) {
            const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            entry.value = std::string(s ? s : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
        } else {
            LogWarning("Settings: '" + Printable(key) + "' has unknown kind " + std::to_string(kind) +
                       "; ignored");
            continue;
        }
        entries_.insert_or_assign(std::move(key), std::move(entry));
    }
    if (rc == SQLITE_DONE)
        rc = SQLITE_OK;
    else
        why = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return rc;
}

int SettingsStore::GetInt(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    const int* v = std::get_if<int>(&it->second.value);
    return v ? *v : 0;
}

float SettingsStore::GetFloat(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0.0f;
    const float* v = std::get_if<float>(&it->second.value);
    return v ? *v : 0.0f;
}

std::string SettingsStore::GetString(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second.value);
    return v ? *v : std::string();
}

std::vector<std::string> SettingsStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool SettingsStore::HasKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

bool SettingsStore::SetInt(std::string_view key, int value) {
    return Set(key, value);
}
bool SettingsStore::SetFloat(std::string_view key, float value) {
    return Set(key, value);
}
bool SettingsStore::SetString(std::string_view key, std::string_view value) {
    return Set(key, std::string(value));
}

bool SettingsStore::Set(std::string_view key, Value value) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.emplace(std::string(key), Entry{std::move(value), false}).first;
    } else {
        // Menus re-save unchanged values all the time; the file already has them.
        if (it->second.persisted && SameValue(it->second.value, value)) return true;
        it->second.value = std::move(value);
        it->second.persisted = false;
    }
    if (!db_) return true;
    it->second.persisted = Write(key, it->second.value);
    return it->second.persisted;
}

int SettingsStore::Commit(std::string_view key, const Value& value, std::string& why) {
    // An empty view may have a null data pointer, which SQLite would bind as NULL.
    auto text = [](std::string_view s) { return s.data() ? s.data() : ""; };
    sqlite3_bind_text64(upsert_, 1, text(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(upsert_, 2, kKindInt);
        sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(upsert_, 2, kKindFloat);
        if (std::isnan(*f))
            sqlite3_bind_null(upsert_, 3);
        else
            sqlite3_bind_double(upsert_, 3, *f);
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_int(upsert_, 2, kKindString);
        sqlite3_bind_text64(upsert_, 3, text(s), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    // Outside a transaction each statement commits on its own before step returns.
    int rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) why = OneLine(sqlite3_errmsg(db_));
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    // Never leave later sets inside a transaction that nobody commits.
    if (rc != SQLITE_DONE && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

bool SettingsStore::Write(std::string_view key, const Value& value) {
    std::string why;
    if (Commit(key, value, why) == SQLITE_DONE) {
        if (failing_) {
            failing_ = false;
            SaveMissed(key);
            if (!failing_) Log("Settings: saving to '" + path_ + "' works again");
        }
        return true;
    }
    // Said once: a full disk fails every set until there is room again.
    if (!failing_)
        LogError("Settings: saving '" + Printable(key) + "' to '" + path_ + "' failed (" + why +
                 "); progress will not be saved until saving works again");
    failing_ = true;
    return false;
}

void SettingsStore::SaveMissed(std::string_view justSaved) {
    for (auto& [key, entry] : entries_) {
        if (entry.persisted || key == justSaved) continue;
        std::string why;
        if (Commit(key, entry.value, why) != SQLITE_DONE) {
            failing_ = true;
            return;
        }
        entry.persisted = true;
    }
}

namespace {
std::unique_ptr<SettingsStore>& CurrentSlot() {
    static std::unique_ptr<SettingsStore> current;
    return current;
}
}  // namespace

SettingsStore& SettingsStore::Current() {
    std::unique_ptr<SettingsStore>& slot = CurrentSlot();
    if (!slot) slot = InMemory();
    return *slot;
}

void SettingsStore::SetCurrent(std::unique_ptr<SettingsStore> store) {
    CurrentSlot() = std::move(store);
}

}  // namespace platform
