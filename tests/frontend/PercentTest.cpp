/*
 * Holds `RunPercent` to the rounding of 64-bit extended precision, by fixed cases and, where long
 * double has that width, by direct computation.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "frontend/Percent.h"

using namespace quillow::frontend;

// Halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38. A
// zero total gives 0, and 7 of 5 is not capped.
TEST(RunPercent, RoundsLikeSixtyFourBitExtendedPrecision) {
    struct Case {
        int done, total, percent;
    } cases[] = {
        {1, 8, 12},         {3, 8, 38},  {5, 8, 62},
        {1, 3, 33},         {2, 3, 67},  {23, 40, 58},  // 53-bit doubles give 57
        {59, 200, 29},                                  // exact arithmetic gives 30
        {0, 5, 0},          {5, 5, 100}, {0, 0, 0},
        {3, 0, 0},          {7, 5, 140}, {2147483647, 2147483647, 100},
        {1, 2147483647, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// Where long double has a 64-bit significand, it is the reference.
TEST(RunPercent, AgreesWithX87LongDoubleOnEverySmallFraction) {
    for (int total = 1; total <= 1200; ++total) {
        for (int done = 0; done <= total; ++done) {
            // The quotient is rounded before the multiplication: that puts 59 of 200 just under
            // 29.5, hence 29.
            const long double q = static_cast<long double>(done) / total;
            const long double p = q * 100;
            ASSERT_EQ(RunPercent(done, total), static_cast<int>(std::llrint(p)))
                << done << " of " << total;
        }
    }
}
#endif
