// One game per data folder: the lock is held for the life of the holder, a second holder is
// refused with the folder (and the holder's process) named, and the real game started twice on
// one folder leaves the first one's coins alone.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/store/data_dir.h"
#include "store_test_util.h"

extern char** environ;

namespace {

using platform::DataDirLock;
using store_test::ReadFile;
using store_test::TempDir;

TEST(DataDirLock, OneHolderAtATimeAndTheOthersAreToldWho) {
    TempDir a, b;
    std::string error;
    auto first = DataDirLock::Acquire(a.path().string(), error);
    ASSERT_NE(first, nullptr) << error;
    // Another folder is independent.
    auto other = DataDirLock::Acquire(b.path().string(), error);
    EXPECT_NE(other, nullptr) << error;

    // Refused while held, even from this process (the lock belongs to the open file).
    error.clear();
    EXPECT_EQ(DataDirLock::Acquire(a.path().string(), error), nullptr);
    EXPECT_NE(error.find("the data folder '" + a.path().string() + "' is in use by another running game"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << error;

    // A process holding nothing sees it too.
    pid_t child = fork();
    if (child == 0) {
        std::string e;
        _exit(DataDirLock::Acquire(a.path().string(), e) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.reset();
    EXPECT_NE(DataDirLock::Acquire(a.path().string(), error), nullptr) << "released with its holder";
}

TEST(DataDirLock, TheProcessHoldIsKeptAcrossCallsAndMovesWithTheFolder) {
    TempDir a, b;
    std::string error;
    ASSERT_TRUE(platform::HoldDataDirForProcess(a.path().string(), error)) << error;
    EXPECT_TRUE(platform::HoldDataDirForProcess(a.path().string() + "/", error)) << "the same folder again";
    EXPECT_EQ(DataDirLock::Acquire(a.path().string(), error), nullptr);
    ASSERT_TRUE(platform::HoldDataDirForProcess(b.path().string(), error)) << error;
    EXPECT_NE(DataDirLock::Acquire(a.path().string(), error), nullptr) << "the earlier folder is let go";
    EXPECT_EQ(DataDirLock::Acquire(b.path().string(), error), nullptr);
}

// ---------------------------------------------------------------- two games, one folder

struct Game {
    pid_t pid = -1;
    std::string out;  // stdout and stderr, one file
};

Game StartGame(const std::string& dataDir, const std::string& script, const std::string& out) {
    Game g;
    g.out = out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> args = {VELMOR_GAME,  "--headless", "--seed",   "1",
                                     "--data-dir", dataDir,      "--script", script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&g.pid, VELMOR_GAME, &actions, nullptr, argv.data(), environ) != 0) g.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return g;
}

int WaitGame(const Game& g) {
    int status = 0;
    if (g.pid <= 0 || waitpid(g.pid, &status, 0) != g.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The stored coins as another reader sees them; -1 while there are none.
int StoredCoins(const std::string& db) {
    if (!std::filesystem::exists(db)) return -1;
    sqlite3* raw = nullptr;
    int coins = -1;
    if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(raw, 1000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT value FROM settings WHERE key = 'TotalCoins'", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            coins = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return coins;
}

TEST(TwoGamesOneDataFolder, TheSecondExitsNamingTheFolderAndTheFirstOnesCoinsStay) {
    TempDir work;
    const std::string data = (work.path() / "data").string();
    const std::string first = work.File("first.txt"), second = work.File("second.txt");
    // The first game earns its coins and plays on; the second would overwrite them.
    std::ofstream(first) << "store int TotalCoins 800\nframes 1000000\n";
    std::ofstream(second) << "store int TotalCoins 5\n";

    Game a = StartGame(data, first, work.File("first.log"));
    ASSERT_GT(a.pid, 0) << "cannot start " << VELMOR_GAME;
    const std::string db = platform::SettingsPath(data);
    // Waits for another process, not for the engine: the first game is running on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (StoredCoins(db) != 800 && std::chrono::steady_clock::now() < deadline &&
           waitpid(a.pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(StoredCoins(db), 800) << ReadFile(a.out);

    Game b = StartGame(data, second, work.File("second.log"));
    EXPECT_EQ(WaitGame(b), 1);
    const std::string said = ReadFile(b.out);
    EXPECT_NE(said.find("the data folder '" + data + "' is in use by another running game (process " +
                        std::to_string(a.pid) + ")"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("--data-dir"), std::string::npos) << said;

    EXPECT_EQ(waitpid(a.pid, nullptr, WNOHANG), 0) << "the first game is still running";
    kill(a.pid, SIGKILL);
    WaitGame(a);
    EXPECT_EQ(StoredCoins(db), 800) << "every coin of the first game is stored";
}

}  // namespace
