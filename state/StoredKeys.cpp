#include "state/StoredKeys.h"

#include "platform/store/settings_store.h"

namespace VelmorGameSet {

std::string Keys::Indexed(int index, std::string_view suffix) { return std::to_string(index) + std::string(suffix); }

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

int AddToCounter(std::string_view key, int delta) {
    auto& s = platform::SettingsStore::Current();
    const int v = s.GetInt(key) + delta;
    s.SetInt(key, v);
    return v;
}

}  // namespace VelmorGameSet
