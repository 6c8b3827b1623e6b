// Shared by the store tests: a scratch folder, typed values and a raw look at the file.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <variant>

#include "platform/core/bit_cast.h"
#include "platform/store/settings_store.h"
#include "support/temp_dir.h"

namespace store_test {

using Value = std::variant<int, float, std::string>;

using TempDir = testsupport::TempDir;

// Two values match only if they hold the same type and content. Floats are compared by their bits,
// so a NaN matches a NaN with the same bits, which == would deny, and 0.0 does not match -0.0,
// which == would accept.
inline bool Same(const Value& a, const Value& b) {
    // This check also makes the std::get<float>(b) below valid, since by then b is known to hold
    // the same alternative as a.
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a))
        return platform::BitCast<uint32_t>(*fa) == platform::BitCast<uint32_t>(std::get<float>(b));
    return a == b;
}

// Text for failure messages. The number in brackets is the full length in bytes, while at most 40
// bytes of the text are shown: a 50-byte string prints as string(50) with its first 40 bytes and
// an ellipsis.
inline std::string Describe(const Value& v) {
    if (const int* i = std::get_if<int>(&v)) return "int " + std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) return "float " + std::to_string(*f);
    const std::string& s = std::get<std::string>(v);
    return "string(" + std::to_string(s.size()) + ") \"" + s.substr(0, 40) + (s.size() > 40 ? "...\"" : "\"");
}

// The alternative held by v picks the setter, and the setter's own result is handed back so that a
// test can check the write.
inline bool Put(platform::SettingsStore& store, const std::string& key, const Value& v) {
    if (const int* i = std::get_if<int>(&v)) return store.SetInt(key, *i);
    if (const float* f = std::get_if<float>(&v)) return store.SetFloat(key, *f);
    return store.SetString(key, std::get<std::string>(v));
}

// The key reads as v through its own getter and as the default through the others.
inline void ExpectHolds(const platform::SettingsStore& store, const std::string& key, const Value& v) {
    // The trace is attached to each failure reported from here to the end of the function, so a
    // caller looping over many keys can tell which one failed.
    SCOPED_TRACE("key '" + key + "' expecting " + Describe(v));
    EXPECT_TRUE(store.HasKey(key));
    Value got;
    if (std::holds_alternative<int>(v)) {
        got = store.GetInt(key);
    } else if (std::holds_alternative<float>(v)) {
        got = store.GetFloat(key);
    } else {
        got = store.GetString(key);
    }
    EXPECT_TRUE(Same(got, v)) << "got " << Describe(got);
    if (!std::holds_alternative<int>(v)) {
        EXPECT_EQ(store.GetInt(key), 0);
    }
    if (!std::holds_alternative<float>(v)) {
        // Comparing bits demands exactly +0.0; a plain == would also let -0.0 pass.
        EXPECT_EQ(platform::BitCast<uint32_t>(store.GetFloat(key)), 0u);
    }
    if (!std::holds_alternative<std::string>(v)) {
        EXPECT_EQ(store.GetString(key), "");
    }
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
// string, just like an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Old content is dropped first, so writing fewer bytes leaves no tail of the earlier file. The
// stream closes on return, which flushes the bytes before the caller goes on.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A second connection to the file, independent of the store under test. It leaves the WAL as it
// finds it so the next opener still has to recover it.
class RawDb {
public:
    // Without create, a missing file is a test failure instead of a new empty database.
    explicit RawDb(const std::string& path, bool create = false) {
        int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "raw open of " << path << ": " << sqlite3_errmsg(db_);
            // SQLite usually hands out a handle even when opening fails. It carries the error text
            // read above and still has to be closed. Setting db_ to null afterwards keeps the
            // destructor from closing it again, as closing null does nothing.
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        // By default the last connection to close copies the WAL into the database and deletes it;
        // this setting turns that off for this handle.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ~RawDb() { sqlite3_close(db_); }
    // The object owns the handle, so a copy would close it a second time.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    sqlite3* get() const { return db_; }

    // A failing statement is recorded as a non-fatal test failure and also returned as false, so
    // the caller decides whether to carry on.
    bool Exec(const std::string& sql) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) ADD_FAILURE() << sql << ": " << (msg ? msg : "?");
        // SQLite allocates the message, so it must be released with its own free function, which
        // accepts null.
        sqlite3_free(msg);
        return rc == SQLITE_OK;
    }

    // Gives the first row of the check, which is "ok" for a sound database and otherwise the first
    // problem found. If no row comes back, the connection's error text is returned instead.
    std::string IntegrityCheck() {
        sqlite3_stmt* st = nullptr;
        std::string result = "no result";
        if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            result = sqlite3_errmsg(db_);
        // The column text belongs to the statement, so it has to be copied into result before this
        // call.
        sqlite3_finalize(st);
        return result;
    }

    bool HasSettingsTable() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_schema WHERE name = 'settings'", -1, &st, nullptr);
        bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    }

    // Every row decoded by its kind column: 0 int, 1 float (NULL is NaN), 2 string.
    std::map<std::string, Value> ReadAll() {
        std::map<std::string, Value> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM settings", -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "raw select: " << sqlite3_errmsg(db_);
            return rows;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Taking pointer and byte count, not a C string, keeps keys with embedded zero bytes
            // whole. SQLite returns a null pointer for a zero-length value, hence the fallback to
            // "" with length 0.
            const char* k = reinterpret_cast<const char*>(sqlite3_column_blob(st, 0));
            std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            int kind = sqlite3_column_int(st, 1);
            if (kind == 0) {
                rows[key] = sqlite3_column_int(st, 2);
            } else if (kind == 1) {
                // SQLite stores a NaN as NULL, and reading that NULL as a double would give 0.0,
                // so the column type is checked first.
                rows[key] = sqlite3_column_type(st, 2) == SQLITE_NULL
                                ? std::nanf("")
                                : static_cast<float>(sqlite3_column_double(st, 2));
            } else {
                const char* s = reinterpret_cast<const char*>(sqlite3_column_blob(st, 2));
                rows[key] = std::string(s ? s : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
            }
        }
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace store_test
