// The portable stand-ins for standard-library pieces some platforms lack must write exactly what
// the standard library writes here.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/core/bit_cast.h"
#include "platform/core/float_chars.h"

using namespace platform;

namespace {

// Formats through the portable code and returns just the characters written, since the result ends
// at r.ptr and has no terminating zero. isFloat matters because v arrives widened: 0.1f as a
// double is about 0.100000001490116, but must still print as 0.1.
std::string Portable(double v, bool isFloat, int format) {
    char buf[512];
    auto r = detail::PortableFloatToChars(buf, buf + sizeof buf, v, isFloat, format);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// Calls the overload without a format, which picks the shorter of fixed and scientific notation.
std::string Native(double v) {
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// T keeps the argument's own type, so a float reaches the float overload and gets the shortest
// digits that identify a float, not a double.
template <typename T>
std::string Native(T v, std::chars_format f) {
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, f);
    return std::string(buf, r.ptr);
}

// The portable function takes its format as a plain int, so the enum values are converted once
// here.
constexpr int kFixed = static_cast<int>(std::chars_format::fixed);
constexpr int kScientific = static_cast<int>(std::chars_format::scientific);

}  // namespace

TEST(FloatChars, PortablePathWritesWhatTheStandardLibraryWrites) {
    const double values[] = {0.0,     -0.0,   1.0,    0.1,     0.9 * 100,  1e21,   1e-7,   123456789.0,
                             1.5e300, 5e-324, 2.5,    -42.125, 1e15,       1e16,   1e17,   0.000123,
                             3.14159, 100.0,  1234.5, 7e22,    -1.0 / 3.0, 1e-300, 65536.0};
    for (double v : values) {
        EXPECT_EQ(Portable(v, false, detail::kPlainFormat), Native(v)) << v;
        EXPECT_EQ(Portable(v, false, kScientific), Native(v, std::chars_format::scientific)) << v;
        const float f = static_cast<float>(v);
        // 1.5e300 does not fit a float and becomes infinity, so its float checks are skipped.
        // 5e-324 becomes zero and is still compared.
        if (std::isfinite(f)) {
            EXPECT_EQ(Portable(f, true, kFixed), Native(f, std::chars_format::fixed)) << f;
            EXPECT_EQ(Portable(f, true, kScientific), Native(f, std::chars_format::scientific)) << f;
        }
    }
    const double specials[] = {std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (double v : specials) EXPECT_EQ(Portable(v, false, detail::kPlainFormat), Native(v));
}

TEST(FloatChars, RandomBitPatternsRoundTripLikeTheStandardLibrary) {
    // The fixed seed gives the same sequence on each run, so the index printed on failure
    // identifies the same value again.
    std::mt19937_64 bits(11);
    for (int i = 0; i < 4000; ++i) {
        const double d = BitCast<double>(bits());
        const float f = BitCast<float>(static_cast<uint32_t>(bits()));
        // Random bits can also form infinities and NaNs, which the test above covers separately.
        if (std::isfinite(d)) {
            ASSERT_EQ(Portable(d, false, detail::kPlainFormat), Native(d)) << i;
        }
        // Speeds and percentages: the ranges the game shows in fixed notation.
        const float shown = std::fmod(std::fabs(f), 1000.0f);
        // fmod of an infinity is NaN, so this one check drops both infinite and NaN inputs.
        if (std::isfinite(shown)) {
            ASSERT_EQ(Portable(shown, true, kFixed), Native(shown, std::chars_format::fixed)) << i;
        }
    }
}

TEST(FloatChars, TooSmallABufferIsReportedAndLeftAlone) {
    char buf[4] = {'x', 'x', 'x', 'x'};
    // "123.456" needs seven characters and the buffer holds four. As with std::to_chars, the
    // failure is reported with ptr at the end of the buffer.
    auto r = detail::PortableFloatToChars(buf, buf + sizeof buf, 123.456, false, detail::kPlainFormat);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
    auto native = FloatToChars(buf, buf + sizeof buf, 1.5f, std::chars_format::fixed);
    EXPECT_EQ(native.ec, std::errc());
    EXPECT_EQ(std::string(buf, native.ptr), "1.5");
}

TEST(BitCastShim, SameBitsBothWays) {
    EXPECT_EQ(BitCast<uint32_t>(1.0f), 0x3f800000u);
    EXPECT_EQ(BitCast<uint64_t>(-2.0), 0xc000000000000000ull);
    EXPECT_EQ(BitCast<float>(0x7f800000u), std::numeric_limits<float>::infinity());
    // Checks the sign bit because -0.0 == 0.0 is true, so an equality check could not tell them
    // apart.
    EXPECT_TRUE(std::signbit(BitCast<float>(0x80000000u)));
}
