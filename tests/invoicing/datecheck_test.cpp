/*
 * Checks InvoiceDateCheck in two steps. First, fodatumok_get reads the date bounds for an edit
 * mode from the headers dataset into datum_also_hatar and datum_felso_hatar. Then szamla_kelte_ell
 * compares a date with those bounds and with today, returning an Outcome that stays true while
 * carrying warning texts. Three headers dated 2026.03.02, 2026.03.05 and 2026.03.08 act as the
 * neighbours, and the helpers rebuild the expected texts with dates written as yyyy.MM.dd.
 */
#include "InvoiceFixture.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceDateCheck.h"

namespace {
const QString head = QStringLiteral("Számlával keltével kapcsolatos észrevétel: \r");
QString notToday(const QString& d, const QString& today)
{
    return head + QStringLiteral(" Számla kelte nem a mai nap a gép naptára alapján.\r\r\r") + d + QStringLiteral(" -> ( ")
        + today + QStringLiteral(" )");
}
const QString early = head + QStringLiteral(" Számla kelte az utolsó számla készítési dátumától korábbi.");
QString outOfRange(const QString& d, const QString& lo, const QString& hi)
{
    return head + QStringLiteral("Számla kelte adat nem az előző és következő számla dátum tartományában van.\r\r") + d
        + QStringLiteral(" -> ( ") + lo + QStringLiteral(" - ") + hi + QStringLiteral(" )");
}
} // namespace

class DateCheckTest : public InvoiceTest {
protected:
    // The headers are inserted before open, so the dataset sees all three.
    void SetUp() override
    {
        InvoiceTest::SetUp();
        // today is 2026.03.10 (fixture clock)
        addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 2));
        addHeader(QStringLiteral("2026-00002"), QDate(2026, 3, 5));
        addHeader(QStringLiteral("2026-00003"), QDate(2026, 3, 8));
        headers.open();
    }
    QString check(const QDate& d, InvoiceEditMode mode)
    {
        // fodatumok_get must run first, because szamla_kelte_ell reads the bounds it leaves
        // behind. The texts are joined with |, and no texts at all gives an empty string.
        InvoiceDateCheck::fodatumok_get(headers, mode);
        const platform::Outcome o = InvoiceDateCheck::szamla_kelte_ell(d, mode);
        EXPECT_TRUE(o) << "a warning stops nothing";
        return o.texts().isEmpty() ? QString() : o.texts().join(QStringLiteral("|"));
    }
    db::Dataset headers{QStringLiteral("mszkifej")};
};

TEST_F(DateCheckTest, NewInvoiceWarnings)
{
    EXPECT_EQ(check(QDate(2026, 3, 10), InvoiceEditMode::NewStorno), QString());
    EXPECT_EQ(check(QDate(2026, 3, 9), InvoiceEditMode::NewStorno),
              notToday(QStringLiteral("2026.03.09"), QStringLiteral("2026.03.10")));
    // In New mode, a date before the last invoice (2026.03.08) gives only the early text. The date
    // 2026.03.08 itself is not early, so it is warned about only as not being today.
    EXPECT_EQ(check(QDate(2026, 3, 7), InvoiceEditMode::New), early);
    EXPECT_EQ(check(QDate(2026, 3, 8), InvoiceEditMode::New),
              notToday(QStringLiteral("2026.03.08"), QStringLiteral("2026.03.10")));
}

TEST_F(DateCheckTest, ModifyBoundsFromTheNeighbours)
{
    // Row 1 is the middle header, 2026.03.05, so its neighbours 2026.03.02 and 2026.03.08 are the
    // bounds, and both are allowed.
    headers.moveTo(1);
    EXPECT_EQ(check(QDate(2026, 3, 2), InvoiceEditMode::Modify), QString()) << "the bound itself is allowed";
    EXPECT_EQ(check(QDate(2026, 3, 8), InvoiceEditMode::Modify), QString());
    EXPECT_EQ(check(QDate(2026, 3, 9), InvoiceEditMode::Modify),
              outOfRange(QStringLiteral("2026.03.09"), QStringLiteral("2026.03.02"), QStringLiteral("2026.03.08")));
    EXPECT_EQ(headers.pos(), 1) << "the data set stays on its row";

    headers.first();
    // The first row has no previous header, so the lower bound falls back to 2000.01.01.
    EXPECT_EQ(check(QDate(2026, 3, 6), InvoiceEditMode::Modify),
              outOfRange(QStringLiteral("2026.03.06"), QStringLiteral("2000.01.01"), QStringLiteral("2026.03.05")));
    headers.last();
    EXPECT_EQ(check(QDate(2099, 1, 1), InvoiceEditMode::Modify), QString()) << "no next row: upper bound 2100.01.01";
    EXPECT_EQ(check(QDate(2026, 3, 4), InvoiceEditMode::Modify),
              outOfRange(QStringLiteral("2026.03.04"), QStringLiteral("2026.03.05"), QStringLiteral("2100.01.01")));
}

TEST_F(DateCheckTest, OtherModesLeaveTheDefaults)
{
    // In these modes, the bounds read back as 2000.01.01 and 2100.01.01 after fodatumok_get.
    for (const InvoiceEditMode mode : {InvoiceEditMode::Idle, InvoiceEditMode::Cancelled}) {
        InvoiceDateCheck::fodatumok_get(headers, mode);
        EXPECT_EQ(InvoiceDateCheck::datum_also_hatar, QDate(2000, 1, 1));
        EXPECT_EQ(InvoiceDateCheck::datum_felso_hatar, QDate(2100, 1, 1));
    }
}
