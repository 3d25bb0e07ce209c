#include "core/routines/Rounding.h"
#include <gtest/gtest.h>

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    const struct {
        double in, out;
    } cases[] = {
        {12.5, 12},
        {13.5, 14},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-2.5, -2},
        {-3.5, -4},
        {1268.73, 1269},
        {1232.5, 1232},
        {1237.5, 1238},
        {0.4, 0},
        {-0.6, -1},
        {7, 7},
        {55.5, 56},
        {2.51, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}
