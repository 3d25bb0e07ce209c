/*
 * Builds the shared fixture for the audit and PTGSZLAH export tests on top of DbTest. SetUp copies
 * the settings, sets the active year and fills the system, customer, header and item tables
 * through the static insert helpers. TearDown puts the settings copy back before the base class
 * tears down the database. A test runs an export, reads the file back with read, and checks it two
 * ways: expectGolden compares the bytes line by line with a stored file, and elements flattens the
 * XML into leaf "path=text" lines so single values can be checked. The header helper gives each
 * invoice the same copied buyer, so only the storno flag changes its totals.
 */
#pragma once
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include <QDate>
#include <QFile>
#include <QList>
#include <QPair>
#include <QXmlStreamReader>

// A small database for the two exports: the issuer, two customers, forint and foreign-
// currency invoices with a storno of each, a seed header of each kind, and texts that XML
// must escape (&, <, >, quotes, accents) or cannot hold at all (a control character).
class ExportTest : public DbTest {
protected:
    // The base SetUp runs first because every insert below needs the test database. The header
    // rows come before their items only for readability, since items are joined to headers by KOD
    // alone.
    void SetUp() override
    {
        DbTest::SetUp();
        // The copy is taken before aktev is changed, so TearDown restores the value that was in
        // force before this test.
        saved = settings();
        // The active year matches the 2026 numbers and dates of every row inserted here.
        settings().aktev = QStringLiteral("2026");
        auto& d = db::Database::instance();
        d.exec(
            QStringLiteral("INSERT INTO \"system\" (AKTEV, ADOSZAM, euadoszam, TULAJDONOS, TULAJDON1, IRSZAM, VAROS, r_kerulet,"
                           " r_cimnev, r_jelleg, r_hazszam, r_epulet, r_lepcsohaz, r_szint, r_ajto) VALUES"
                           " ('2026', '21456789-2-03', 'HU21456789', ' Varga & Fia <Bt.> ', 'Kereskedés \"Bolt\"', '6000',"
                           " 'Kecskemét', '', 'Kossuth Lajos', 'utca', '12', '', '', '', '')"));
        // The register as it stands today: the first customer was renamed and moved after
        // it was invoiced.
        addCustomer(QStringLiteral("V0001"),
                    QStringLiteral("Új Név Kft."),
                    QStringLiteral("99999999-2-99"),
                    QStringLiteral("9999"),
                    QStringLiteral("Máshol"),
                    QStringLiteral("Új"));
        // V0002 is the code that the buyerless header 2026-00004 points to through AVKOD. Its
        // name, with an ampersand and quotes, is what the audit export has to fall back on and
        // escape.
        addCustomer(QStringLiteral("V0002"),
                    QStringLiteral("Ősz & Társa \"Bt.\""),
                    QStringLiteral("11111111-1-11"),
                    QStringLiteral("1111"),
                    QStringLiteral("Budapest"),
                    QStringLiteral("Fő"));

        // Forint: an invoice, its storno, a seed header and an older header that kept no buyer.
        addHeader(QStringLiteral("mszkifej"),
                  QStringLiteral("2026-00001"),
                  QStringLiteral("2026-00001/BSZ"),
                  QDate(2026, 3, 2),
                  QStringLiteral("Készpénz"),
                  {},
                  1);
        // These four lines fill the first forint invoice at three VAT rates. At 27 %, 10 × 99.995
        // gives the 999.95 net that the rate sum keeps, while the line itself shows the unit price
        // rounded to 100.00.
        addItem(QStringLiteral("mktet"),
                QStringLiteral("2026-00001"),
                QStringLiteral("Csavar \"M6\" & anya"),
                10,
                QStringLiteral("db"),
                99.995,
                27);
        addItem(QStringLiteral("mktet"),
                QStringLiteral("2026-00001"),
                QStringLiteral("Könyv <új> kiadás"),
                2,
                QStringLiteral("db"),
                2000,
                5);
        // The two 0 % lines sum to 1200 + 1.5 × 800 = 2400 net, and the fractional quantity 1.5
        // has to pass through unchanged.
        addItem(QStringLiteral("mktet"),
                QStringLiteral("2026-00001"),
                QStringLiteral("Alapellátás"),
                1,
                QStringLiteral("alkalom"),
                1200,
                0);
        addItem(QStringLiteral("mktet"),
                QStringLiteral("2026-00001"),
                QStringLiteral("Tanácsadás"),
                1.5,
                QStringLiteral("óra"),
                800,
                0);
        // A storno: STORNO holds the long number of the invoice it cancels, so addHeader stores
        // the negative totals -999.95 and -269.99 instead of 3910 and 570.
        addHeader(QStringLiteral("mszkifej"),
                  QStringLiteral("2026-00002"),
                  QStringLiteral("2026-00002/BSZ"),
                  QDate(2026, 3, 5),
                  QStringLiteral("Átutalás"),
                  QStringLiteral("2026-00001/BSZ"),
                  1);
        // The negative quantity mirrors the cancelled 27 % line, so the storno's lines net to the
        // opposite of that line.
        addItem(QStringLiteral("mktet"),
                QStringLiteral("2026-00002"),
                QStringLiteral("Csavar \"M6\" & anya"),
                -10,
                QStringLiteral("db"),
                99.995,
                27);
        // A seed header holds only its two numbers, with no date or totals. Both exports must skip
        // it, which is why March counts three forint invoices and not four.
        d.exec(QStringLiteral("INSERT INTO mszkifej (KOD, kod_hosszu) VALUES ('2026-00003', '2026-00003/BSZ')"));
        // An older header with totals and AVKOD but none of the AV… buyer copy columns. The export
        // must take this buyer from the customer register by code (V0002).
        d.exec(QStringLiteral("INSERT INTO mszkifej (KOD, kod_hosszu, DATUM, TELJ_DAT, FIZ_HAT, FIZMOD, AVKOD, SZAMLFT,"
                              " AFA_ERTEK) VALUES ('2026-00004', '2026-00004/BSZ', '2026-03-05', '2026-03-05',"
                              " '2026-03-05', 'Bankkártya', 'V0002', 1000, 250)"));
        // The control character in the name cannot appear in XML, so the export has to drop it.
        // The 25 % rate matches none of the rates the summary adds up.
        addItem(QStringLiteral("mktet"),
                QStringLiteral("2026-00004"),
                QStringLiteral("Régi\x01tétel"),
                1,
                QStringLiteral("db"),
                1000,
                25);

        // Foreign currency at 400 forints per euro, and its storno.
        addHeader(QStringLiteral("mszkifej_deviza"),
                  QStringLiteral("2026-00001"),
                  QStringLiteral("2026-00001/DEV"),
                  QDate(2026, 3, 3),
                  QStringLiteral("Átutalás"),
                  {},
                  400,
                  QStringLiteral("EUR"));
        // 45.5 EUR an hour at a rate of 400 gives a unit price of 18200 forints. Two hours give
        // 36400 net and 9828 VAT at 27 %.
        addItem(QStringLiteral("mktet_deviza"),
                QStringLiteral("2026-00001"),
                QStringLiteral("Szerelés & beüzemelés"),
                2,
                QStringLiteral("óra"),
                45.5,
                27);
        // The euro storno cancels 2026-00001/DEV. It is paid in cash, so the cash-only PTGSZLAH
        // filter takes it.
        addHeader(QStringLiteral("mszkifej_deviza"),
                  QStringLiteral("2026-00002"),
                  QStringLiteral("2026-00002/DEV"),
                  QDate(2026, 3, 6),
                  QStringLiteral("Készpénz"),
                  QStringLiteral("2026-00001/DEV"),
                  400,
                  QStringLiteral("EUR"));
        // Negating the quantity makes the storno's gross -46228, the exact opposite of the
        // original's.
        addItem(QStringLiteral("mktet_deviza"),
                QStringLiteral("2026-00002"),
                QStringLiteral("Szerelés & beüzemelés"),
                -2,
                QStringLiteral("óra"),
                45.5,
                27);
        // A seed header in the foreign-currency table, which the exports must skip just like the
        // forint one.
        d.exec(QStringLiteral("INSERT INTO mszkifej_deviza (KOD, kod_hosszu) VALUES ('2026-00003', '2026-00003/DEV')"));
    }
    // Restores the settings before DbTest tears down, in the reverse order of SetUp.
    void TearDown() override
    {
        settings() = saved;
        DbTest::TearDown();
    }

    // Besides the given fields, each customer gets a fixed street and a district of XIII. That
    // district is what the audit export shows for a header that kept no address of its own.
    static void addCustomer(const QString& kod, const QString& nev1, const QString& adoszam, const QString& irszam,
                            const QString& varos, const QString& cimnev)
    {
        // The six placeholders are bound in the order of the argument list. NEV2, CIM and the
        // remaining address parts are literals in the statement.
        db::Database::instance().exec(
            QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, NEV2, ADOSZAM, IRSZAM, VAROS, CIM, r_kerulet, r_cimnev,"
                           " r_jelleg, r_hazszam, r_szint) VALUES (?, ?, '', ?, ?, ?, 'x', 'XIII', ?, 'út', '3', '2')"),
            {kod, nev1, adoszam, irszam, varos, cimnev});
    }

    // A header whose buyer is the first customer as it was when invoiced: its own copy of the
    // name, tax number and address.
    static void addHeader(const QString& table, const QString& kod, const QString& hosszu, const QDate& datum,
                          const QString& fizmod, const QString& storno, double rate, const QString& currency = {})
    {
        // The table name is spliced in with arg, and everything else is bound. Completion falls
        // one day and the payment deadline eight days from the issue date. An empty storno or
        // currency is stored as NULL. The totals are 3910 net and 570 VAT for an invoice, and
        // -999.95 and -269.99 for a storno.
        db::Database::instance().exec(
            QStringLiteral("INSERT INTO \"%1\" (KOD, kod_hosszu, DATUM, TELJ_DAT, FIZ_HAT, FIZMOD, STORNO, arfolyam,"
                           " devizakod, AVKOD, AVNEV1, AVNEV2, AVADOSZAM, AVIRSZAM, AVVAROS, AVCIM, r_varos, r_kerulet,"
                           " r_cimnev, r_jelleg, r_hazszam, r_epulet, r_lepcsohaz, r_szint, r_ajto, SZAMLFT, AFA_ERTEK)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'V0001', 'Kovács & Fia & Tsa', '<Budai> telep',"
                           " '12345678-2-41', '1111', 'Budapest', 'Fő utca 1.', 'Budapest', '', 'Fő', 'utca', '1', '',"
                           " '', '', '', ?, ?)")
                .arg(table),
            {kod,
             hosszu,
             datum.toString(Qt::ISODate),
             datum.addDays(-1).toString(Qt::ISODate),
             datum.addDays(8).toString(Qt::ISODate),
             fizmod,
             storno.isEmpty() ? QVariant() : storno,
             rate,
             currency.isEmpty() ? QVariant() : currency,
             storno.isEmpty() ? 3910.0 : -999.95,
             storno.isEmpty() ? 570.0 : -269.99});
    }

    // KESZLET receives the line quantity. A negative quantity gives a storno line.
    static void addItem(const QString& table, const QString& kod, const QString& nev, double qty, const QString& unit,
                        double price, double afa)
    {
        // Same splicing as addHeader: the table name goes in with arg and the row values are
        // bound.
        db::Database::instance().exec(
            QStringLiteral("INSERT INTO \"%1\" (KOD, NEV, KESZLET, MEGYSEG, EGYSEGAR, AFA) VALUES (?, ?, ?, ?, ?, ?)").arg(table),
            {kod, nev, qty, unit, price, afa});
    }

    // Returns an empty array when the file cannot be opened, so a missing file and an empty file
    // look the same to callers.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every element without child elements, as "path=text", in document order (attributes
    // in brackets after the name); empty when the document is not well-formed.
    static QStringList elements(const QByteArray& xml, QString* error = nullptr)
    {
        // Walks the XML with a stack of element names and a parallel stack of "has a child" flags,
        // one entry per open element.
        QXmlStreamReader r(xml);
        QStringList out, path;
        QList<bool> hasChild;
        QString textSoFar;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                // Marks the parent as having a child, so the end of the parent produces no entry
                // and only leaf elements are listed.
                if (!hasChild.isEmpty())
                    hasChild.last() = true;
                QString name = r.name().toString();
                // Only attribute values are appended, not their names. For example, a mezo element
                // with one attribute becomes mezo[0A0001C001A].
                for (const auto& a : r.attributes())
                    name += QStringLiteral("[%1]").arg(a.value().toString());
                path << name;
                hasChild << false;
                // Text is reset on each start and end tag, so a leaf reports only the characters
                // between its own tags.
                textSoFar.clear();
            } else if (r.isCharacters()) {
                // The reader can return a leaf's text in several pieces, for example around an
                // entity, so the pieces are joined here.
                textSoFar += r.text();
            } else if (r.isEndElement()) {
                // A leaf becomes an entry such as "szamlak/export_datuma=2026-03-10". An empty
                // element gives a path ending in "=".
                if (!hasChild.last())
                    out << path.join(u'/') + QLatin1Char('=') + textSoFar;
                textSoFar.clear();
                path.removeLast();
                hasChild.removeLast();
            }
        }
        // A parse error throws away every entry gathered so far, and the reader's message is
        // passed back when the caller asked for it.
        if (r.hasError()) {
            if (error)
                *error = r.errorString();
            return {};
        }
        return out;
    }

    // The golden file, line by line: the first line that differs is named.
    static void expectGolden(const QByteArray& got, const QString& golden)
    {
        // The golden files sit in the source tree, not in the test's working folder.
        const QString file = QStringLiteral(VARNOLT_SOURCE_DIR "/tests/reporting/golden/") + golden;
        // After a deliberate change of the format: write the new golden file, then check it by hand.
        if (qEnvironmentVariableIsSet("VARNOLT_UPDATE_GOLDEN")) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(got);
        }
        const QByteArray want = read(file);
        // A missing golden file fails here with its name, before any line is compared.
        ASSERT_FALSE(want.isEmpty()) << golden.toStdString();
        // Splitting on newlines and asserting line by line stops at the first difference and
        // reports its 1-based line number.
        const QList<QByteArray> g = got.split('\n'), w = want.split('\n');
        for (int i = 0; i < qMin(g.size(), w.size()); ++i)
            ASSERT_EQ(g[i].toStdString(), w[i].toStdString()) << golden.toStdString() << " line " << i + 1;
        // Checked after the shared lines, so that lines missing or added at the end are reported
        // too.
        EXPECT_EQ(g.size(), w.size()) << golden.toStdString();
    }

    // The settings as they stood before SetUp changed the active year.
    AppSettings saved;
};
