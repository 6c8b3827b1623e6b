// Small shared helpers: ordinal and clock texts, random whole numbers from a half-open range.
#pragma once

#include <string>

namespace VelmorGameSet {

// 1 "1st", 2 "2nd", 3 "3rd", any other n is n followed by "th".
std::string OrdinalText(int n);
// Minutes and seconds, each with at least two digits, joined by ":" (125 s -> "02:05").
std::string ClockText(int totalSeconds);
// Minimum included, maximum excluded; the minimum itself when both are equal.
int RandomWhole(int minInclusive, int maxExclusive);

}  // namespace VelmorGameSet
