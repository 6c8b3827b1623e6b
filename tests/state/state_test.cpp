// Global values, stored keys and the shared text helpers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/store/settings_store.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/ProductSettings.h"
#include "state/StoredKeys.h"

using namespace VelmorGameSet;
using platform::SettingsStore;

namespace {

// Checks the values and helpers that the game's screens share: globals that can be reset and
// reached by name, product settings read from JSON, stored counters and small text functions. The
// globals, the current product settings and the current store are shared by the whole process.
// Tests that change the globals or the current settings therefore put them back at the end, and
// tests that use the store first install an empty one in memory.
TEST(GlobalValues, InitialValuesAndLinks) {
    // One number and one list are changed first, so that the reset has something to undo.
    MyGlobalValues::selectedMap = 7;
    MyGlobalValues::aiPlayerInfo.push_back({"A", "B", 3});
    MyGlobalValues::ResetToInitialValues();
    EXPECT_EQ(MyGlobalValues::selectedMap, 0);
    EXPECT_TRUE(MyGlobalValues::isRacingMode);
    EXPECT_EQ(MyGlobalValues::totalLaps, 1);
    EXPECT_EQ(MyGlobalValues::totalAICars, 5);
    EXPECT_EQ(MyGlobalValues::aiCmplx, 1);
    EXPECT_TRUE(MyGlobalValues::aiPlayerInfo.empty());
    EXPECT_EQ(MyGlobalValues::Rateus, "market://details?id=" + platform::Application::identifier());
    EXPECT_EQ(MyGlobalValues::ppLink, MyGlobalValues::PPolicy);
    // The language and country are joined on with "&", the form for a link that already has a
    // query; the plain link in the parse test below gets "?" instead.
    EXPECT_EQ(MyGlobalValues::moregamesLink, MyGlobalValues::Moregames + "&hl=en&gl=US");
}

TEST(GlobalValues, ReachableByNameThroughTheRegistry) {
    // The names can be looked up only once they are registered, so this comes before FindGlobal.
    RegisterGlobalValues(platform::Registry::Global());
    auto* g = platform::Registry::Global().FindGlobal("totalLaps");
    ASSERT_NE(g, nullptr);
    // The registry takes whole numbers as 64-bit values, while the change has to arrive in the
    // plain global.
    g->set(platform::FieldValue(int64_t{4}));
    EXPECT_EQ(MyGlobalValues::totalLaps, 4);
    // A name is found both on its own, as above, and with its class name in front.
    platform::Registry::Global().FindGlobal("MyGlobalValues.rewardType")->set(platform::FieldValue(std::string("allcars")));
    EXPECT_EQ(MyGlobalValues::rewardType, "allcars");
    EXPECT_EQ(platform::Registry::Global().FindGlobal("isRaceFinish")->kind, platform::FieldKind::Bool);
    MyGlobalValues::ResetToInitialValues();
}

TEST(ProductSettingsTest, ParseKeepsDefaultsForMissingKeysAndRejectsBadValues) {
    ProductSettings s;
    std::string err;
    // One key is given and the rest are absent, so the other fields must still equal those of a
    // newly made ProductSettings.
    EXPECT_TRUE(ProductSettings::Parse(R"({"applicationId": "com.example.x"})", s, err));
    EXPECT_EQ(s.applicationId, "com.example.x");
    EXPECT_EQ(s.privacyPolicy, ProductSettings{}.privacyPolicy);
    ProductSettings before = s;
    // A number where text is expected makes the parse fail. The error names the key, and the field
    // keeps the value it had before the call.
    EXPECT_FALSE(ProductSettings::Parse(R"({"developerPage": 3})", s, err));
    EXPECT_NE(err.find("developerPage"), std::string::npos);
    EXPECT_EQ(s.developerPage, before.developerPage);
    EXPECT_FALSE(ProductSettings::Parse("not json", s, err));
    EXPECT_EQ(WithLanguageAndCountry("https://a.b/dev"), "https://a.b/dev?hl=en&gl=US");
}

TEST(ProductSettingsTest, LoadReadsOnlyASmallRegularFileAndSaysOnceWhyNot) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X characters in place, which is why the template is a writable string
    // and the folder path is taken from it only after the call.
    std::string tmpl = (fs::temp_directory_path() / "velmor-product-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // path is returned.
    auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    // Opening a pipe that has no writer for reading blocks, so Load has to look at the kind of
    // file before it opens it.
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero.json");
    fs::create_directory(dir / "folder.json");
    // Each row pairs a path with the reason expected in the log. The huge file is the limit in
    // spaces plus two braces, so two bytes too long; it would otherwise be valid JSON, which
    // leaves its size as the only ground for refusal.
    struct Case {
        std::string path;
        std::string why;
    } cases[] = {
        {(dir / "missing.json").string(), "no such file"},
        {(dir / "fifo.json").string(), "not a regular file"},  // would hang a plain read
        {(dir / "zero.json").string(), "not a regular file"},  // would never end
        {(dir / "folder.json").string(), "a folder, not a file"},
        {file("huge.json", "{" + std::string(ProductSettings::kMaxFileBytes, ' ') + "}"),
         "larger than 64 KB"},
        {file("broken.json", "{\"applicationId\": "), "expected a JSON object"},
        {file("wrong.json", R"({"storeWebPage": ""})"), "storeWebPage: expected a non-empty string"},
    };
    // Load writes to the shared settings, so they start from the defaults that the loop compares
    // against.
    ProductSettings::Current() = ProductSettings{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        platform::LogCapture log;
        EXPECT_FALSE(ProductSettings::Load(c.path));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("Product settings: " + c.path + ": " + c.why), std::string::npos)
            << log.lines()[0];
        // A refused file must leave the current settings as they were.
        EXPECT_EQ(ProductSettings::Current().applicationId, ProductSettings{}.applicationId);
    }
    EXPECT_TRUE(ProductSettings::Load(file("good.json", R"({"applicationId": "com.example.game",
        "storeWebPage": "https://store.example/app?id="})")));
    EXPECT_EQ(ProductSettings::Current().applicationId, "com.example.game");
    // The id is appended directly to the configured page, so that setting has to end where the id
    // belongs, here after "id=".
    EXPECT_EQ(StoreWebLink("x"), "https://store.example/app?id=x");
    ProductSettings::Current() = ProductSettings{};
    // With an error code, a failed removal is reported there and throws nothing, so cleaning up
    // cannot fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(Keys, IndexedKeysAndStorePatterns) {
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    EXPECT_EQ(Keys::CarUnlock(0), "0CarUnlock");
    EXPECT_EQ(Keys::ParkingLevelUnlock(12), "12ParkingLevelUnlock");
    EXPECT_EQ(Keys::VehicleLockStatus(3), "3VehicleLockStatus");
    // A key written as 0 is present: the first-run default is not written again.
    SettingsStore::Current().SetInt(Keys::SoundStatus, 0);
    EXPECT_EQ(FirstRunInt(Keys::SoundStatus, 1), 0);
    EXPECT_EQ(FirstRunInt(Keys::isAutoRace, 1), 1);
    EXPECT_FLOAT_EQ(FirstRunFloat(Keys::SetMusic, 0.75f), 0.75f);
    EXPECT_EQ(FirstRunString(Keys::PlayerName, "UNTITLED"), "UNTITLED");
    // An absent counter counts as 0, so adding 900 gives 900. The result is the new total, and a
    // negative amount subtracts: 900 - 100 = 800.
    EXPECT_EQ(AddToCounter(Keys::TotalCoins, 900), 900);
    EXPECT_EQ(AddToCounter(Keys::TotalCoins, -100), 800);
    // These two similar names must be different keys. Making one side a string compares the text
    // and not the addresses of two constants.
    EXPECT_NE(std::string(Keys::AllLevels), Keys::AllLvls);
}

// Wallets never wrap round: a payout on a nearly full wallet, or doubling it, stops at the top.
TEST(Keys, CountersSaturate) {
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    constexpr int kMax = std::numeric_limits<int>::max();
    // 2147483600 + 900 would be 853 above the largest int, so the sum is held at the maximum, both
    // in the result and in the store.
    SettingsStore::Current().SetInt(Keys::TotalCoins, 2147483600);
    EXPECT_EQ(AddToCounter(Keys::TotalCoins, 900), kMax);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::TotalCoins), kMax);
    SettingsStore::Current().SetInt(Keys::TotalEarning, 350);
    EXPECT_EQ(DoubleCounter(Keys::TotalEarning), 700);
    // kMax / 2 + 10 is 1073741833; doubled it would pass the maximum by 19.
    SettingsStore::Current().SetInt(Keys::TotalEarning, kMax / 2 + 10);
    EXPECT_EQ(DoubleCounter(Keys::TotalEarning), kMax);
    // The lower end is held in the same way, so a large debt cannot turn into a fortune.
    EXPECT_EQ(SaturatingAdd(std::numeric_limits<int>::min(), -5), std::numeric_limits<int>::min());
}

TEST(Helpers, OrdinalAndClockTexts) {
    struct {
        int n;
        const char* text;
    } ordinals[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {21, "21th"}, {0, "0th"}};
    for (auto& c : ordinals) EXPECT_EQ(OrdinalText(c.n), c.text);
    // 125 s is 2 * 60 + 5, hence "02:05". Minutes are not split into hours, so 6000 s shows three
    // digits, and a negative time is shown as zero.
    struct {
        int s;
        const char* text;
    } clocks[] = {{0, "00:00"}, {5, "00:05"}, {125, "02:05"}, {6000, "100:00"}, {-3, "00:00"}};
    for (auto& c : clocks) EXPECT_EQ(ClockText(c.s), c.text);
    platform::Random::Seed(1);
    // An empty range returns its lower bound.
    EXPECT_EQ(RandomWhole(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        // The upper bound is excluded: results run from 75 to 129.
        int v = RandomWhole(75, 130);
        ASSERT_GE(v, 75);
        ASSERT_LT(v, 130);
    }
}

TEST(Helpers, TwoDigitIndexOfAButtonName) {
    // Exactly the first two characters are read, and whatever follows them is ignored.
    const std::pair<const char*, int> named[] = {
        {"03", 3}, {"01Snow", 1}, {"12", 12}, {"00", 0}, {"99x", 99}};
    for (auto& [name, index] : named) EXPECT_EQ(TwoDigitIndex(name), index) << name;
    // Both characters must be digits. Signs and leading spaces, which the usual number parsers
    // accept, are refused, and so is a name that is too short.
    for (const char* name : {"3", "", "-1", " 3", "+3", "A1", "1A"})
        EXPECT_EQ(TwoDigitIndex(name), std::nullopt) << '"' << name << '"';
}

}  // namespace
