// The command line: hostile values get one short plain line and status 2; good ones land in
// the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_options.h"

namespace {

using velmor::AppOptions;

// The return value of one ParseOptions call together with the three outputs it fills, so a test
// can check them side by side.
struct Parsed {
    bool ok;
    int exit;
    std::string message;
    AppOptions options;
};

// Takes the arguments by value because it adds the program name in front, as argv[0], and because
// the parser needs writable strings that live through the call.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "velmor-offroad");
    std::vector<char*> argv;
    // Pointers are taken only after the insert above, which may move the strings. The loop goes by
    // reference, since pointers into copies would dangle.
    for (auto& a : args) argv.push_back(a.data());
    Parsed p{};
    p.ok = velmor::ParseOptions(static_cast<int>(argv.size()), argv.data(), p.options, p.exit, p.message);
    return p;
}

TEST(Options, HostileValuesAreRefusedWithAShortMessage) {
    struct Case {
        // Holds an option and its value, in that order; the loop below reads both by index.
        std::vector<std::string> args;
        // A piece that must occur somewhere in the message, so a case can pin just the part it is
        // about, such as "found 99999999999".
        const char* message;
    } cases[] = {
        {{"--memory-mb", "-5"},
         "--memory-mb: expected a whole number of megabytes from 1 to 1048576, found -5"},
        {{"--memory-mb", "0"},
         "--memory-mb: expected a whole number of megabytes from 1 to 1048576, found 0"},
        {{"--memory-mb", "abc"},
         "--memory-mb: expected a whole number of megabytes from 1 to 1048576, found abc"},
        {{"--memory-mb", "99999999999"}, "found 99999999999"},
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 18446744073709551615, found -1"},
        {{"--seed", "99999999999999999999999"},
         "--seed: expected a whole number from 0 to 18446744073709551615"},
        {{"--seed", "12ab"}, "--seed: expected a whole number"},
        {{"--frames", "-1"}, "--frames: expected a whole number from 0 to 10000000, found -1"},
        {{"--frames", "99999999999"}, "--frames: expected a whole number from 0 to 10000000"},
        {{"--race", "0:1:1:99"}, "--race: mode 0 to 2"},
        {{"--race", ""}, "--race needs at least a map index"},
        {{"--race", "0:"}, "--race: '' is not a whole number"},
        {{"--race", "0:1:9"}, "--race: at most 7 opponents"},
        {{"--races", "0"}, "--races: expected a whole number from 1 to 1000000, found 0"},
        {{"--races", "2x"}, "--races: expected a whole number from 1 to 1000000, found 2x"},
        {{"--laps", "100"}, "--laps: expected a whole number from 1 to 99, found 100"},
        {{"--park", "-1"}, "--park: expected a parking level from 0 to 1000 or all, found -1"},
        {{"--park", "ALL"}, "--park: expected a parking level"},
        {{"--park", "1001"}, "--park: expected a parking level"},
        {{"--screenshot", "5"}, "--screenshot: expected T:FILE"},
        {{"--screenshot", "3:"}, "--screenshot: expected T:FILE"},
        {{"--screenshot", "1e9:a.png"}, "--screenshot: expected T:FILE with T in seconds from 0 to 86400"},
        {{"--screenshot", "nan:a.png"}, "--screenshot: expected T:FILE"},
        {{"--screenshot", "-1:a.png"}, "--screenshot: expected T:FILE"},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.args);
        const std::string shown = c.args[0] + " " + c.args[1];
        EXPECT_FALSE(p.ok) << shown;
        EXPECT_EQ(p.exit, 2) << shown;
        EXPECT_NE(p.message.find(c.message), std::string::npos) << shown << ": " << p.message;
        EXPECT_LT(p.message.size(), 120u) << shown << ": " << p.message;
    }
}

// 400 nines must come out as fewer than 140 characters with an ellipsis, so the value is shortened
// rather than printed whole.
TEST(Options, AHugeValueIsCutInTheMessage) {
    Parsed p = Parse({"--memory-mb", std::string(400, '9')});
    EXPECT_FALSE(p.ok);
    EXPECT_LT(p.message.size(), 140u) << p.message;
    EXPECT_NE(p.message.find("..."), std::string::npos);
}

TEST(Options, GoodValuesLandInTheOptions) {
    // Uses values at the edge of their range: the seed is 2^64 - 1, the frame count is 0, and the
    // race asks for 7 opponents, the most the table above allows.
    Parsed p = Parse({"--seed", "18446744073709551615", "--memory-mb", "512", "--frames", "0", "--race",
                      "2:3:7:1", "--screenshot", "2.5:shot.png", "--menu-set", "a"});
    // Stops the test on a failed parse, because the next line dereferences the optional seed.
    ASSERT_TRUE(p.ok) << p.message;
    EXPECT_EQ(*p.options.seed, 18446744073709551615ull);
    EXPECT_EQ(p.options.memoryMb, 512);
    EXPECT_EQ(p.options.frames, 0);
    EXPECT_EQ(p.options.race, "2:3:7:1");
    // The screenshot argument splits at its colon: "2.5:shot.png" gives the time 2.5 and the file
    // shot.png.
    EXPECT_DOUBLE_EQ(p.options.screenshotAt, 2.5);
    EXPECT_EQ(p.options.screenshotFile, "shot.png");
    EXPECT_EQ(p.options.menuSet, "a");
    // An absent seed stays an empty optional, so it can be told from a seed of 0.
    EXPECT_FALSE(Parse({}).options.seed.has_value());
    EXPECT_EQ(Parse({}).options.park, velmor::kNoPark);
    EXPECT_EQ(Parse({"--park", "all"}).options.park, velmor::kParkAll);
    EXPECT_EQ(Parse({"--park", "7"}).options.park, 7);
}

// Both cases return false, because neither should go on to run; only the exit status tells a
// served request (0) from a mistake (2).
TEST(Options, HelpExitsZeroAndUnknownOptionsTwo) {
    Parsed help = Parse({"--help"});
    EXPECT_FALSE(help.ok);
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.message.find("--memory-mb"), std::string::npos);
    Parsed bogus = Parse({"--bogus"});
    EXPECT_FALSE(bogus.ok);
    EXPECT_EQ(bogus.exit, 2);
}

// An empty result means the screenshot is allowed. The same options are changed step by step, so
// each check differs from the one before in a single respect.
TEST(Options, AScreenshotNeedsAWindowRun) {
    AppOptions o;
    EXPECT_EQ(velmor::ScreenshotRefusal(o, false), "");  // none asked for
    o.screenshot = "3:a.png";
    EXPECT_EQ(velmor::ScreenshotRefusal(o, true), "");
    EXPECT_NE(velmor::ScreenshotRefusal(o, false).find("this run is headless"), std::string::npos);
    // A demo run counts as headless even when the second argument is true.
    o.demo = true;
    EXPECT_NE(velmor::ScreenshotRefusal(o, true).find("this run is headless"), std::string::npos);
    // Cleared again so that the last refusal can come only from the script.
    o.demo = false;
    o.script = "play.txt";
    EXPECT_NE(velmor::ScreenshotRefusal(o, true).find("screenshot line"), std::string::npos);
}

// --keydrive takes a map index and nothing else.
TEST(KeyDriveOption, AMapIndexLandsInTheOptions) {
    // -1 stands for not given, since 0 is a real map index.
    EXPECT_EQ(Parse({}).options.keydrive, -1);
    EXPECT_EQ(Parse({"--keydrive", "0"}).options.keydrive, 0);
    EXPECT_EQ(Parse({"--keydrive", "3"}).options.keydrive, 3);
}

TEST(KeyDriveOption, AnythingElseIsRefused) {
    // 1001 is one past the limit, and "2:1" has the shape --race takes but is refused here. The
    // whole message is compared, so an empty value must leave it ending in "found ".
    for (const char* bad : {"-1", "x", "1001", "2:1", ""}) {
        const Parsed p = Parse({"--keydrive", bad});
        EXPECT_FALSE(p.ok) << bad;
        EXPECT_EQ(p.exit, 2) << bad;
        EXPECT_EQ(p.message, std::string("--keydrive: expected a map index from 0 to 1000, found ") + bad);
    }
}

}  // namespace
