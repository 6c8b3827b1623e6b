// The log file: lines reach it, and one it cannot write is said once instead of silently dropped.
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;

namespace {

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed
// comparison and not as a crash.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(LogFile, AFileThatCannotBeWrittenIsSaidOnce) {
    // mkdtemp replaces the X's in place, so the string must be writable, and from then on it holds
    // the real folder name that the expected messages are built from.
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmor-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    // A folder sits where the log file should be, so the parent exists but opening the path for
    // writing fails.
    std::filesystem::create_directory(dir / "folder.log");
    SetLogEcho(false);
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {(dir / "no/such/folder/game.log").string(),
         "cannot write the log file '" + tmpl + "/no/such/folder/game.log' (No such file or directory)"},
        {(dir / "folder.log").string(),
         "cannot write the log file '" + tmpl + "/folder.log' (Is a directory)"},
        // Opens, then takes no line: a full disk.
        {"/dev/full", "writing the log file '/dev/full' failed (No space left on device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh capture for each case keeps the counts from including the case before.
        LogCapture log;
        SetLogFile(c.path);
        Log("one");
        LogWarning("two");
        LogError("three");
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(log.Count("Log: "), 1u) << "said once, not for every line";
        // Three logged lines plus the one complaint make four.
        EXPECT_EQ(log.lines().size(), 4u);
    }
    // A good file afterwards takes every line.
    const std::string good = (dir / "game.log").string();
    // The previous path was a failing one, so this also shows that the failure does not stick to
    // the next file.
    SetLogFile(good);
    Log("kept");
    LogError("also kept");
    SetLogFile("");
    EXPECT_EQ(ReadAll(good), "kept\nError: also kept\n");
    SetLogEcho(true);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
