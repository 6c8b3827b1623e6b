/*
 * Formats places and times as text, draws whole numbers and reads an index from a name, keeping no
 * state of its own.
 */
#include "state/Helpers.h"

#include <cstdio>

#include "platform/core/random.h"

namespace VelmorGameSet {

std::string OrdinalText(int n) {
    switch (n) {
        case 1: return "1st";
        case 2: return "2nd";
        case 3: return "3rd";
        default: return std::to_string(n) + "th";
    }
}

std::string ClockText(int totalSeconds) {
    if (totalSeconds < 0) totalSeconds = 0;  // a clock never shows negative time
    char buf[32];
    // Minutes are not split into hours: 3725 s gives "62:05".
    std::snprintf(buf, sizeof buf, "%02d:%02d", totalSeconds / 60, totalSeconds % 60);
    return buf;
}

int RandomWhole(int minInclusive, int maxExclusive) { return platform::Random::Range(minInclusive, maxExclusive); }

std::optional<int> TwoDigitIndex(std::string_view name) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length is tested first, so a short name is not read past its end.
    if (name.size() < 2 || !digit(name[0]) || !digit(name[1])) return std::nullopt;
    return (name[0] - '0') * 10 + (name[1] - '0');
}

}  // namespace VelmorGameSet
