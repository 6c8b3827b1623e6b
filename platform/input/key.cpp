/*
 * Converts keys to names and back through one table indexed by the enum value. The table therefore
 * has to follow the order of Key exactly; a key added in the middle of the enum needs its name at
 * the same place.
 */
#include "platform/input/key.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {
namespace {

// clang-format off
constexpr std::array<const char*, kKeyCount> kNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Up", "Down", "Left", "Right",
    "Space", "Return", "KeypadEnter", "Escape", "Backspace", "Tab", "Delete", "Insert", "Home", "End",
    "PageUp", "PageDown",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "Comma", "Period", "Slash",
    "GamepadA", "GamepadB", "GamepadX", "GamepadY", "GamepadBack", "GamepadStart",
    "GamepadLeftShoulder", "GamepadRightShoulder",
    "GamepadDpadUp", "GamepadDpadDown", "GamepadDpadLeft", "GamepadDpadRight",
};
// clang-format on

constexpr bool AllNamed() {
    // The array's size comes from kKeyCount, so too few names leave null entries at the end, which
    // this catches at compile time. It does not notice names in the wrong order.
    for (const char* n : kNames)
        if (n == nullptr) return false;
    return true;
}
static_assert(AllNamed(), "every key needs a name");

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const char* KeyName(Key key) {
    const int i = static_cast<int>(key);
    return i > 0 && i < kKeyCount ? kNames[i] : kNames[0];
}

Key ParseKey(std::string_view name) {
    // Digits are consecutive in both sets, so "7" gives Alpha0 + 7 = Alpha7.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (name[0] - '0'));
    if (SameIgnoringCase(name, "Enter")) return Key::Return;
    if (SameIgnoringCase(name, "Esc")) return Key::Escape;
    // Index 0 is skipped; "None" still parses to Key::None through the fallback below.
    for (int i = 1; i < kKeyCount; ++i)
        if (SameIgnoringCase(name, kNames[i])) return static_cast<Key>(i);
    return Key::None;
}

}  // namespace platform
