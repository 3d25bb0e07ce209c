/*
 * Builds a product's stock card from the invoice-item tables, writes it into a dBase scratch file
 * and reads it back. build walks the domestic table, then the foreign-currency one, taking the
 * buyer from the matching header and keeping one running quantity total across both. card calls
 * build, writeScratch and read in that order. read refills a number the file left empty from the
 * built line with the same index, so it relies on records and built lines matching one to one.
 */
#include "core/registers/StockCard.h"
#include "core/db/Database.h"
#include "core/db/DbfTable.h"
#include "core/base/Rounding.h"
#include <QDate>

namespace stockcard {

namespace {

// One source of card lines: the item table, its header table, and the movement name written on
// each of its lines.
struct Kind {
    const char* items;
    const char* headers;
    const char* name;
    bool dateIsText; // the foreign-currency items keep their date as text
};
// The order here is the order of the card: all domestic lines, then all foreign-currency ones,
// with the running total carrying over between them.
constexpr Kind kKinds[] = {{"mktet", "mszkifej", "Belföldi számla", false},
                           {"mktet_deviza", "mszkifej_deviza", "Dev. számla", true}};

// Text dates pass unchanged. Otherwise the first ten characters are read as an ISO date, so a
// yyyy-MM-dd value with a time after it becomes yyyy.MM.dd, and anything unparsable is returned as
// it came.
QString dateText(const QVariant& v, bool asText)
{
    QString s = v.toString();
    if (asText)
        return s;
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : s;
}

} // namespace

QVector<Line> build(const QString& cikkszam)
{
    QVector<Line> out;
    if (cikkszam.isEmpty())
        return out;
    // Added up as the quantities are written: a sum of doubles drifts beyond 15 digits.
    Decimal total;
    auto& d = db::Database::instance();
    for (const Kind& k : kKinds) {
        // The buyer comes from the item's own header only, found by its exact number.
        const QString sql = QStringLiteral("SELECT i.KOD, i.DATUM, i.KESZLET, i.EGYSEGAR, "
                                           "(SELECT h.AVKOD FROM \"%2\" h WHERE h.KOD = i.KOD ORDER BY h.id LIMIT 1), "
                                           "(SELECT h.AVNEV1 FROM \"%2\" h WHERE h.KOD = i.KOD ORDER BY h.id LIMIT 1) "
                                           "FROM \"%1\" i WHERE i.CIKKSZAM = ? ORDER BY i.KOD, i.id")
                                .arg(QLatin1String(k.items), QLatin1String(k.headers));
        // Only the table names come from kKinds; the product code is a bound parameter. Of several
        // headers with one number, the lowest id gives the buyer; with none, the NULL becomes an
        // empty string.
        QSqlQuery q = d.exec(sql, {cikkszam});
        while (db::nextRow(q)) {
            Line l;
            l.kod = q.value(0).toString();
            l.datum = dateText(q.value(1), k.dateIsText);
            l.mozgasnev = QString::fromUtf8(k.name);
            l.kiKeszlet = q.value(2).toDouble();
            l.kiEgysegar = q.value(3).toDouble();
            l.vevokod = q.value(4).toString();
            l.vevonev = q.value(5).toString();
            // The quantity is added before the balance is stored, so each line's balance includes
            // its own quantity and the last line holds the sum of both tables.
            total += Decimal::of(l.kiKeszlet);
            l.egyenlegMe = total.toDouble();
            out << l;
        }
    }
    return out;
}

static QVector<db::DbfField> fields()
{
    auto c = [](const char* n, int w) { return db::DbfField{QString::fromLatin1(n), 'C', w, 0}; };
    // Eight decimals and 21 places before the point: any amount or quantity an invoice line
    // can hold (its work file keeps 13 places) and any running total of them.
    auto n = [](const char* n) { return db::DbfField{QString::fromLatin1(n), 'N', 30, 8}; };
    return {c("KOD", 10),
            c("IDOKOD", 13),
            c("DATUM", 12),
            c("MOZGASNEM", 3),
            c("MOZGASNEV", 20),
            c("VEVOKOD", 5),
            c("VEVONEV", 40),
            n("BE_KESZLET"),
            n("KI_KESZLET"),
            n("BEEGYSEGAR"),
            n("KIEGYSEGAR"),
            n("EGYENLEGME"),
            n("EGYENLEGFT")};
}

void writeScratch(const QString& path, const QVector<Line>& lines)
{
    db::DbfTable t;
    t.create(path, fields());
    for (const Line& l : lines) {
        const int r = t.appendRecord();
        t.setText(r, QStringLiteral("KOD"), l.kod);
        // IDOKOD is the date text with a '0' appended: a ten-character date gives eleven
        // characters, within the field's 13.
        t.setText(r, QStringLiteral("IDOKOD"), l.datum + QLatin1Char('0'));
        t.setText(r, QStringLiteral("DATUM"), l.datum);
        t.setText(r, QStringLiteral("MOZGASNEV"), l.mozgasnev);
        t.setText(r, QStringLiteral("VEVOKOD"), l.vevokod);
        t.setText(r, QStringLiteral("VEVONEV"), l.vevonev);
        t.setNumberIfFits(r, QStringLiteral("KI_KESZLET"), l.kiKeszlet);
        t.setNumberIfFits(r, QStringLiteral("KIEGYSEGAR"), l.kiEgysegar);
        t.setNumberIfFits(r, QStringLiteral("EGYENLEGME"), l.egyenlegMe);
    }
    t.finish();
}

namespace {
// The scratch file's lines; a number the file holds empty comes from `built` when given.
QVector<Line> read(const QString& path, const QVector<Line>* built)
{
    QVector<Line> out;
    db::DbfTable t;
    t.open(path, false);
    // For a record that has a built line and whose field is null, the value comes from the same
    // member of that built line through the member pointer; otherwise the file's number is used.
    const auto number = [&](int r, const QString& field, double Line::*member) {
        if (built && r < built->size() && t.isNull(r, field))
            return (*built)[r].*member;
        return t.number(r, field);
    };
    for (int r = 0; r < t.recordCount(); ++r) {
        Line l;
        l.kod = t.text(r, QStringLiteral("KOD"));
        l.datum = t.text(r, QStringLiteral("DATUM"));
        l.mozgasnev = t.text(r, QStringLiteral("MOZGASNEV"));
        l.vevokod = t.text(r, QStringLiteral("VEVOKOD"));
        l.vevonev = t.text(r, QStringLiteral("VEVONEV"));
        l.kiKeszlet = number(r, QStringLiteral("KI_KESZLET"), &Line::kiKeszlet);
        l.kiEgysegar = number(r, QStringLiteral("KIEGYSEGAR"), &Line::kiEgysegar);
        l.egyenlegMe = number(r, QStringLiteral("EGYENLEGME"), &Line::egyenlegMe);
        out << l;
    }
    return out;
}
} // namespace

QVector<Line> readScratch(const QString& path) { return read(path, nullptr); }

QVector<Line> card(const QString& path, const QString& cikkszam)
{
    // The file is rewritten from this build before it is read, and built stays alive so read can
    // fill the amounts the file could not hold.
    const QVector<Line> built = build(cikkszam);
    writeScratch(path, built);
    return read(path, &built);
}

} // namespace stockcard
