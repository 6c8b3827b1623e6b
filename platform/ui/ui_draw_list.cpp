/*
 * Holds the rectangle overlap used for clipping and the conversions between enum values and the
 * names content uses. The names sit in tables indexed by the enum's value, read one way by index
 * and the other way by a search.
 */
#include "platform/ui/ui_draw_list.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {

UiRect UiRect::Intersect(const UiRect& o) const {
    const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const float x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    // Spans of 0 to 100 and 150 to 200 give x0 150 and x1 100; the -50 between them is held to a
    // width of 0.
    return UiRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace {

// Must stay in the order of TextAlignment, since the index is cast to the enum and back.
constexpr std::array<const char*, 9> kAlignments = {
    "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight",
};
constexpr std::array<const char*, 3> kFills = {"Horizontal", "Vertical", "Radial360"};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const char* TextAlignmentName(TextAlignment a) {
    const size_t i = static_cast<size_t>(a);
    return i < kAlignments.size() ? kAlignments[i] : "UpperLeft";
}

bool ParseTextAlignment(std::string_view name, TextAlignment& out) {
    for (size_t i = 0; i < kAlignments.size(); ++i)
        if (SameIgnoringCase(name, kAlignments[i])) {
            out = static_cast<TextAlignment>(i);
            return true;
        }
    // `out` is left untouched here, so the caller supplies the fallback.
    return false;
}

const char* FillMethodName(UiFillMethod m) {
    const size_t i = static_cast<size_t>(m);
    return i < kFills.size() ? kFills[i] : "Horizontal";
}

bool ParseFillMethod(std::string_view name, UiFillMethod& out) {
    for (size_t i = 0; i < kFills.size(); ++i)
        if (SameIgnoringCase(name, kFills[i])) {
            out = static_cast<UiFillMethod>(i);
            return true;
        }
    return false;
}

}  // namespace platform
