// The write sequence the kill test's writer performs, known to both sides so the test can tell what
// every acknowledged write left behind.
#pragma once

#include <string>
#include <variant>

namespace store_test {

struct PlannedWrite {
    std::string key;
    std::variant<int, float, std::string> value;
};

inline constexpr int kPlanKeys = 40;

// Keys are revisited often and change type; some strings span overflow pages.
inline PlannedWrite PlanWrite(int round, int i) {
    int slot = (i * 7 + round) % kPlanKeys;
    PlannedWrite w;
    w.key = "slot " + std::to_string(slot) + (slot % 5 == 0 ? " it's \"odd\"" : "");
    int n = round * 100000 + i;
    switch ((i + round + slot) % 3) {
        case 0:
            w.value = n;
            break;
        case 1:
            w.value = static_cast<float>(n) * 0.25f;
            break;
        default:
            w.value = "r" + std::to_string(round) + " i" + std::to_string(i) + " " +
                      std::string(static_cast<size_t>((i * 131) % 40000), static_cast<char>('a' + i % 26));
    }
    return w;
}

}  // namespace store_test
