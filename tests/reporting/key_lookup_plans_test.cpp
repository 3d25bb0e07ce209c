#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include "core/registers/RegisterSearch.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoiceNumbering.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ItemEntry.h"
#include "invoicing/ReportingRules.h"
#include "reporting/NavSend.h"
#include "reporting/SzamlaXml.h"
#include <QSqlQuery>
#include <functional>

using db::Database;

// Every lookup of a row by its business key reaches the row through an index: a scan of the
// table would make each lookup as slow as the table is long.
namespace {

struct Statement {
    QString sql;
    QVariantList params;
};

// The statements `operation` runs that look rows of `table` up by a condition.
QList<Statement> lookupsOf(const QString& table, const std::function<void()>& operation)
{
    QList<Statement> seen;
    auto& d = Database::instance();
    d.setStatementObserver([&](const QString& sql, const QVariantList& params) {
        const QString s = sql.simplified();
        const bool reads = s.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
        const bool onTable = s.contains(QStringLiteral("FROM \"%1\"").arg(table), Qt::CaseInsensitive)
            || s.contains(QStringLiteral("FROM %1 ").arg(table), Qt::CaseInsensitive);
        // The rows of an open dataset fetched by their ids are no key lookup.
        if (reads && onTable && s.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive)
            && !s.contains(QLatin1String("WHERE id IN"), Qt::CaseInsensitive))
            seen.append({sql, params});
    });
    operation();
    d.setStatementObserver({});
    return seen;
}

// The query plan's lines, as EXPLAIN QUERY PLAN gives them.
QStringList planOf(const Statement& st)
{
    QSqlQuery q = Database::instance().exec(QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql, st.params);
    QStringList lines;
    while (q.next())
        lines << q.value(3).toString();
    return lines;
}

class KeyLookupPlans : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto& d = Database::instance();
        d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, ADOSZAM) "
                              "VALUES ('V0001', 'Vevő Kft.', '1011', 'Budapest', 'Fő utca 2.', '12345678-2-41')"));
        d.exec(QStringLiteral(
            "INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, VONALKOD) VALUES ('00001', 'Alma', '27', 100, '5991234567890')"));
        for (const char* t : {"mszkifej", "mszkifej_deviza"})
            d.exec(QStringLiteral("INSERT INTO \"%1\" (KOD, AVKOD, kod_hosszu, DATUM, TELJ_DAT, FIZ_HAT, FIZMOD) "
                                  "VALUES ('2026-00001', 'V0001', 'MK/2026-00001', '2026-03-01', '2026-03-01', "
                                  "'2026-03-09', 'Átutalás')")
                       .arg(QLatin1String(t)));
        d.exec(QStringLiteral(
            "INSERT INTO mktet (KOD, NEV, KESZLET, MEGYSEG, EGYSEGAR, AFA) VALUES ('2026-00001', 'Alma', 1, 'Darab', 100, 27)"));
        d.exec(QStringLiteral("INSERT INTO mktet_deviza (KOD, NEV, KESZLET, MEGYSEG, EGYSEGAR, AFA) VALUES ('2026-00001', "
                              "'Alma', 1, 'Darab', 100, 27)"));
        d.exec(QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam, result_kod) VALUES ('2026-00001/BSZ', 'DONE')"));
        // Without statistics the planner judges by the indexes alone, as on a user's file.
    }

    // Each lookup `operation` runs on `table` is answered through an index.
    void expectIndexed(const QString& table, const std::function<void()>& operation, const char* what)
    {
        const QList<Statement> lookups = lookupsOf(table, operation);
        ASSERT_FALSE(lookups.isEmpty()) << what << ": no lookup on " << table.toStdString();
        for (const Statement& st : lookups) {
            const QStringList plan = planOf(st);
            const QString text = plan.join(QLatin1String(" | "));
            bool scans = false, searches = false;
            for (const QString& line : plan) {
                if (line.startsWith(QStringLiteral("SCAN %1").arg(table)))
                    scans = true;
                if (line.startsWith(QStringLiteral("SEARCH %1").arg(table)))
                    searches = true;
            }
            EXPECT_TRUE(searches && !scans) << what << "\n  " << st.sql.toStdString() << "\n  plan: " << text.toStdString();
        }
    }
};

TEST_F(KeyLookupPlans, InvoiceDocumentFindsHeaderBuyerAndItemsByIndex)
{
    auto forint = [] { SzamlaXml::build(QStringLiteral("2026-00001"), QStringLiteral("BSZ")); };
    auto foreign = [] { SzamlaXml::build(QStringLiteral("2026-00001"), QStringLiteral("DEV")); };
    // A key that names no invoice exactly falls back to the first one it begins.
    auto prefix = [] { SzamlaXml::build(QStringLiteral("2026-0000"), QStringLiteral("BSZ")); };
    expectIndexed(QStringLiteral("mszkifej"), forint, "forint header");
    expectIndexed(QStringLiteral("mszkifej"), prefix, "forint header by the beginning of its number");
    expectIndexed(QStringLiteral("mktet"), forint, "forint items");
    expectIndexed(QStringLiteral("ugyfelek"), forint, "buyer of a forint invoice");
    expectIndexed(QStringLiteral("mszkifej_deviza"), foreign, "foreign-currency header");
    expectIndexed(QStringLiteral("mktet_deviza"), foreign, "foreign-currency items");
    expectIndexed(QStringLiteral("ugyfelek"), foreign, "buyer of a foreign-currency invoice");
}

TEST_F(KeyLookupPlans, RegisterItemsNumberingBuyerProductAndSendRecordByIndex)
{
    expectIndexed(
        QStringLiteral("mktet"),
        [] {
            InvoiceRegister reg;
            reg.open();
            InvoiceRegister::itemsOf(InvoiceKind::forint(), QStringLiteral("2026-00001"));
        },
        "items of the current invoice");
    expectIndexed(
        QStringLiteral("mszkifej"),
        [] {
            db::Dataset headers(QStringLiteral("mszkifej"));
            headers.open();
            InvoiceNumbering::nextFor(headers, QStringLiteral("mszkifej"), QStringLiteral("2026"));
        },
        "next invoice number taken?");
    expectIndexed(
        QStringLiteral("ugyfelek"),
        [] { ReportingRules::kotelezo_bekuldeni(QStringLiteral("v0001"), QString(), QDate(2026, 3, 1), 0); },
        "buyer's tax number");
    expectIndexed(
        QStringLiteral("cikktorzs"),
        [] {
            db::Dataset header(QStringLiteral("mszkifej"));
            InvoiceEditMode mode = InvoiceEditMode::Idle;
            ItemEntry entry(&header, mode);
            entry.rows.resize(3);
            QString code = QStringLiteral("5991234567890");
            entry.scan(code);
        },
        "product by its bar code");
    expectIndexed(
        QStringLiteral("cikktorzs"),
        [] {
            db::Dataset products(QStringLiteral("cikktorzs"));
            products.open();
            products.locate(QStringLiteral("KOD"), QStringLiteral("0000"));
        },
        "product by the beginning of its code");
    expectIndexed(
        QStringLiteral("nav_online_szamlak"),
        [] { NavSend::Nav_szamla_status(QStringLiteral("2026-00001/BSZ")); },
        "send record of an invoice");
}

// The incremental search of a register and the move to the row it finds: each spelling of
// the typed text, the count of the rows before the found one and the rows read around it go
// through the indexes of the code and the name.
TEST_F(KeyLookupPlans, RegisterSearchAndItsMoveByIndex)
{
    auto& d = Database::instance();
    {
        db::Transaction t;
        for (int i = 2; i <= 1500; ++i) {
            const QString kod = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            const QString nev = (i % 100 ? QStringLiteral("Termék %1") : QStringLiteral("Zár %1")).arg(i);
            d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES (?, ?)"), {kod, nev});
            d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES (?, ?)"), {kod, nev});
        }
        t.commit();
    }
    const auto typing = [](const RegisterDescription& desc, const char* table, QStringList words) {
        return [&desc, table, words] {
            db::Dataset ds(QString::fromLatin1(table));
            RegisterSearch s(desc, &ds);
            s.open();
            for (const QString& w : words) {
                s.setBetuk(QString());
                for (QChar c : w)
                    s.typed(c);
            }
        };
    };
    const QStringList words = {
        QStringLiteral("01499"), QStringLiteral("zÁR 14"), QStringLiteral("Zár 7"), QStringLiteral("0075")};
    expectIndexed(QStringLiteral("cikktorzs"), typing(RegisterDescription::products(), "cikktorzs", words), "product search");
    expectIndexed(QStringLiteral("ugyfelek"), typing(RegisterDescription::customers(), "ugyfelek", words), "customer search");
    // The rows before the found one were counted and the rows around it read by their keys.
    QStringList seen;
    for (const Statement& st :
         lookupsOf(QStringLiteral("cikktorzs"), typing(RegisterDescription::products(), "cikktorzs", words)))
        seen << st.sql;
    EXPECT_FALSE(seen.filter(QStringLiteral("count(*)")).isEmpty()) << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(seen.filter(QStringLiteral(", id) > (?, ?)")).isEmpty()) << seen.join(QLatin1Char('\n')).toStdString();
}

TEST_F(KeyLookupPlans, LocateThroughTheIndexFindsWhatTheScanFinds)
{
    // The index answers in SQLite's case folding; the rows it returns are checked in the
    // dataset's own, so a key in another case or a partial key finds the same first row.
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('v0002', 'b'), ('V0002X', 'c'), ('ÁB1', 'd'), (NULL, 'e')"));
    db::Dataset customers(QStringLiteral("ugyfelek"));
    customers.setOrder({QStringLiteral("NEV1")});
    customers.open();
    struct Case {
        const char* key;
        int options;
        const char* found;
    };
    const int ci = db::Dataset::CaseInsensitive, partial = db::Dataset::PartialKey;
    const Case cases[] = {
        {"V0002", ci | partial, "v0002"},
        {"v0002x", ci | partial, "V0002X"},
        {"V0002", partial, "V0002X"},
        {"v000", ci | partial, "V0001"},
        {"V000", partial, "V0001"},
        {"v0002", ci, "v0002"},
        {"V0002", 0, nullptr},
        {"áb", ci | partial, "ÁB1"},
        {"V00021", ci | partial, nullptr},
        {"W", ci | partial, nullptr},
    };
    for (const Case& c : cases) {
        const int row = customers.find(QStringLiteral("KOD"), QString::fromUtf8(c.key), c.options);
        if (!c.found) {
            EXPECT_EQ(row, -1) << c.key;
            continue;
        }
        ASSERT_GE(row, 0) << c.key;
        EXPECT_EQ(customers.recordAt(row)->text(QStringLiteral("KOD")), QString::fromUtf8(c.found)) << c.key;
    }
    // The order of the dataset decides among several matches, and a start row skips the earlier ones.
    EXPECT_EQ(customers.find(QStringLiteral("KOD"), QStringLiteral("v"), ci | partial), 0);
    EXPECT_EQ(customers.find(QStringLiteral("KOD"), QStringLiteral("v"), ci | partial, 1), 1);
}

TEST_F(KeyLookupPlans, OlderFileGetsTheIndexesWhenOpened)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("DROP INDEX mszkifej_kod_nocase"));
    d.exec(QStringLiteral("DROP INDEX ugyfelek_kod_nocase"));
    d.exec(QStringLiteral("PRAGMA user_version = 1"));
    d.close();
    db::Schema::openWorkingDatabase(dir->path());
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA user_version")).toInt(), db::Schema::kVersion);
    for (const char* index : {"mszkifej_kod_nocase", "ugyfelek_kod_nocase"})
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?"),
                           {QString::fromLatin1(index)})
                      .toInt(),
                  1)
            << index;
    expectIndexed(
        QStringLiteral("mszkifej"),
        [] { SzamlaXml::build(QStringLiteral("2026-00001"), QStringLiteral("BSZ")); },
        "forint header in the upgraded file");
}

} // namespace
