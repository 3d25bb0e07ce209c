/*
 * Checks masked number formatting for report fields. A table of value, mask and expected text runs
 * through formatMask, and a second test sends values of several types through formatValue. The
 * cases pin the output rules: a blank separates thousands, a comma marks decimals, halves round to
 * the even neighbour, there is no negative zero, and digits beyond the mask's groups print in
 * full.
 */
#include "core/report/NumberMask.h"
#include <QDate>
#include <gtest/gtest.h>

using report::formatMask;
using report::formatValue;

// One row of the table: the amount, the mask as UTF-8, and the exact text formatMask must return
// for it.
struct MaskCase {
    double value;
    const char* mask;
    const char* expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.value << " as \"" << c.expected << '"'; }

class NumberMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(NumberMaskTest, FormatsWithBlankThousandsAndDecimalComma)
{
    const MaskCase& c = GetParam();
    // The comparison is exact, so a stray blank or a '-' before a zero result fails the case.
    EXPECT_EQ(formatMask(c.value, QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected));
}

// A mask ending in '0,' prints no decimals, as 38000 and 999.5 show; 999.5 rounds to the even 1000
// and so gains a thousands group.
INSTANTIATE_TEST_SUITE_P(
    Masks, NumberMaskTest,
    ::testing::Values(MaskCase{1234567.891, "### ### ##0.00", "1 234 567,89"},
                      MaskCase{-1234.5, "### ### ##0.00 Ft", "-1 234,50 Ft"},
                      MaskCase{-1500000, "### ### ##0.00", "-1 500 000,00"}, MaskCase{0, "### ### ##0.00", "0,00"},
                      MaskCase{-0.004, "### ### ##0.00", "0,00"}, // no "-0,00"
                      MaskCase{2.675, "##0.00", "2,68"},          // the written half despite binary 2.67499..
                      // Halves go to the even neighbour, as every amount is rounded.
                      MaskCase{-2.5, "##0", "-2"}, MaskCase{3.5, "##0", "4"}, MaskCase{10.125, "##0.00 Ft", "10,12 Ft"},
                      MaskCase{10.135, "##0.00", "10,14"}, MaskCase{-1.015, "##0.00", "-1,02"},
                      // Large amounts exact to the fillér: no nudge pushes …,5349 or …,443 up.
                      MaskCase{125432098779.5349, "### ### ##0.00 Ft", "125 432 098 779,53 Ft"},
                      MaskCase{-8780246914567.443, "### ### ### ##0.00 Ft", "-8 780 246 914 567,44 Ft"},
                      MaskCase{3950617284394.803, "### ### ##0.00", "3 950 617 284 394,80"},
                      MaskCase{4999999999999.995, "### ### ##0.00", "5 000 000 000 000,00"},
                      MaskCase{4999999999999.985, "### ### ##0.00", "4 999 999 999 999,98"},
                      MaskCase{1.5e20, "##0.00", "150000000000000000000,00"}, MaskCase{38000, "### ### ### ##0, Ft", "38 000 Ft"},
                      MaskCase{1234567890123.0, "### ### ##0.00", "1 234 567 890 123,00"}, // more digits than the mask
                      MaskCase{999.5, "### ### ### ##0, Ft", "1 000 Ft"}, MaskCase{5, "##0.##", "5"},
                      MaskCase{5.25, "##0.##", "5,25"}, MaskCase{1234, "#####0", "1234"}, // no blank, no grouping
                      MaskCase{7, "000", "007"},
                      // Fifteen significant digits print as they are, not rounded up to the next number.
                      MaskCase{-9999999999999.99, "### ### ##0.00 Ft", "-9 999 999 999 999,99 Ft"},
                      MaskCase{999999999999.999, "### ### ##0.###", "999 999 999 999,999"},
                      MaskCase{99999999999999.9, "##0.0", "99999999999999,9"}));

// Shows which value types the mask reaches. Null gives an empty string and number text is masked,
// while other text passes through unchanged. Dates print as yyyy.MM.dd even without a mask, and a
// date-time text under a date mask keeps its time part.
TEST(NumberMaskValueTest, FieldValuesByType)
{
    const QString mask = QStringLiteral("### ##0.00");
    EXPECT_EQ(formatValue(QVariant(), mask), QString());
    EXPECT_EQ(formatValue(QStringLiteral("27"), mask), QStringLiteral("27,00")) << "number text takes the mask";
    EXPECT_EQ(formatValue(QStringLiteral("Árvíztűrő"), mask), QStringLiteral("Árvíztűrő")) << "other text unchanged";
    EXPECT_EQ(formatValue(QDate(2020, 7, 1), {}), QStringLiteral("2020.07.01"));
    EXPECT_EQ(formatValue(QStringLiteral("2020-07-01"), QStringLiteral("yyyy.MM.dd")), QStringLiteral("2020.07.01"));
    EXPECT_EQ(formatValue(QStringLiteral("2020-07-01 08:05:00"), QStringLiteral("yyyy.MM.dd")),
              QStringLiteral("2020.07.01 08:05:00"));
    EXPECT_EQ(formatValue(1234.5, {}), QStringLiteral("1234,5")) << "unmasked amounts print plain";
}
