// Shortest text that reads back as the same float or double, as std::to_chars writes it. Some
// standard libraries lack the floating-point overloads; this falls back to a portable search.
#pragma once

#include <charconv>

namespace platform {

// Fixed or scientific, whichever is shorter (fixed on a tie), as std::to_chars(first, last, v).
std::to_chars_result FloatToChars(char* first, char* last, double v);
// In the given format (fixed or scientific), as std::to_chars(first, last, v, format).
std::to_chars_result FloatToChars(char* first, char* last, float v, std::chars_format format);
std::to_chars_result FloatToChars(char* first, char* last, double v, std::chars_format format);

namespace detail {
// The portable path, always built so it can be checked against the standard one.
std::to_chars_result PortableFloatToChars(char* first, char* last, double v, bool isFloat, int format);
inline constexpr int kPlainFormat = 0;
}  // namespace detail

}  // namespace platform
