/*
 * Checks the program's number text both ways: the formatters in numbertext, and
 * db::numberFromText, which reads what a user types. A table of FormatCase rows pairs a value with
 * a formatting function and the exact text expected. Every row is also checked for two layout
 * rules: groups of thousands are split by a plain space, and no blank follows the decimal comma.
 * The reading test lists texts that must be accepted and texts that must be refused. The
 * round-trip test feeds each formatter's output back through the reader, so anything the screen
 * shows can be typed back in.
 */
#include "core/db/Record.h"
#include "core/routines/NumberText.h"
#include <gtest/gtest.h>

namespace {

// The no-break space, U+00A0. The formatters must never produce it, though the reader accepts it
// between groups.
const QString kNbsp = QString(QChar(0x00A0));

// One formatting example: the value, the formatter to apply, and the exact UTF-8 text it must
// return.
struct FormatCase {
    double value;
    QString (*format)(double);
    const char* expected;
};

// amount and quantity are also called with a QVariant further down, so these wrappers give the
// plain double-taking function that the format pointer needs.
QString amount(double v) { return numbertext::amount(v); }
QString quantity(double v) { return numbertext::quantity(v); }

// Rounding happens before grouping. As an amount, 999.995 becomes 1 000,00, so rounding can carry
// into a new group. -0.004 rounds to zero and drops its sign. amountForEdit shows at least two
// decimals and all further significant ones, yet 0.1 + 0.2 still shows 0,30. quantity rounds to
// three decimals and drops trailing zeros, so 0.1249 shows 0,125.
const FormatCase kFormats[] = {
    {3250, &amount, "3 250,00"},
    {-3250, &amount, "-3 250,00"},
    {1234567.891, &amount, "1 234 567,89"},
    {999.995, &amount, "1 000,00"},
    {123456, &amount, "123 456,00"},
    {-1234567.5, &amount, "-1 234 567,50"},
    {0.5, &amount, "0,50"},
    {-0.004, &amount, "0,00"}, // never "-0,00"
    {0, &amount, "0,00"},
    {1250.5, &numbertext::amountForEdit, "1 250,50"},
    {0.125, &numbertext::amountForEdit, "0,125"}, // an edit keeps every decimal of the price
    {0.1234567, &numbertext::amountForEdit, "0,1234567"},
    {0.1 + 0.2, &numbertext::amountForEdit, "0,30"},
    {2.5, &quantity, "2,5"},
    {1250, &quantity, "1 250"},
    {-3, &quantity, "-3"},
    {0.1249, &quantity, "0,125"},
    {0.1 + 0.2, &quantity, "0,3"},
    {-1'999'999'999'999.998, &quantity, "-1 999 999 999 999,998"}, // two quantities at the bound, summed
    {27, &numbertext::plain, "27"},
    {10001, &numbertext::plain, "10001"}, // codes and days are not grouped
    {2.25, &numbertext::plain, "2,25"},
};

TEST(NumberText, AmountsAndQuantitiesWithBlankThousandsAndDecimalComma)
{
    for (const FormatCase& c : kFormats) {
        const QString shown = c.format(c.value);
        EXPECT_EQ(shown, QString::fromUtf8(c.expected)) << c.value;
        // These checks run on every row, not just inside the expected strings, so a new row with a
        // wrong blank fails even if its expected text is wrong too.
        EXPECT_FALSE(shown.contains(QLatin1String(", "))) << "a blank never follows the decimal comma: " << c.value;
        EXPECT_FALSE(shown.contains(kNbsp)) << "the blank is a plain space: " << c.value;
    }
    // A null QVariant gives empty text. A QVariant holding the string 3250 is read as its number
    // before formatting.
    EXPECT_EQ(numbertext::amount(QVariant()), QString());
    EXPECT_EQ(numbertext::amount(QVariant(QStringLiteral("3250"))), QStringLiteral("3 250,00"));
    EXPECT_EQ(numbertext::quantity(QVariant(2.5)), QStringLiteral("2,5"));
}

// One reading example. ok says whether the text must be accepted; value is compared only when it
// is.
struct ReadCase {
    QString text;
    bool ok;
    double value;
};

TEST(NumberText, TypedNumbersAreReadAsTheScreenShowsThem)
{
    // Accepted: groups split by a space, a no-break space or a narrow no-break space (U+202F); a
    // decimal point or comma; blanks around the number. Refused: letters, a group of fewer than
    // three digits, blanks among the decimals, a unit after the number, a sign apart from its
    // digits, a comma before a decimal point, nan, inf, and 400 nines, which no double holds.
    const ReadCase cases[] = {
        {QStringLiteral("1 250,5"), true, 1250.5},
        {QStringLiteral("3 250,00"), true, 3250},
        {QStringLiteral("1250.5"), true, 1250.5},
        {QStringLiteral("1250,5"), true, 1250.5},
        {QStringLiteral("1") + kNbsp + QStringLiteral("250,5"), true, 1250.5},
        {QStringLiteral("1") + QChar(0x202F) + QStringLiteral("250"), true, 1250},
        {QStringLiteral("-3 250,00"), true, -3250},
        {QStringLiteral("12 345 678,9"), true, 12345678.9},
        {QStringLiteral("  42  "), true, 42},
        {QStringLiteral("12x"), false, 0},
        {QStringLiteral("abc"), false, 0},
        {QStringLiteral("1 2"), false, 0}, // a group of thousands has three digits
        {QStringLiteral("1250 5"), false, 0},
        {QStringLiteral("3 250,0 0"), false, 0},
        {QStringLiteral("3 250 Ft"), false, 0},
        {QStringLiteral("- 5"), false, 0},
        {QStringLiteral("1,250.5"), false, 0},
        {QStringLiteral("nan"), false, 0},
        {QStringLiteral("inf"), false, 0},
        {QString(400, u'9'), false, 0}, // beyond any double
    };
    for (const ReadCase& c : cases) {
        const std::optional<QVariant> n = db::numberFromText(c.text);
        // ASSERT rather than EXPECT: the value is dereferenced below only when ok is set, so a
        // result must exist whenever ok says it should.
        ASSERT_EQ(n.has_value(), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_DOUBLE_EQ(n->toDouble(), c.value) << c.text.toStdString();
        }
    }
    // Blank text is accepted and gives a null QVariant. Refused text gives an empty optional
    // instead.
    const std::optional<QVariant> empty = db::numberFromText(QStringLiteral("  "));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isNull()) << "an empty text is no value, not a fault";
}

TEST(NumberText, EveryShownNumberReadsBackAsItsValue)
{
    // The tolerance of 0.0005 is half of 0.001, the last decimal place quantity shows.
    for (double v : {0.0, 0.125, 2.5, 999.99, 1250.5, -3250.0, 1234567.5, 98765432.1}) {
        for (const QString& shown : {numbertext::amountForEdit(v), numbertext::quantity(v), numbertext::plain(v)}) {
            const std::optional<QVariant> n = db::numberFromText(shown);
            ASSERT_TRUE(n.has_value()) << shown.toStdString();
            EXPECT_NEAR(n->toDouble(), v, 0.0005) << shown.toStdString();
        }
    }
}

} // namespace
