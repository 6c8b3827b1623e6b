/*
 * Checks where the data folder is placed and what happens when it cannot be created. Environment
 * variables are swapped for the length of a scope and pointed into a temporary folder, so the
 * user's real home is not touched. The expected paths are then compared with the folders found on
 * disk.
 */
#include "platform/store/data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "platform/core/log.h"
#include "store_test_util.h"

namespace {

using store_test::TempDir;

// Sets or clears an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before the change, because setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDirTest, FollowsXdgDataHomeOrFallsBackToHome) {
    TempDir tmp;
    const std::string home = tmp.File("home");
    const std::string xdg = tmp.File("xdg");
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"absolute XDG_DATA_HOME", xdg, xdg + "/velmor-offroad"},
        {"unset", std::nullopt, home + "/.local/share/velmor-offroad"},
        {"empty", std::string(), home + "/.local/share/velmor-offroad"},
        {"relative is ignored", std::string("relative/data"), home + "/.local/share/velmor-offroad"},
    };
    ScopedEnv homeEnv("HOME", home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg);
        std::string dir = platform::DefaultDataDir();
        EXPECT_EQ(dir, c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(dir));
        EXPECT_EQ(platform::SettingsPath(dir), c.expected + "/settings.db");
    }
    // The relative value must not have left a folder in the working directory.
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST(DataDirTest, FileInTheWayIsReportedNotThrown) {
    TempDir tmp;
    const std::string blocker = tmp.File("blocker");
    store_test::WriteFile(blocker, "x");
    platform::SetLogEcho(false);
    platform::LogCapture log;
    EXPECT_FALSE(platform::EnsureDataDir(blocker));
    // A plain file cannot hold a folder, so this fails too, making two messages in the log.
    EXPECT_FALSE(platform::EnsureDataDir(blocker + "/inner"));
    EXPECT_EQ(log.Count("cannot be created"), 2u);
    EXPECT_TRUE(platform::EnsureDataDir(tmp.File("new/nested")));
    EXPECT_TRUE(std::filesystem::is_directory(tmp.File("new/nested")));
    platform::SetLogEcho(true);
}

}  // namespace
