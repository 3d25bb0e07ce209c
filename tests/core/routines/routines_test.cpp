/*
 * Tests three routines. osszeg_betuvel spells out an amount in words after rounding it half to
 * even, including amounts past a milliárd and negative ones. nullakkal_kiegeszit pads an integer
 * with zeros. datetostr_hosszu and dateTimeText turn a date-time into text.
 */
#include "core/routines/Routines.h"
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

struct WordsCase {
    double amount;
    const char* words;
};

// 2.5 and 3.5 give the words for 2 and 4, because the amount is rounded half to even before it is
// spelled out.
const WordsCase kWords[] = {
    {1234, "EGYezerKETTŐszázHARMINCNÉGY"},
    {2020, "KETTŐezerHUSZ"},
    {15, "TIZENÖT"},
    {1000005, "EGYmillióÖT"},
    {0, ""},
    {-25, "mínuszHUSZONÖT"},
    {2.5, "KETTŐ"}, // halves go to the even neighbour
    {3.5, "NÉGY"},
    {110, "EGYszázTIZ"},
    {21000, "HUSZONEGYezer"},
    {100000, "EGYszázezer"},
    {999999999, "KILENCszázKILENCVENKILENCmillióKILENCszázKILENCVENKILENCezerKILENCszázKILENCVENKILENC"},
    // A milliárd and more: the place words go on instead of the number wrapping round.
    {1000000000, "EGYmilliárd"},
    {2500000000.0, "KETTŐmilliárdÖTszázmillió"},
    {12000000001.0, "TIZENKETTŐmilliárdEGY"},
    {-3000000000.0, "mínuszHÁROMmilliárd"},
};

TEST(Routines, AmountInWordsOfTheExamplesAndBeyondAMilliard)
{
    for (const auto& c : kWords)
        EXPECT_EQ(osszeg_betuvel(c.amount), QString::fromUtf8(c.words)) << "amount " << c.amount;
}

TEST(Routines, ZeroPaddingNeverCutsAndPutsZerosBeforeTheSign)
{
    struct Case {
        qint64 value;
        int width;
        const char* text;
    };
    // The width is a minimum and never cuts: 1234567 keeps all seven digits at width 5. The sign
    // counts toward the width and the zeros go before it, so -7 at width 4 gives 00-7. Width 0
    // leaves the number as it is.
    const Case cases[] = {
        {7, 5, "00007"},
        {1234567, 5, "1234567"},
        {12345, 5, "12345"},
        {0, 3, "000"},
        {-7, 4, "00-7"},
        {42, 0, "42"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nullakkal_kiegeszit(c.value, c.width), QLatin1String(c.text)) << c.value << " to " << c.width;
}

TEST(Routines, LongDateTextIsUtcAndShortTextDropsMidnight)
{
    // The long text is in UTC. Budapest summer time is two hours ahead, so 08:05:09 local is
    // 06:05:09. The short text leaves out a time of exactly midnight, but one second past midnight
    // is shown in full.
    const QDateTime local(QDate(2020, 7, 1), QTime(8, 5, 9), QTimeZone("Europe/Budapest"));
    EXPECT_EQ(datetostr_hosszu(local), QStringLiteral("2020-07-01 06:05:09"));
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2020, 7, 1), QTime(0, 0))), QStringLiteral("2020.07.01"));
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2020, 7, 1), QTime(0, 0, 1))), QStringLiteral("2020.07.01 00:00:01"));
}

} // namespace
