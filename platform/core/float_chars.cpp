/*
 * Turns a float or double into text that reads back as the same value. Where the standard library
 * offers floating-point std::to_chars, the public overloads forward to it; otherwise they call
 * PortableFloatToChars. That path finds the digits by trial, lays them out as fixed or scientific
 * text and puts the sign on last. No state is kept between calls, and the output has no
 * terminating zero, so callers must use the returned end pointer.
 */
#include "platform/core/float_chars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {

namespace detail {

namespace {

// The fewest significant digits that read back as the value, and the decimal exponent of the
// first one (value = d.ddd x 10^exponent).
void ShortestDigits(double v, bool isFloat, std::string& digits, int& exponent) {
    char buf[64];
    // Nine significant digits always identify a float and seventeen a double, so the search ends
    // with an exact match.
    const int maxDigits = isFloat ? 9 : 17;
    // For 0.25, p = 1 prints one digit, which reads back as another number; p = 2 prints 2.5e-01,
    // which matches.
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
        // A float must be read back as a float: 0.1f then matches at one digit, while its widened
        // double value would need many more.
        const bool same =
            isFloat ? std::strtof(buf, nullptr) == static_cast<float>(v) : std::strtod(buf, nullptr) == v;
        if (same || p == maxDigits) break;
    }
    digits.clear();
    const char* c = buf;
    // Keeping only digits also drops the decimal point, whichever character the C locale uses for
    // it.
    for (; *c && *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9') digits += *c;
    exponent = *c == 'e' ? std::atoi(c + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string FixedText(double v, const std::string& d, int e) {
    const int n = static_cast<int>(d.size());
    if (d == "0") return "0";
    // Digits "12" with exponent 3 mean 1200: no digit falls after the point.
    if (e >= n - 1) {
        // An integer: written exactly, every digit, as the standard library does.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    // Digits "25" with exponent -2 get one zero after the point: 0.025.
    if (e < 0) return "0." + std::string(static_cast<size_t>(-e - 1), '0') + d;
    // Digits "125" with exponent 1 split after the second digit: 12.5.
    return d.substr(0, static_cast<size_t>(e + 1)) + "." + d.substr(static_cast<size_t>(e + 1));
}

std::string ScientificText(const std::string& d, int e) {
    std::string s(1, d[0]);
    if (d.size() > 1) s += "." + d.substr(1);
    char exp[16];
    // The exponent has at least two digits, so "15" with exponent -7 gives 1.5e-07.
    std::snprintf(exp, sizeof exp, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    return s + exp;
}

}  // namespace

std::to_chars_result PortableFloatToChars(char* first, char* last, double v, bool isFloat, int format) {
    std::string text;
    if (std::isnan(v)) {
        text = std::signbit(v) ? "-nan" : "nan";
    } else if (std::isinf(v)) {
        text = v < 0 ? "-inf" : "inf";
    } else {
        std::string digits;
        int exponent = 0;
        ShortestDigits(std::fabs(v), isFloat, digits, exponent);
        if (format == static_cast<int>(std::chars_format::fixed)) {
            text = FixedText(std::fabs(v), digits, exponent);
        } else if (format == static_cast<int>(std::chars_format::scientific)) {
            text = ScientificText(digits, exponent);
        } else {
            std::string f = FixedText(std::fabs(v), digits, exponent), s = ScientificText(digits, exponent);
            // Strictly shorter, so a tie stays fixed: 10000 beats 1e+04, but 100000 loses to
            // 1e+05.
            text = s.size() < f.size() ? s : f;
        }
        // The sign bit rather than a comparison with zero, so that negative zero keeps its minus.
        if (std::signbit(v)) text.insert(text.begin(), '-');
    }
    // Checked before the first write, so a buffer that is too small is left untouched.
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    for (char ch : text) *first++ = ch;
    return {first, std::errc()};
}

}  // namespace detail

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
std::to_chars_result FloatToChars(char* first, char* last, double v) {
    return std::to_chars(first, last, v);
}
std::to_chars_result FloatToChars(char* first, char* last, float v, std::chars_format format) {
    return std::to_chars(first, last, v, format);
}
std::to_chars_result FloatToChars(char* first, char* last, double v, std::chars_format format) {
    return std::to_chars(first, last, v, format);
}
#else
std::to_chars_result FloatToChars(char* first, char* last, double v) {
    return detail::PortableFloatToChars(first, last, v, false, detail::kPlainFormat);
}
std::to_chars_result FloatToChars(char* first, char* last, float v, std::chars_format format) {
    // Widening the float to double is exact; the true flag keeps the digit search in float
    // precision.
    return detail::PortableFloatToChars(first, last, v, true, static_cast<int>(format));
}
std::to_chars_result FloatToChars(char* first, char* last, double v, std::chars_format format) {
    return detail::PortableFloatToChars(first, last, v, false, static_cast<int>(format));
}
#endif

}  // namespace platform
