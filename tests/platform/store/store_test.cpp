/*
 * Runs SettingsStore against real files in temporary folders and compares what it reports with
 * what another reader finds on disk. The usual path is to open a store, set typed values, destroy
 * it so the file closes, then reopen the path or read it through RawDb. Damage, lock, full-disk
 * and permission tests put the file or process in a bad state first, then check the returned
 * flags, the log lines captured by LogCapture and the bytes left behind. Tests that change process
 * limits or user rights do so in a child process, because those changes would otherwise leak into
 * later tests.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/log.h"
#include "store_test_util.h"

namespace {

using platform::LogCapture;
using platform::SettingsStore;
using store_test::Describe;
using store_test::ExpectHolds;
using store_test::Put;
using store_test::RawDb;
using store_test::ReadFile;
using store_test::Same;
using store_test::TempDir;
using store_test::Value;
using store_test::WriteFile;

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and no settings.db left over from another one.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetLogEcho(false); }
    // The echo switch is a free function and not part of the fixture, so it has to be turned back
    // on for tests outside this class.
    void TearDown() override { platform::SetLogEcho(true); }

    std::string StorePath() const { return dir.File("settings.db"); }
    // Folder entries other than the store itself, e.g. files moved aside.
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            std::string name = e.path().filename().string();
            // The prefix test leaves out settings.db itself and its live companions, such as
            // settings.db-wal. A moved journal whose name begins with the same prefix would be
            // listed too.
            if (name.rfind("settings.db.corrupt-", 0) == 0) names.push_back(name);
        }
        // directory_iterator gives entries in no particular order, so sorting makes the result
        // repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
};

// The type held in the value matters as much as its content: a test expects an int to come back as
// an int, not as an equal float.
struct KeyValue {
    std::string key;
    Value value;
};

// Keys and values that trip up string building, type conversion or text handling.
std::vector<KeyValue> AwkwardPairs() {
    // Every key must be distinct, since tests compare the list's size with the row count. Strings
    // with an embedded NUL need explicit lengths: "nul", the NUL and "inside" make 3 + 1 + 6 = 10.
    // The accented key is split into pieces because a hex escape swallows following hex digits, so
    // "c" or "de" would join the escape before it. NaN is unequal to itself and -0.0f equals 0.0f,
    // so plain == could not check those two.
    return {
        {"Volume", 0.75f},
        {"volume", 3},
        {"VOLUME", "loud"},
        {"", "value under the empty key"},
        {"it's \"quoted\"", std::string("x'); DROP TABLE settings; --")},
        {"Robert'); DROP TABLE settings;--", 7},
        {"?1 :a @b $c %s", INT_MIN},
        {"max", INT_MAX},
        {"zero int", 0},
        {"empty string", ""},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
        {"\xc3\xbc"
         "n"
         "\xc3\xaf"
         "c"
         "\xc3\xb8"
         "de \xf0\x9f\x9a\x97",
         "\xc3\xbc"},
        {"bad utf8 \xff\xfe", std::string("\xc3\x28\xff")},
        {"line\nbreak\ttab", "multi\nline"},
        {"neg zero", -0.0f},
        {"inf", std::numeric_limits<float>::infinity()},
        {"-inf", -std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"max float", FLT_MAX},
        {"long string", std::string(100000, 'x') + "end"},
    };
}

TEST_F(SettingsStoreTest, AwkwardKeysAndValuesAreCommittedAtOnceAndSurviveRestart) {
    const auto pairs = AwkwardPairs();
    {
        // The inner scope ends the store's life before the reopen below, so the second half
        // depends on the file and not on memory.
        auto store = SettingsStore::Open(StorePath());
        ASSERT_TRUE(store->IsPersistent());
        RawDb reader(StorePath());
        for (const auto& [key, value] : pairs) {
            SCOPED_TRACE("key '" + key + "'");
            EXPECT_TRUE(Put(*store, key, value));
            ExpectHolds(*store, key, value);
            // Another connection sees the value while the store is still open: it was committed.
            auto rows = reader.ReadAll();
            // Stops here if the row is absent, because rows[key] on the next line would insert a
            // default value and hide the real failure.
            ASSERT_TRUE(rows.count(key));
            EXPECT_TRUE(Same(rows[key], value)) << "file holds " << Describe(rows[key]);
        }
        // Equal counts show that no two keys were merged, for example "Volume", "volume" and
        // "VOLUME" through a comparison that ignores case.
        EXPECT_EQ(reader.ReadAll().size(), pairs.size());
    }
    auto reopened = SettingsStore::Open(StorePath());
    EXPECT_EQ(reopened->size(), pairs.size());
    for (const auto& [key, value] : pairs) ExpectHolds(*reopened, key, value);
}

TEST_F(SettingsStoreTest, UnwrittenKeysReadAsDefaultsAndKeysAreExact) {
    auto store = SettingsStore::Open(StorePath());
    ASSERT_TRUE(store->SetInt("Gold", 250));
    // Each spelling misses "Gold" in one way: case, a space at either end, a missing letter or an
    // added newline. A lookup that trims, folds case or matches prefixes would return 250 for one
    // of them.
    for (const char* other : {"gold", "GOLD", "Gold ", " Gold", "Gol", "Gold\n", "never written"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(store->HasKey(other));
        EXPECT_EQ(store->GetInt(other), 0);
        EXPECT_EQ(store->GetFloat(other), 0.0f);
        EXPECT_EQ(store->GetString(other), "");
    }
    EXPECT_EQ(store->GetInt("Gold"), 250);
}

// Tries every ordered pair of different types, 3 * 2 = 6 keys, named like "key 0->1" for int to
// float. Each key is set twice, and only the second value and type may remain, both in the open
// store and after a restart.
TEST_F(SettingsStoreTest, SettingAnotherTypeReplacesTheValueAndItsType) {
    const std::vector<Value> samples = {42, 2.5f, std::string("text")};
    std::vector<KeyValue> finals;
    {
        auto store = SettingsStore::Open(StorePath());
        for (size_t from = 0; from < samples.size(); ++from) {
            for (size_t to = 0; to < samples.size(); ++to) {
                if (from == to) continue;
                std::string key = "key " + std::to_string(from) + "->" + std::to_string(to);
                ASSERT_TRUE(Put(*store, key, samples[from]));
                ASSERT_TRUE(Put(*store, key, samples[to]));
                ExpectHolds(*store, key, samples[to]);
                finals.push_back({key, samples[to]});
            }
        }
    }
    auto reopened = SettingsStore::Open(StorePath());
    EXPECT_EQ(reopened->size(), finals.size());
    for (const auto& [key, value] : finals) ExpectHolds(*reopened, key, value);
    // Reads the rows without going through the store, so a leftover row or a stale type in the
    // file cannot be hidden by the store's own loading.
    RawDb raw(StorePath());
    auto rows = raw.ReadAll();
    ASSERT_EQ(rows.size(), finals.size());
    for (const auto& [key, value] : finals) EXPECT_TRUE(Same(rows[key], value)) << key;
}

TEST_F(SettingsStoreTest, RepeatedSetsKeepTheLastValue) {
    {
        auto store = SettingsStore::Open(StorePath());
        // The loop ends on i = 49, and 49 % 7 is 0, so the first set of 3 below is a real change
        // and the second one repeats the stored value. Both must report success.
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(store->SetInt("Laps", i % 7));
        ASSERT_TRUE(store->SetInt("Laps", 3));
        ASSERT_TRUE(store->SetInt("Laps", 3));
    }
    EXPECT_EQ(SettingsStore::Open(StorePath())->GetInt("Laps"), 3);
}

// Builds a real store with enough rows to span several pages.
std::string BuildRealStore(const std::string& path) {
    {
        // The store must be closed before the bytes are read. In write-ahead-log mode recent rows
        // may still sit in the -wal file, and closing the last connection moves them into the main
        // file. The 300 values of 200 characters come to 60,000 bytes of text.
        auto store = SettingsStore::Open(path);
        for (int i = 0; i < 300; ++i)
            store->SetString("key " + std::to_string(i), std::string(200, 'a' + i % 26));
    }
    return ReadFile(path);
}

// One way to spoil a store file. The name labels failures, and make runs on a path in an empty
// folder before the store is opened there.
struct CorruptCase {
    const char* name;
    // Leaves an unusable store at the path (and maybe a stale journal beside it).
    std::function<void(const std::string& path)> make;
};

// Each case goes through the same steps: spoil the file, remember its bytes, open the store, write
// one value, find the moved file and reopen. The data must be kept aside unchanged while the path
// gets a working empty store.
TEST_F(SettingsStoreTest, UnusableFileIsMovedAsideAndAFreshStoreStarts) {
    const std::vector<CorruptCase> cases = {
        {"plain text",
         [](const std::string& p) { WriteFile(p, std::string(50, 'x') + "\nnot a database\n"); }},
        {"random bytes",
         [](const std::string& p) {
             std::string bytes(8192, '\0');
             uint32_t x = 12345;
             // A fixed seed gives the same bytes on every run. The unsigned multiplication wraps
             // by definition, and the shift keeps the top 8 of the 32 bits for each byte.
             for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
             WriteFile(p, bytes);
         }},
        {"header then garbage",
         [](const std::string& p) {
             // The signature is 16 bytes including its final NUL, hence the explicit length, and
             // 16 + 4080 fills 4096 bytes. The file looks like SQLite at first glance and fails
             // only when the rest is read.
             WriteFile(p, std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a'));
         }},
        {"damaged pages",
         [](const std::string& p) {
             std::string bytes = BuildRealStore(p);
             // Overwrites bytes 8192 to 16383 and leaves the start of the file intact, so a look
             // at the header alone would not reveal the damage.
             for (size_t i = 4096 * 2; i < 4096 * 4 && i < bytes.size(); ++i) bytes[i] = '\x55';
             WriteFile(p, bytes);
         }},
        {"truncated",
         [](const std::string& p) {
             std::string bytes = BuildRealStore(p);
             // Half of a whole number of pages falls on a page boundary or in the middle of a
             // page. The extra 100 bytes make sure the cut is inside a page either way.
             WriteFile(p, bytes.substr(0, bytes.size() / 2 + 100));
         }},
        {"table of that name with other columns",
         [](const std::string& p) {
             RawDb raw(p, true);
             // This is a healthy database that passes an integrity check. Only the column names
             // show that the store cannot use it.
             raw.Exec("CREATE TABLE settings (name TEXT, v INTEGER); INSERT INTO settings VALUES ('a', 1)");
         }},
        {"another program's database",
         [](const std::string& p) {
             RawDb raw(p, true);
             // Also a healthy file, but with no settings table and a user_version other than
             // SQLite's default of 0. That separates it from an empty database, which would count
             // as a fresh store.
             raw.Exec("CREATE TABLE scores (x); PRAGMA user_version = 5");
         }},
        {"garbage beside a leftover journal",
         [](const std::string& p) {
             WriteFile(p, std::string(4096, '\x01'));
             // SQLite finds a write-ahead log by its name, so a leftover one must not end up being
             // applied to the fresh store created at the same path.
             WriteFile(p + "-wal", "leftover journal");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const std::string path = caseDir.File("settings.db");
        c.make(path);
        // Must be read before Open, which puts a new database at this path.
        const std::string original = ReadFile(path);
        {
            LogCapture log;
            auto store = SettingsStore::Open(path);
            EXPECT_TRUE(store->IsPersistent());
            EXPECT_EQ(store->size(), 0u);
            EXPECT_FALSE(store->HasKey("stale"));
            EXPECT_EQ(log.Count("moved it to"), 1u);
            EXPECT_TRUE(log.Contains(path)) << (log.lines().empty() ? "" : log.lines().front());
            // The log line must stay a single line whatever the path or the error text contains.
            for (const std::string& line : log.lines()) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            EXPECT_TRUE(store->SetInt("fresh", 9));
        }
        std::vector<std::string> aside;
        for (const auto& e : std::filesystem::directory_iterator(caseDir.path())) {
            std::string name = e.path().filename().string();
            // Names containing "-wal" are left out so that the count of one refers to the main
            // file, even if its journal was moved along with it.
            if (name.rfind("settings.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos)
                aside.push_back(e.path().string());
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(ReadFile(aside[0]) == original) << "the moved file keeps the original bytes";

        LogCapture log;
        auto reopened = SettingsStore::Open(path);
        // The replacement must be recognised as a valid store. Otherwise every start would move it
        // aside again and lose the progress saved since.
        EXPECT_EQ(log.Count("moved it to"), 0u);
        EXPECT_EQ(reopened->GetInt("fresh"), 9);
        EXPECT_EQ(reopened->size(), 1u);
    }
}

TEST_F(SettingsStoreTest, SecondCorruptionGetsItsOwnAsideName) {
    WriteFile(StorePath(), "first bad file");
    // The returned store is a temporary and is destroyed at the end of this statement, so the
    // fresh file is closed before the next line overwrites it.
    SettingsStore::Open(StorePath());
    WriteFile(StorePath(), "second bad file");
    auto store = SettingsStore::Open(StorePath());
    EXPECT_TRUE(store->IsPersistent());
    auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadFile(dir.File(aside[0])), ReadFile(dir.File(aside[1]))};
    // Aside names need not sort in the order the files were moved, so the contents are compared as
    // a set.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad file", "second bad file"}));
}

// SQLite treats a zero-length file as a new database. Moving it aside would raise a false alarm
// about data that never existed.
TEST_F(SettingsStoreTest, EmptyFileIsAFreshStoreNotACorruptOne) {
    WriteFile(StorePath(), "");
    LogCapture log;
    auto store = SettingsStore::Open(StorePath());
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(log.Count("Error"), 0u);
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_TRUE(store->SetFloat("Sensitivity", 1.5f));
    store.reset();
    EXPECT_EQ(SettingsStore::Open(StorePath())->GetFloat("Sensitivity"), 1.5f);
}

TEST_F(SettingsStoreTest, UnopenablePathFallsBackToMemoryWithoutTouchingIt) {
    // A folder where the file should be: not corrupt, so nothing is moved.
    std::filesystem::create_directory(StorePath());
    LogCapture log;
    auto store = SettingsStore::Open(StorePath());
    EXPECT_FALSE(store->IsPersistent());
    // An empty path goes with a store that has no file behind it, even though Open was given a
    // path.
    EXPECT_EQ(store->path(), "");
    EXPECT_EQ(log.Count("kept in memory only"), 1u);
    EXPECT_EQ(log.Count("moved it to"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(StorePath()));
    EXPECT_TRUE(AsideFiles().empty());
    store->SetString("Name", "Ana");
    EXPECT_EQ(store->GetString("Name"), "Ana");
}

TEST_F(SettingsStoreTest, MissingParentFoldersAreCreated) {
    const std::string path = dir.File("a/b/c/settings.db");
    {
        auto store = SettingsStore::Open(path);
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_EQ(store->path(), path);
        store->SetInt("x", 1);
    }
    EXPECT_EQ(SettingsStore::Open(path)->GetInt("x"), 1);
}

// Covers a persistent store whose write fails for a while. Memory takes the new value at once, the
// call returns false, and the store must remember that the file is behind.
TEST_F(SettingsStoreTest, FailedWriteIsLoggedKeptInMemoryAndRetriedOnTheNextSet) {
    auto store = SettingsStore::Open(StorePath());
    ASSERT_TRUE(store->SetInt("Gold", 1));
    RawDb other(StorePath());
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));  // holds the write lock past the busy timeout
    {
        LogCapture log;
        EXPECT_FALSE(store->SetInt("Gold", 500));
        EXPECT_EQ(store->GetInt("Gold"), 500);
        EXPECT_EQ(log.Count("saving 'Gold'"), 1u);
    }
    ASSERT_TRUE(other.Exec("ROLLBACK"));
    // Shows the file still at 1 while memory says 500, which is the gap the next set has to close.
    EXPECT_TRUE(std::get<int>(other.ReadAll()["Gold"]) == 1);
    // Same value again: the file does not have it yet, so it must be written, not skipped.
    EXPECT_TRUE(store->SetInt("Gold", 500));
    EXPECT_EQ(std::get<int>(other.ReadAll()["Gold"]), 500);
    EXPECT_TRUE(store->SetInt("Other", 2));
    store.reset();
    auto reopened = SettingsStore::Open(StorePath());
    EXPECT_EQ(reopened->GetInt("Gold"), 500);
    EXPECT_EQ(reopened->GetInt("Other"), 2);
}

// The child writes "before" at the normal limit, then lowers the soft limit to 64 * 1024 = 65536
// bytes. SIGXFSZ is ignored because its default action would kill the process; ignored, it lets
// the oversized write fail with an error. The hard limit is untouched, so the soft one can be
// raised again without special rights.
TEST_F(SettingsStoreTest, FullDiskFailsTheWriteAndTheStoreRecoversAfterwards) {
    const std::string path = StorePath();
    // At 300,000 bytes the value cannot fit under the 65,536-byte limit, however the pages are
    // laid out.
    const std::string big(300000, 'b');
    // Runs in a child: the file-size limit stands in for a full disk without touching this process.
    EXPECT_EXIT(
        {
            platform::SetLogEcho(false);
            int code = 0;
            {
                auto store = SettingsStore::Open(path);
                if (!store->SetInt("before", 1)) code |= 1;
                signal(SIGXFSZ, SIG_IGN);
                rlimit lim{};
                getrlimit(RLIMIT_FSIZE, &lim);
                rlimit small = lim;
                small.rlim_cur = 64 * 1024;
                setrlimit(RLIMIT_FSIZE, &small);
                platform::LogCapture log;
                if (store->SetString("big", big)) code |= 2;
                if (store->GetString("big") != big) code |= 4;
                if (!log.Contains("saving 'big'")) code |= 8;
                // Every later set fails too, quietly: the first line said it.
                if (store->SetString("missed", big)) code |= 64;
                if (log.Count("progress will not be saved") != 1 || log.lines().size() != 1) code |= 128;
                setrlimit(RLIMIT_FSIZE, &lim);
                if (!store->SetInt("after", 2)) code |= 16;
                if (!log.Contains("works again")) code |= 256;
                if (!store->SetString("big", big)) code |= 32;
            }
            _exit(code);
        },
        ::testing::ExitedWithCode(0), "");
    // The child has exited by now, so whatever is read here came from the file and not from its
    // memory.
    auto store = SettingsStore::Open(path);
    EXPECT_EQ(store->GetInt("before"), 1);
    EXPECT_EQ(store->GetInt("after"), 2);
    EXPECT_EQ(store->GetString("big"), big);
    EXPECT_EQ(store->GetString("missed"), big) << "saved once there was room, though never set again";
    RawDb raw(path);
    // Writes that broke off at the limit must not leave half-written pages behind.
    EXPECT_EQ(raw.IntegrityCheck(), "ok");
}

TEST_F(SettingsStoreTest, RowsThisVersionCannotReadAreSkippedWithAWarning) {
    // The temporary store closes at the end of the statement, so the rows below are added to a
    // finished file.
    SettingsStore::Open(StorePath())->SetInt("good", 1);
    {
        RawDb raw(StorePath());
        // 1099511627776 is 2^40, far above the int maximum of 2147483647, so cutting it down to an
        // int would give a wrong number. Both rows must be skipped one by one: the good row still
        // loads and the file is not treated as corrupt.
        raw.Exec("INSERT INTO settings VALUES ('future kind', 9, 'x'), ('too big', 0, 1099511627776)");
    }
    LogCapture log;
    auto store = SettingsStore::Open(StorePath());
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->GetInt("good"), 1);
    EXPECT_FALSE(store->HasKey("future kind"));
    EXPECT_FALSE(store->HasKey("too big"));
    EXPECT_EQ(log.Count("Warning: Settings: 'future kind'"), 1u);
    EXPECT_EQ(log.Count("Warning: Settings: 'too big'"), 1u);
    EXPECT_TRUE(AsideFiles().empty());
}

// Runs `body` in a child process that cannot write what it does not own (root gives up its
// rights first, as a player's game never has them); its exit code is the result.
int RunUnprivileged(const std::filesystem::path& owned, const std::function<int()>& body) {
    // The body runs in a forked copy, so its user, limits and signal settings vanish with it.
    // Changes to files and their permissions stay, and the caller has to undo them.
    pid_t pid = fork();
    if (pid == 0) {
        // Root ignores permission bits, so the read-only cases would test nothing without giving
        // up those rights.
        if (geteuid() == 0) {
            std::error_code ec;
            // The files must change owner while the process is still root. The new user needs to
            // own them to read them and to change their permissions in the body.
            for (const auto& e : std::filesystem::recursive_directory_iterator(owned, ec))
                if (lchown(e.path().c_str(), 65534, 65534) != 0) _exit(100);
            // The group goes before the user, because after setuid the process no longer has the
            // right to change its group.
            if (chown(owned.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(101);
        }
        // _exit ends the child right here. Returning would run the rest of the test twice and
        // destroy the copied fixture, along with the folder the parent still uses.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 200 is above 127, the sum of all the bits the caller's body can return, so death by a signal
    // cannot look like a failed check.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(SettingsStoreTest, ReadOnlyOrFullFolderKeepsTheSavedValuesAndSaysOnceThatNothingIsSaved) {
    namespace fs = std::filesystem;
    // Read and execute let the folder be listed and its files reached by name. Without write no
    // entry can be created, so SQLite cannot add the journal or -wal file it needs for writing.
    const fs::perms readOnlyDir = fs::perms::owner_read | fs::perms::owner_exec;
    const fs::perms readOnlyFile = fs::perms::owner_read;
    struct Case {
        const char* name;
        bool rollbackJournal;  // the file is not in write-ahead-log mode
        // Runs in the child after it has given up root, just before the store is opened.
        std::function<void(const fs::path& dir, const fs::path& file)> lock;
    } cases[] = {
        {"read-only folder and file", false,
         [&](const fs::path& d, const fs::path& f) {
             fs::permissions(f, readOnlyFile);
             fs::permissions(d, readOnlyDir);
         }},
        {"read-only folder, writable file", false,
         [&](const fs::path& d, const fs::path&) { fs::permissions(d, readOnlyDir); }},
        {"read-only file", false,
         [&](const fs::path&, const fs::path& f) { fs::permissions(f, readOnlyFile); }},
        {"read-only folder, rollback journal", true,
         [&](const fs::path& d, const fs::path&) { fs::permissions(d, readOnlyDir); }},
        {"full disk", false,
         [](const fs::path&, const fs::path&) {
             signal(SIGXFSZ, SIG_IGN);
             rlimit lim{};
             getrlimit(RLIMIT_FSIZE, &lim);
             // One byte is too small for any database page, so every write to a file fails. The
             // limit is not put back because the child exits afterwards.
             lim.rlim_cur = 1;
             setrlimit(RLIMIT_FSIZE, &lim);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const fs::path file = caseDir.File("settings.db");
        {
            auto store = SettingsStore::Open(file.string());
            ASSERT_TRUE(store->SetInt("TotalCoins", 5000));
            ASSERT_TRUE(store->SetString("PlayerName", "Ana"));
        }
        if (c.rollbackJournal) {
            RawDb raw(file.string());
            // The journal mode is recorded in the database file, so the child's later open finds
            // it out of write-ahead-log mode.
            raw.Exec("PRAGMA journal_mode = DELETE");
        }
        // Taken after the journal switch, which itself rewrites part of the file.
        const std::string before = ReadFile(file.string());
        const int code = RunUnprivileged(caseDir.path(), [&] {
            c.lock(caseDir.path(), file);
            platform::SetLogEcho(false);
            LogCapture log;
            auto store = SettingsStore::Open(file.string());
            int bits = 0;
            // The store must report that it is not persistent and still hand out the values it
            // read from the file.
            if (store->IsPersistent()) bits |= 1;
            if (store->GetInt("TotalCoins") != 5000 || store->GetString("PlayerName") != "Ana") bits |= 2;
            // The game plays on: progress counts in memory.
            if (!store->SetInt("TotalCoins", 5100) || store->GetInt("TotalCoins") != 5100) bits |= 4;
            // Sets succeed here because the store has already fallen back to memory. A persistent
            // store whose write fails returns false instead.
            if (!store->SetInt("TotalDiamonds", 10)) bits |= 8;
            // Counted after the open and two sets, so a warning repeated for every set would show
            // up as 2 or more.
            if (log.Count("progress will not be saved") != 1) bits |= 16;
            if (log.Count("Error:") != 1) bits |= 32;
            if (!log.Contains(file.string())) bits |= 64;
            return bits;
        });
        EXPECT_EQ(code, 0) << "1 persistent, 2 values lost, 4/8 sets failed, 16/32 not said once, 64 no path";
        std::error_code ec;
        // Gives the folder back its write permission so it can be used and removed again. The
        // error_code overload reports failure without throwing.
        fs::permissions(caseDir.path(), fs::perms::owner_all, ec);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
        // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary file.
        EXPECT_TRUE(ReadFile(file.string()) == before) << "the file is left as it was";
        // The saved 5000 is expected, not 5100, since the child's progress was in memory only.
        // This open also works normally now that the permissions are back.
        EXPECT_EQ(SettingsStore::Open(file.string())->GetInt("TotalCoins"), 5000);
    }
}

TEST_F(SettingsStoreTest, InMemoryStoreNeedsNoFile) {
    auto store = SettingsStore::InMemory();
    EXPECT_FALSE(store->IsPersistent());
    for (const auto& [key, value] : AwkwardPairs()) {
        EXPECT_TRUE(Put(*store, key, value));
        ExpectHolds(*store, key, value);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(SettingsStoreTest, CurrentStoreIsInMemoryUntilOneIsSet) {
    // The current store is shared by the whole process, so the test first clears whatever may have
    // been set before it.
    SettingsStore::SetCurrent(nullptr);
    EXPECT_FALSE(SettingsStore::Current().IsPersistent());
    SettingsStore::Current().SetInt("scratch", 1);

    // Ownership of the opened store passes to SettingsStore. Values from the scratch store are not
    // carried over into it, as the HasKey check below shows.
    SettingsStore::SetCurrent(SettingsStore::Open(StorePath()));
    EXPECT_TRUE(SettingsStore::Current().IsPersistent());
    EXPECT_EQ(SettingsStore::Current().path(), StorePath());
    EXPECT_FALSE(SettingsStore::Current().HasKey("scratch"));
    SettingsStore::Current().SetString("Player", "Mo");

    // Dropping it closes the file; game code gets a blank in-memory store again.
    SettingsStore::SetCurrent(nullptr);
    EXPECT_FALSE(SettingsStore::Current().IsPersistent());
    EXPECT_FALSE(SettingsStore::Current().HasKey("Player"));
    // Opening the path again shows that "Player" reached the file, although the blank store above
    // knows nothing of it.
    EXPECT_EQ(SettingsStore::Open(StorePath())->GetString("Player"), "Mo");
}

}  // namespace
