// Global values, stored keys and the shared text helpers.
#include <limits>
#include <gtest/gtest.h>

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

TEST(GlobalValues, InitialValuesAndLinks) {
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
    EXPECT_EQ(MyGlobalValues::moregamesLink, MyGlobalValues::Moregames + "&hl=en&gl=US");
}

TEST(GlobalValues, ReachableByNameThroughTheRegistry) {
    RegisterGlobalValues(platform::Registry::Global());
    auto* g = platform::Registry::Global().FindGlobal("totalLaps");
    ASSERT_NE(g, nullptr);
    g->set(platform::FieldValue(int64_t{4}));
    EXPECT_EQ(MyGlobalValues::totalLaps, 4);
    platform::Registry::Global().FindGlobal("MyGlobalValues.rewardType")->set(platform::FieldValue(std::string("allcars")));
    EXPECT_EQ(MyGlobalValues::rewardType, "allcars");
    EXPECT_EQ(platform::Registry::Global().FindGlobal("isRaceFinish")->kind, platform::FieldKind::Bool);
    MyGlobalValues::ResetToInitialValues();
}

TEST(ProductSettingsTest, ParseKeepsDefaultsForMissingKeysAndRejectsBadValues) {
    ProductSettings s;
    std::string err;
    EXPECT_TRUE(ProductSettings::Parse(R"({"applicationId": "com.example.x"})", s, err));
    EXPECT_EQ(s.applicationId, "com.example.x");
    EXPECT_EQ(s.privacyPolicy, ProductSettings{}.privacyPolicy);
    ProductSettings before = s;
    EXPECT_FALSE(ProductSettings::Parse(R"({"developerPage": 3})", s, err));
    EXPECT_NE(err.find("developerPage"), std::string::npos);
    EXPECT_EQ(s.developerPage, before.developerPage);
    EXPECT_FALSE(ProductSettings::Parse("not json", s, err));
    EXPECT_EQ(WithLanguageAndCountry("https://a.b/dev"), "https://a.b/dev?hl=en&gl=US");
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
    EXPECT_EQ(AddToCounter(Keys::TotalCoins, 900), 900);
    EXPECT_EQ(AddToCounter(Keys::TotalCoins, -100), 800);
    EXPECT_NE(std::string(Keys::AllLevels), Keys::AllLvls);
}

// Wallets never wrap round: a payout on a nearly full wallet, or doubling it, stops at the top.
TEST(Keys, CountersSaturate) {
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    constexpr int kMax = std::numeric_limits<int>::max();
    SettingsStore::Current().SetInt(Keys::TotalCoins, 2147483600);
    EXPECT_EQ(AddToCounter(Keys::TotalCoins, 900), kMax);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::TotalCoins), kMax);
    SettingsStore::Current().SetInt(Keys::TotalEarning, 350);
    EXPECT_EQ(DoubleCounter(Keys::TotalEarning), 700);
    SettingsStore::Current().SetInt(Keys::TotalEarning, kMax / 2 + 10);
    EXPECT_EQ(DoubleCounter(Keys::TotalEarning), kMax);
    EXPECT_EQ(SaturatingAdd(std::numeric_limits<int>::min(), -5), std::numeric_limits<int>::min());
}

TEST(Helpers, OrdinalAndClockTexts) {
    struct {
        int n;
        const char* text;
    } ordinals[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {21, "21th"}, {0, "0th"}};
    for (auto& c : ordinals) EXPECT_EQ(OrdinalText(c.n), c.text);
    struct {
        int s;
        const char* text;
    } clocks[] = {{0, "00:00"}, {5, "00:05"}, {125, "02:05"}, {6000, "100:00"}, {-3, "00:00"}};
    for (auto& c : clocks) EXPECT_EQ(ClockText(c.s), c.text);
    platform::Random::Seed(1);
    EXPECT_EQ(RandomWhole(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        int v = RandomWhole(75, 130);
        ASSERT_GE(v, 75);
        ASSERT_LT(v, 130);
    }
}

TEST(Helpers, TwoDigitIndexOfAButtonName) {
    const std::pair<const char*, int> named[] = {
        {"03", 3}, {"01Snow", 1}, {"12", 12}, {"00", 0}, {"99x", 99}};
    for (auto& [name, index] : named) EXPECT_EQ(TwoDigitIndex(name), index) << name;
    for (const char* name : {"3", "", "-1", " 3", "+3", "A1", "1A"})
        EXPECT_EQ(TwoDigitIndex(name), std::nullopt) << '"' << name << '"';
}

}  // namespace
