// --keydrive: a map index lands in the options; anything else is refused with one short line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_options.h"

namespace {

// Runs the option parser on a made-up command line and keeps its result, exit code, message and
// options together for the checks. Without the option keydrive stays at -1, which no accepted
// index can equal.
struct Parsed {
    bool ok;
    int exit;
    std::string message;
    velmor::AppOptions options;
};

// The program name goes in before the pointers are taken, because inserting moves the strings that
// argv points into.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "velmor-offroad");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    Parsed p{};
    p.ok = velmor::ParseOptions(static_cast<int>(argv.size()), argv.data(), p.options, p.exit, p.message);
    return p;
}

TEST(KeyDriveOption, AMapIndexLandsInTheOptions) {
    EXPECT_EQ(Parse({}).options.keydrive, -1);
    EXPECT_EQ(Parse({"--keydrive", "0"}).options.keydrive, 0);
    EXPECT_EQ(Parse({"--keydrive", "3"}).options.keydrive, 3);
}

TEST(KeyDriveOption, AnythingElseIsRefused) {
    for (const char* bad : {"-1", "x", "1001", "2:1", ""}) {
        const Parsed p = Parse({"--keydrive", bad});
        EXPECT_FALSE(p.ok) << bad;
        EXPECT_EQ(p.exit, 2) << bad;
        EXPECT_EQ(p.message, std::string("--keydrive: expected a map index from 0 to 1000, found ") + bad);
    }
}

}  // namespace
