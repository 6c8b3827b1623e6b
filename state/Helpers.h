// Small shared helpers: ordinal and clock texts, random whole numbers from a half-open range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace VelmorGameSet {

// 1 "1st", 2 "2nd", 3 "3rd", any other n is n followed by "th".
std::string OrdinalText(int n);
// Minutes and seconds, each with at least two digits, joined by ":" (125 s -> "02:05").
std::string ClockText(int totalSeconds);
// Minimum included, maximum excluded; the minimum itself when both are equal.
int RandomWhole(int minInclusive, int maxExclusive);
// The index a menu button carries in its name: its first two characters as decimal digits
// ("03Jeep" -> 3). Nothing when the name is shorter or does not start with two digits.
std::optional<int> TwoDigitIndex(std::string_view name);

}  // namespace VelmorGameSet
