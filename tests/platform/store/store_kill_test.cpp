// A writer process is killed with SIGKILL at random points of its write loop, many times over the
// same file. After every kill the file must pass SQLite's integrity check and hold every write the
// writer had acknowledged (plus at most the one it was in the middle of).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kill_plan.h"
#include "platform/core/log.h"
#include "store_test_util.h"

extern char** environ;

namespace {

using store_test::Describe;
using store_test::PlanWrite;
using store_test::RawDb;
using store_test::Same;
using store_test::TempDir;
using store_test::Value;

using Model = std::map<std::string, Value>;

struct RunResult {
    std::vector<int32_t> acks;
    int status = 0;
};

// Starts the writer, lets it acknowledge killAfter writes, kills it and collects every ack it sent.
RunResult RunAndKill(const std::string& path, int round, int killAfter) {
    RunResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string roundArg = std::to_string(round);
    char* argv[] = {const_cast<char*>(STORE_KILL_WRITER), const_cast<char*>(path.c_str()), roundArg.data(),
                    nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, STORE_KILL_WRITER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        ADD_FAILURE() << "cannot start " << STORE_KILL_WRITER;
        return result;
    }

    std::string pending;
    auto readSome = [&]() {
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, static_cast<size_t>(n));
        while (pending.size() >= sizeof(int32_t)) {
            int32_t ack;
            std::memcpy(&ack, pending.data(), sizeof ack);
            result.acks.push_back(ack);
            pending.erase(0, sizeof ack);
        }
        return true;
    };
    // The writer runs on while we read, so the kill lands wherever it happens to be.
    while (static_cast<int>(result.acks.size()) < killAfter && readSome()) {
    }
    kill(pid, SIGKILL);
    waitpid(pid, &result.status, 0);
    while (readSome()) {
    }
    close(fds[0]);
    return result;
}

std::string Diff(const Model& expected, const Model& got) {
    std::string out;
    for (const auto& [key, value] : expected) {
        auto it = got.find(key);
        if (it == got.end())
            out += "\n  missing '" + key + "' = " + Describe(value);
        else if (!Same(it->second, value))
            out += "\n  '" + key + "' is " + Describe(it->second) + ", expected " + Describe(value);
    }
    for (const auto& [key, value] : got)
        if (!expected.count(key)) out += "\n  unexpected '" + key + "' = " + Describe(value);
    return out;
}

TEST(SettingsStoreKillTest, AcknowledgedWritesSurviveSigkill) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    constexpr int kRounds = 80;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> killAfter(0, 400);

    Model model;  // what the file must hold after the acknowledged writes of every round so far
    int inFlightLanded = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        RunResult run = RunAndKill(path, round, killAfter(rng));
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
            << "writer ended by itself, exit code " << (WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1);
        for (size_t i = 0; i < run.acks.size(); ++i) ASSERT_EQ(run.acks[i], static_cast<int32_t>(i));

        const int acked = static_cast<int>(run.acks.size());
        for (int i = 0; i < acked; ++i) {
            store_test::PlannedWrite w = PlanWrite(round, i);
            model[w.key] = w.value;
        }

        if (!std::filesystem::exists(path)) {
            ASSERT_TRUE(model.empty()) << "the store file vanished";
            continue;  // killed before it first opened the store
        }
        RawDb raw(path);
        ASSERT_EQ(raw.IntegrityCheck(), "ok");
        Model got = raw.HasSettingsTable() ? raw.ReadAll() : Model();
        if (got.size() != model.size() || !Diff(model, got).empty()) {
            // The write after the last ack may have committed before the kill stopped the ack.
            Model withNext = model;
            store_test::PlannedWrite next = PlanWrite(round, acked);
            withNext[next.key] = next.value;
            ASSERT_EQ(Diff(withNext, got), "") << "after " << acked << " acknowledged writes";
            model = std::move(withNext);
            ++inFlightLanded;
        }
    }
    ASSERT_FALSE(model.empty());

    // And the store itself reads it all back after the last kill.
    platform::SetLogEcho(false);
    auto store = platform::SettingsStore::Open(path);
    platform::SetLogEcho(true);
    ASSERT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->size(), model.size());
    for (const auto& [key, value] : model) store_test::ExpectHolds(*store, key, value);
    RecordProperty("in_flight_writes_landed", inFlightLanded);
}

}  // namespace
