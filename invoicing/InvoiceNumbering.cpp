/*
 * Builds invoice numbers from the last header's KOD and the configured year, and the long printed
 * number from KOD, kind and site code. next does the text work alone and reports any failure as a
 * message in Result.error with an empty kod. nextFor feeds next the last row of a header dataset
 * and then asks the database whether the number is already taken.
 */
#include "invoicing/InvoiceNumbering.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"

QString InvoiceNumbering::pad(qint64 n, int width)
{
    // Padding never cuts a longer number.
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

InvoiceNumbering::Result InvoiceNumbering::next(const QString& lastKod, bool tableEmpty, const QString& aktev)
{
    // Checked first, so a bad year fails even on an empty table.
    if (aktev.size() != 4)
        return {{},
                QStringLiteral("A tárgyév (\"%1\") nem négy karakter, ezért a számlaszám nem képezhető.\r"
                               "Állítsa be a tárgyévet a beállításokban.")
                    .arg(aktev)};
    QString serial = QStringLiteral("00000");
    // The serial is the five characters after "YYYY-". The year of the result is always aktev, so
    // "2020-00041" with aktev "2021" gives "2021-00042".
    if (!tableEmpty && !lastKod.isEmpty())
        serial = lastKod.mid(5, 5);
    // A blank after the hyphen counts as no serial yet, so numbering restarts at 00001.
    if (lastKod.size() >= 6 && lastKod.at(5) == QLatin1Char(' '))
        serial = QStringLiteral("00000");
    bool ok = false;
    // A number text may start with blanks, as the old conversion allowed.
    QString digits = serial;
    while (digits.startsWith(QLatin1Char(' ')))
        digits.remove(0, 1);
    const qint64 n = digits.toLongLong(&ok);
    // A KOD too short to hold a serial leaves no digits, which fails here.
    if (!ok || n < 0 || digits.startsWith(QLatin1Char('+')))
        return {{},
                QStringLiteral("Az utolsó számla száma (\"%1\") nem olvasható, ezért új számlaszám nem képezhető.").arg(lastKod)};
    if (n + 1 > 99999)
        return {{}, QStringLiteral("Az év számlasorszámai elfogytak (99999), új számlaszám nem adható ki.")};
    return {aktev + QLatin1Char('-') + pad(n + 1, 5), {}};
}

InvoiceNumbering::Result InvoiceNumbering::nextFor(const db::Dataset& headers, const QString& table, const QString& aktev)
{
    const int last = headers.recordCount() - 1;
    const db::Record* r = last >= 0 ? headers.recordAt(last) : nullptr;
    // Which row is last depends on the dataset's order.
    Result res = next(r ? r->text(QStringLiteral("KOD")) : QString(), last < 0, aktev);
    if (!res.ok())
        return res;
    // The table name is built into the SQL text; only KOD is bound.
    const QVariant used =
        db::Database::instance().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE KOD = ?").arg(table), {res.kod});
    if (used.toLongLong() > 0)
        return {{}, QStringLiteral("A következő számlaszám (%1) már foglalt, új számla nem vehető fel.").arg(res.kod)};
    return res;
}

QString InvoiceNumbering::longNumber(const QString& kod, const QString& telephelykod, const QString& kind)
{
    // For example, "2020-00001/BSZ/01", or "2020-00001/BSZ" with no site code.
    QString s = kod + QLatin1Char('/') + kind;
    if (!telephelykod.isEmpty())
        s += QLatin1Char('/') + telephelykod;
    return s;
}
