/*
 * Builds indexed key names and wraps the current settings store in small read-and-write helpers.
 * The counter helpers pass through one saturating addition, so a stored total stops at the int
 * limits.
 */
#include "state/StoredKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/store/settings_store.h"

namespace VelmorGameSet {

std::string Keys::Indexed(int index, std::string_view suffix) { return std::to_string(index) + std::string(suffix); }

// Presence decides, not the value: a stored 0 is kept even when the default is 1.
int FirstRunInt(std::string_view key, int value) {
    auto& s = platform::SettingsStore::Current();
    if (!s.HasKey(key)) s.SetInt(key, value);
    return s.GetInt(key);
}

float FirstRunFloat(std::string_view key, float value) {
    auto& s = platform::SettingsStore::Current();
    if (!s.HasKey(key)) s.SetFloat(key, value);
    return s.GetFloat(key);
}

std::string FirstRunString(std::string_view key, std::string_view value) {
    auto& s = platform::SettingsStore::Current();
    if (!s.HasKey(key)) s.SetString(key, value);
    return s.GetString(key);
}

int SaturatingAdd(int a, int b) {
    // The sum is formed in 64 bits, where it cannot overflow: 2147483647 + 1 gives 2147483648,
    // which is then clamped back to 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int AddToCounter(std::string_view key, int delta) {
    auto& s = platform::SettingsStore::Current();
    const int v = SaturatingAdd(s.GetInt(key), delta);
    s.SetInt(key, v);
    return v;
}

int DoubleCounter(std::string_view key) {
    auto& s = platform::SettingsStore::Current();
    // The counter is its own delta: 1500 becomes 3000.
    return AddToCounter(key, s.GetInt(key));
}

}  // namespace VelmorGameSet
