/*
 * Tests the rounding routines: roundHalfEven on doubles, and Decimal, an exact decimal type.
 * Decimal::of takes a double as the decimal it is written as. Its arithmetic, percent(),
 * rounded(n) and fixed(n) are checked together with roundAmount, which must agree with it. Each
 * test compares against a value worked out another way: literal tables, exact texts of long sums,
 * and, in the last test, an __int128 calculation in whole fillérs and thousandths. That last test
 * covers the price, quantity and amount bounds from numberbounds, plus twenty thousand seeded
 * random lines.
 */
#include "core/routines/NumberBounds.h"
#include "core/base/Rounding.h"
#include <gtest/gtest.h>
#include <random>

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    // Exact halves go to the even neighbour in both directions: 2.5 gives 2 and -3.5 gives -4. Any
    // other value rounds to the nearer integer, so 2.51 gives 3 and -0.6 gives -1.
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

// An amount is rounded as the decimal it is written as, whatever its binary form: 10,125 and
// 1,015 are halves although their doubles lie below them.
TEST(RoundAmount, TheWrittenDecimalRoundsHalfToEven)
{
    // Like 10.125, the values 1.005 and 2.675 are halves as written, so they go to the even
    // neighbour: 1.00 and 2.68. 4999999999999.995 is a half above an odd .99 and carries to
    // 5000000000000.00, while ...985 stays at .98. The thirteen-digit rows hold the rule where a
    // double has only a few decimals left.
    const struct {
        double in;
        int decimals;
        const char* out;
    } cases[] = {
        {10.125, 2, "10.12"},
        {10.135, 2, "10.14"},
        {-10.125, 2, "-10.12"},
        {1.005, 2, "1.00"},
        {1.015, 2, "1.02"},
        {2.675, 2, "2.68"},
        {0.125, 2, "0.12"},
        {-2.5, 0, "-2"},
        {999.5, 0, "1000"},
        {0.0049999, 2, "0.00"},
        {-0.004, 2, "0.00"},
        {125432098779.5349, 2, "125432098779.53"},
        {8780246914567.443, 2, "8780246914567.44"},
        {4999999999999.995, 2, "5000000000000.00"},
        {4999999999999.985, 2, "4999999999999.98"},
        {9999999999999.99, 2, "9999999999999.99"},
        {-9999999999999.99, 2, "-9999999999999.99"},
        {999999999999.9995, 3, "1000000000000.000"},
        {1e-300, 2, "0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decimal::of(c.in).fixed(c.decimals), c.out) << c.in;
        // Exact double equality. roundAmount must return the very double that the same text parses
        // to.
        EXPECT_EQ(roundAmount(c.in, c.decimals), std::stod(c.out)) << c.in;
    }
}

// Amounts worked out from their parts stay exact where doubles drift: the products and sums
// of the invoices that printed a fillér high.
TEST(RoundAmount, ProductsAndSumsAreExact)
{
    // 98765432109.87 × 1.27 is exactly 125432098779.5349, which rounds to .53. Adding 27 percent
    // of the price to the price gives the same four decimals, so percent() divides by 100 without
    // loss.
    const Decimal price = Decimal::of(98765432109.87);
    EXPECT_EQ((price * Decimal::of(1.27)).rounded(2).fixed(2), "125432098779.53");
    EXPECT_EQ((price + (price * Decimal::whole(27)).percent()).fixed(4), "125432098779.5349");
    Decimal forty;
    for (int i = 0; i < 40; ++i)
        forty += price;
    EXPECT_EQ(forty.fixed(2), "3950617284394.80");
    EXPECT_EQ(forty.toDouble(), 3950617284394.80);
    Decimal seventy;
    for (int i = 0; i < 70; ++i)
        seventy += price;
    // Seventy times the price is 6913580247690.9. Its 27 percent is 1866666666876.543, which
    // fixed(4) pads to ...5430. The gross, 8780246914567.443, rounds to .44.
    const Decimal vat = (seventy * Decimal::whole(27)).percent();
    EXPECT_EQ(vat.fixed(4), "1866666666876.5430");
    EXPECT_EQ((seventy + vat).rounded(2).fixed(2), "8780246914567.44");
    // 2.5 × 4.05 is exactly 10.125, a half that goes to the even 10.12.
    EXPECT_EQ((Decimal::of(2.5) * Decimal::of(4.05)).fixed(3), "10.125");
    EXPECT_EQ((Decimal::of(2.5) * Decimal::of(4.05)).rounded(2).fixed(2), "10.12");
    // 1999999999999.998 × 2.5 = 4999999999999.995, a half above an odd .99, so it carries to
    // 5000000000000.00.
    EXPECT_EQ((Decimal::of(1999999999999.998) * Decimal::of(2.5)).fixed(2), "5000000000000.00") << "a half, to even";
    EXPECT_EQ((-Decimal::of(0.1) - Decimal::of(0.2)).fixed(2), "-0.30");
    // In Decimal, 0.1 + 0.2 - 0.3 is exactly zero, which is not so for doubles.
    EXPECT_TRUE((Decimal::of(0.1) + Decimal::of(0.2) - Decimal::of(0.3)).isZero());
}

// Every price and quantity the item grid takes, and every line value up to the largest
// amount: the rounded product equals the one worked out in whole fillérs and thousandths.
TEST(RoundAmount, ExactToTheFillerAcrossTheBounds)
{
    using Int = __int128;
    // Reference result in integers only. cents × milli × (100 + afa) counts units of 10^-2 × 10^-3
    // × 10^-2, and dividing by 10^5 brings them to fillérs.
    const auto expected = [](Int cents, Int milli, int afa) {
        // price × quantity × (100 + afa) / 100 in units of 10^-7, rounded to the fillér
        const Int exact = cents * milli * (100 + afa);
        const Int unit = 100000; // 10^-7 -> 10^-2
        Int q = exact / unit;
        const Int r = exact % unit;
        // twice compares the remainder with half a unit without fractions. On an exact tie, q
        // moves only when it is odd, and away from zero, because integer division truncates toward
        // zero. Worked example: 405 × 2500 × 100 = 101250000 gives q = 1012 and r = 50000, a tie
        // with q even, so the result is 10.12.
        const Int twice = (r < 0 ? -r : r) * 2;
        if (twice > unit || (twice == unit && q % 2 != 0))
            q += exact < 0 ? -1 : 1;
        const bool negative = q < 0;
        if (negative)
            q = -q;
        // std::to_string has no __int128 overload, so the whole part is cast to long long and the
        // two decimals are written digit by digit. The sign is kept apart so that q = -5 reads
        // -0.05 and not 0.05.
        std::string s = std::to_string(static_cast<long long>(q / 100)) + "." + std::to_string(static_cast<int>(q % 100 / 10))
            + std::to_string(static_cast<int>(q % 10));
        return negative ? "-" + s : s;
    };
    // The code under test: net = price × quantity, gross = net plus afa percent of net, rounded to
    // the fillér.
    const auto line = [](double price, double qty, int afa) {
        const Decimal net = Decimal::of(price) * Decimal::of(qty);
        return (net + (net * Decimal::whole(afa)).percent()).rounded(2).fixed(2);
    };
    // The bounds in integer units. The + 0.5 makes truncation round to nearest, so a double just
    // below a whole count does not lose one.
    const long long maxCents = static_cast<long long>(numberbounds::kPrice * 100 + 0.5);
    const long long maxMilli = static_cast<long long>(numberbounds::kQuantity * 1000 + 0.5);
    const long long maxGross = static_cast<long long>(numberbounds::kAmount * 100 + 0.5);
    // At the bounds.
    const struct {
        long long cents, milli;
        int afa;
    } edges[] = {
        {maxCents, 1000, 27},
        {-maxCents, 1000, 27},
        {maxCents, 7000, 27},
        {maxCents, 7874, 0},
        {1, maxMilli, 0},
        {1, maxMilli, 27},
        {-1, maxMilli, 5},
        {5, 2500, 0},
        {405, 2500, 0},
        {9876543210987, 1000, 27},
        {9876543210987, 40000, 27},
        {9876543210987, -70000, 27},
        {maxGross / 127 * 100, 1000, 27},
    };
    // The edge rows include 0.05 × 2.5 = 0.125 and 4.05 × 2.5 = 10.125, ties that must go to the
    // even fillér. They also include a price of maxGross / 127 × 100 cents, whose gross at 27
    // percent lands close to the amount bound.
    for (const auto& e : edges)
        EXPECT_EQ(line(double(e.cents) / 100, double(e.milli) / 1000, e.afa), expected(e.cents, e.milli, e.afa))
            << e.cents << " x " << e.milli << " at " << e.afa;
    // And a spread of random lines whose gross the bounds allow.
    std::mt19937_64 rng(20260042);
    const int rates[] = {0, 5, 18, 27};
    for (int i = 0; i < 20000; ++i) {
        const int afa = rates[i % 4];
        // Prices have 1 to 14 digits in cents. On every third line the quantity is cut below 10
        // units (milli under 10000), which may also make it zero.
        const int digits = 1 + int(rng() % 14);
        long long cents = static_cast<long long>(rng() % static_cast<unsigned long long>(std::pow(10.0, digits)));
        long long milli = 1 + static_cast<long long>(rng() % 100000000);
        if (i % 3 == 0)
            milli = milli % 10000;
        // Lines whose gross would pass the amount bound are skipped. The test runs on the still
        // positive price, before the sign is drawn.
        if ((Int(cents) * milli * (100 + afa)) / 100000 > maxGross)
            continue;
        if (rng() % 2)
            cents = -cents;
        EXPECT_EQ(line(double(cents) / 100, double(milli) / 1000, afa), expected(cents, milli, afa))
            << cents << " x " << milli << " at " << afa;
    }
}
