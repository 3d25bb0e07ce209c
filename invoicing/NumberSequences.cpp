/*
 * Keeps the forint and the foreign-currency invoice number sequences in step with the current year
 * held in the system table. Each writer first runs its checks and, when one fails, returns an
 * error text without writing anything. Otherwise it writes inside one transaction. A sequence is
 * continued from seed header rows whose KOD is the first number to build on. The deletion returns
 * the removed numbers, so removeExchangeFolders can then clear their folders on disk.
 */
#include "invoicing/NumberSequences.h"
#include "core/db/Database.h"
#include "core/platform/WorkDir.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoiceNumbering.h"
#include <QDir>
#include <QRegularExpression>

namespace sequences {

namespace {

// The two sequences, forint first.
const InvoiceKind* const kKinds[] = {&InvoiceKind::forint(), &InvoiceKind::foreign()};

// True when the header table already has a row with this number. The table name is placed into the
// SQL text, while the number is bound as a parameter.
bool numberUsed(db::Database& d, const QString& table, const QString& kod)
{
    return d.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE KOD = ?").arg(table), {kod}).toLongLong() > 0;
}

} // namespace

Outcome changeYear(const QString& telephelykod)
{
    db::Database& d = db::Database::instance();
    // Only the first row of the system table is read. Its text is trimmed before conversion, and a
    // non-numeric or negative year stops the change.
    const QString current = d.scalar(QStringLiteral("SELECT AKTEV FROM \"system\" LIMIT 1")).toString().trimmed();
    bool ok = false;
    const int year = current.toInt(&ok);
    if (!ok || year < 0)
        return {{}, QStringLiteral("A tárgyév (\"%1\") nem egész szám, az év nem váltható.").arg(current)};
    // For year Y the seed number is "<Y+1>-00001", the same in both tables.
    const QString next = QString::number(year + 1);
    const QString seed = next + QStringLiteral("-00001");
    // Both tables are checked before anything is written, so a seed already used in the second
    // table leaves the first untouched as well.
    for (const InvoiceKind* k : kKinds) {
        if (numberUsed(d, k->headerTable, seed))
            return {{}, QStringLiteral("A(z) %1 számlaszám már szerepel, az év nem váltható.").arg(seed)};
    }
    // The new year and both seed rows go into one transaction. If an exec throws, commit is never
    // reached.
    db::Transaction t;
    d.exec(QStringLiteral("UPDATE \"system\" SET AKTEV = ?"), {next});
    for (const InvoiceKind* k : kKinds) {
        d.exec(QStringLiteral("INSERT INTO \"%1\" (KOD, kod_hosszu) VALUES (?, ?)").arg(k->headerTable),
               {seed, InvoiceNumbering::longNumber(seed, telephelykod, k->code)});
    }
    t.commit();
    return {next, {}};
}

QStringList deleteAllDocuments()
{
    db::Database& d = db::Database::instance();
    QStringList kods;
    // The numbers are collected before the deletion, because the rows no longer exist afterwards.
    for (const InvoiceKind* k : kKinds) {
        QSqlQuery q = d.exec(QStringLiteral("SELECT KOD FROM \"%1\"").arg(k->headerTable));
        while (db::nextRow(q))
            kods << q.value(0).toString();
    }
    db::Transaction t;
    for (const InvoiceKind* k : kKinds) {
        d.exec(QStringLiteral("DELETE FROM \"%1\"").arg(k->headerTable));
        d.exec(QStringLiteral("DELETE FROM \"%1\"").arg(k->itemTable));
    }
    d.exec(QStringLiteral("DELETE FROM nav_online_szamlak"));
    t.commit();
    // Empty numbers are dropped, and a number present in both tables is returned only once.
    kods.removeAll(QString());
    kods.removeDuplicates();
    return kods;
}

void removeExchangeFolders(const QStringList& kods)
{
    // When there is no xml_most folder, there is nothing to remove.
    QDir most(platform::workPath(QStringLiteral("xml_most")));
    if (!most.exists())
        return;
    // An exchange folder is the ten-character number followed by the kind's three letters.
    static const QRegularExpression kindRx(QStringLiteral("^[A-Z]{3}$"));
    for (const QString& name : most.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A folder is removed when its first ten characters are one of the given numbers and the
        // rest is exactly three capital letters. Shorter names and any other suffix are left in
        // place.
        const QString number = name.left(10);
        if (number.size() == 10 && kindRx.match(name.mid(10)).hasMatch() && kods.contains(number))
            QDir(most.filePath(name)).removeRecursively();
    }
}

QString checkStartingSerial(const QString& text, const QString& aktev, const QString& what)
{
    static const QRegularExpression rx(QStringLiteral("^[0-9]{5}$"));
    // With a four-character year, this accepts exactly the year, a hyphen and five digits, ten
    // characters in all.
    if (text.size() != 10 || !text.startsWith(aktev + QLatin1Char('-')) || !rx.match(text.mid(5)).hasMatch())
        return QStringLiteral("%1 (\"%2\") hibás: a tárgyév (%3), egy kötőjel és öt számjegy kell legyen, "
                              "például %3-00123.")
            .arg(what, text, aktev);
    return {};
}

Outcome writeStartingSerials(const QString& forint, const QString& foreign, const QString& aktev)
{
    const QString texts[] = {forint, foreign};
    const QString whats[] = {QStringLiteral("A belföldi számla kezdő sorszáma"),
                             QStringLiteral("A devizás számla kezdő sorszáma")};
    QStringList errors;
    for (int i = 0; i < 2; ++i) {
        const QString e = checkStartingSerial(texts[i], aktev, whats[i]);
        if (!e.isEmpty())
            errors << e;
    }
    db::Database& d = db::Database::instance();
    // The used-number check runs only when every format is valid. A serial ending in 00000 is not
    // checked, because it is never written.
    for (int i = 0; i < 2 && errors.isEmpty(); ++i) {
        if (texts[i].mid(5) != QLatin1String("00000") && numberUsed(d, kKinds[i]->headerTable, texts[i]))
            errors << QStringLiteral("A(z) %1 számlaszám már szerepel.").arg(texts[i]);
    }
    if (!errors.isEmpty())
        return {{}, errors.join(QLatin1Char('\n'))};
    QStringList written;
    db::Transaction t;
    for (int i = 0; i < 2; ++i) {
        // A serial ending in 00000 writes no seed. The returned value lists only the serials
        // written, joined by a comma, so it is empty when both serials end in 00000.
        if (texts[i].mid(5) == QLatin1String("00000"))
            continue;
        d.exec(QStringLiteral("INSERT INTO \"%1\" (KOD) VALUES (?)").arg(kKinds[i]->headerTable), {texts[i]});
        written << texts[i];
    }
    t.commit();
    return {written.join(QStringLiteral(", ")), {}};
}

} // namespace sequences
