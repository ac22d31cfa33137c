#include "frontend/Percent.h"

#include <climits>
#include <cstdint>

namespace quillow::frontend {

namespace {

__extension__ using u128 = unsigned __int128;

int BitLength(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    const auto low = static_cast<std::uint64_t>(v);
    if (high != 0) return 128 - __builtin_clzll(high);
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// Rounds v * 2^-shift to an integer, halves to even (shift >= 1).
u128 ShiftRoundHalfEven(u128 v, int shift) {
    const u128 kept = v >> shift;
    const u128 rest = v & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    return (rest > half || (rest == half && (kept & 1))) ? kept + 1 : kept;
}

}  // namespace

// The gauge shows the percents the program has always shown, the same on
// every platform: 23 of 40 is 58 and 59 of 200 is 29, values that need the
// quotient rounded to 64 significant bits before the product (53-bit doubles
// give 57 and 30). Long double is 80, 64 or 128 bits depending on the
// platform, so that arithmetic is done in integers:
// value = significand * 2^-exponent, with a 64-bit significand.
int RunPercent(int done, int total) {
    if (total == 0 || done == 0) return 0;
    const bool negative = (done < 0) != (total < 0);
    const std::uint64_t n = done < 0 ? -static_cast<std::int64_t>(done) : done;
    const std::uint64_t d = total < 0 ? -static_cast<std::int64_t>(total) : total;

    // Quotient: 64 significant bits, rounded to nearest, ties to even.
    int exponent = 63 + BitLength(d) - BitLength(n);
    u128 q = (u128{n} << exponent) / d;
    if (q < (u128{1} << 63)) ++exponent;
    const u128 num = u128{n} << exponent;
    q = num / d;
    const u128 r = num % d;
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    if (q == (u128{1} << 64)) q >>= 1, --exponent;

    // Times 100, rounded again to 64 significant bits.
    u128 p = q * 100;
    const int excess = BitLength(p) - 64;
    p = ShiftRoundHalfEven(p, excess);
    exponent -= excess;
    if (p == (u128{1} << 64)) p >>= 1, --exponent;

    // To the nearest integer, ties to even. The exponent stays positive since
    // |done / total| < 2^32.
    const u128 whole = ShiftRoundHalfEven(p, exponent);
    const std::int64_t value = whole > INT_MAX ? INT_MAX : static_cast<std::int64_t>(whole);
    return static_cast<int>(negative ? -value : value);
}

}  // namespace quillow::frontend
