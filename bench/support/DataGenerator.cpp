/*
 * Builds a reproducible test database of customers, products and invoices, and hands out copies of
 * it from a cache in the system temp directory. generateDatabase fills a fresh working database in
 * one transaction: first customers, then products, then each invoice's items followed by its
 * header, with the later tables drawing on in-memory lists kept from the earlier ones. Every
 * random choice comes from one mt19937 seeded with sizes.seed, so equal sizes give equal contents.
 * copyGeneratedDatabase names the cached file after the sizes, the seed, the generator number and
 * the schema version, generates it only when no such file exists, and copies it into a working
 * directory.
 */
#include "support/DataGenerator.h"
#include "core/settings/AppStartup.h"
#include "core/routines/Routines.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <random>

namespace {
const char* const kSurnames[] = {"Nagy",    "Kovács",   "Tóth",   "Szabó",  "Horváth", "Varga",  "Kiss",
                                 "Molnár",  "Németh",   "Farkas", "Balogh", "Papp",    "Takács", "Juhász",
                                 "Lakatos", "Mészáros", "Oláh",   "Simon",  "Rácz",    "Fekete"};
const char* const kFirms[] = {"Kft", "Bt", "Zrt", "Kkt", "egyéni vállalkozó"};
const char* const kTrades[] = {"Építő",
                               "Kereskedelmi",
                               "Szolgáltató",
                               "Fuvarozó",
                               "Informatikai",
                               "Mezőgazdasági",
                               "Vendéglátó",
                               "Nyomdai",
                               "Asztalos",
                               "Villamossági"};
// Postcode and town pairs; the postcode goes to IRSZAM and the town to VAROS.
const std::pair<const char*, const char*> kTowns[] = {{"1011", "Budapest"},
                                                      {"4024", "Debrecen"},
                                                      {"6720", "Szeged"},
                                                      {"3525", "Miskolc"},
                                                      {"7621", "Pécs"},
                                                      {"9021", "Győr"},
                                                      {"4400", "Nyíregyháza"},
                                                      {"6000", "Kecskemét"},
                                                      {"8000", "Székesfehérvár"},
                                                      {"9700", "Szombathely"}};
const char* const kStreets[] = {"Petőfi Sándor utca",
                                "Kossuth Lajos utca",
                                "Rákóczi út",
                                "Ady Endre utca",
                                "Fő utca",
                                "Béke tér",
                                "Széchenyi István tér",
                                "Dózsa György út",
                                "Arany János utca",
                                "Jókai Mór utca"};
const char* const kGoods[] = {"Csavar",
                              "Festék",
                              "Cement",
                              "Gipszkarton",
                              "Kábel",
                              "Csempe",
                              "Parketta",
                              "Ragasztó",
                              "Szigetelőlap",
                              "Fűrészáru",
                              "Tetőcserép",
                              "Lámpatest",
                              "Kapcsoló",
                              "Csőidom",
                              "Szerszám"};
const char* const kQualities[] = {"normál", "prémium", "ipari", "kültéri", "beltéri", "gazdaságos"};
const char* const kUnits[] = {"db", "kg", "m", "m2", "doboz", "csomag", "zsák", "óra"};
// 27 is listed three times, so pick() returns 27 with probability 3/6 and each of 18, 5 and 0 with
// probability 1/6.
const int kRates[] = {27, 27, 27, 18, 5, 0};

// Picks an index uniformly from 0 to N-1 inclusive, with N deduced from the array, and returns a
// reference into the static table, which stays valid.
template <typename T, size_t N>
const T& pick(std::mt19937& rng, const T (&a)[N])
{
    return a[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}
} // namespace

// Reads VARNOLT_BENCH_INVOICES. A value of "250000" gives 250000; an unset, non-numeric, zero or
// negative value gives 100000.
int benchInvoiceCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VARNOLT_BENCH_INVOICES", &ok);
    return ok && n > 0 ? n : 100000;
}

void generateDatabase(const QString& workDir, const GeneratedSizes& sizes)
{
    // The shared database is closed before its file is deleted, so the file is not held open while
    // it is removed. openWorkingDatabase then starts from an empty file.
    auto& database = db::Database::instance();
    database.close();
    QFile::remove(QDir(workDir).filePath(db::Schema::fileName()));
    db::Schema::openWorkingDatabase(workDir);
    std::mt19937 rng(sizes.seed);
    // Draws a uniform amount in [lo, hi) and passes it through roundHalfEven.
    auto money = [&rng](double lo, double hi) { return roundHalfEven(std::uniform_real_distribution<double>(lo, hi)(rng)); };

    // All inserts below are in this one transaction, committed near the end.
    db::Transaction tx;
    {
        // The system row is set up through the program's start-up routine. Its dataset goes out of
        // scope before the bulk inserts begin.
        db::Dataset system(QStringLiteral("system"));
        startup::prepareSystemRow(system, QDate(2026, 1, 2));
    }
    // Prepared once and reused for every customer. Of 15 columns, orszagkod and orszagnev are
    // literals, which leaves 13 placeholders, filled in list order.
    QSqlQuery customer(database.handle());
    customer.prepare(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, ADOSZAM, FIZMOD, ATUT_HAT, "
                                    "orszagkod, orszagnev, r_irszam, r_varos, r_cimnev, r_jelleg, r_hazszam) "
                                    "VALUES (?,?,?,?,?,?,?,?,'HU','Magyarország',?,?,?,?,?)"));
    // Kept so that invoices can copy the customer's code, name and address into their headers.
    struct Cust {
        QString kod, nev, irszam, varos, cim, adoszam;
    };
    std::vector<Cust> customers;
    for (int i = 1; i <= sizes.customers; ++i) {
        const auto& town = pick(rng, kTowns);
        const QString street = QString::fromUtf8(pick(rng, kStreets));
        const QString number = QString::number(std::uniform_int_distribution<int>(1, 120)(rng));
        // The address is street, number and a dot, e.g. "Fő utca 12.". The tax number has 8
        // digits, then 1 or 2, then 02 to 44 padded to two digits, e.g. "12345678-1-07".
        Cust c{nullakkal_kiegeszit(i, 5),
               QStringLiteral("%1 %2 %3")
                   .arg(QString::fromUtf8(pick(rng, kSurnames)),
                        QString::fromUtf8(pick(rng, kTrades)),
                        QString::fromUtf8(pick(rng, kFirms))),
               QString::fromLatin1(town.first),
               QString::fromUtf8(town.second),
               street + QLatin1Char(' ') + number + QLatin1Char('.'),
               QStringLiteral("%1-%2-%3")
                   .arg(std::uniform_int_distribution<int>(10000000, 29999999)(rng))
                   .arg(std::uniform_int_distribution<int>(1, 2)(rng))
                   .arg(std::uniform_int_distribution<int>(2, 44)(rng), 2, 10, QLatin1Char('0'))};
        // Every third customer (i % 3 == 0) pays in cash with 0 days; the rest pay by transfer
        // with 8. The street is split at its last space: "Petőfi Sándor utca" gives "Petőfi
        // Sándor" and "utca".
        const QVariantList values{c.kod,
                                  c.nev,
                                  c.irszam,
                                  c.varos,
                                  c.cim,
                                  c.adoszam,
                                  i % 3 == 0 ? QStringLiteral("Készpénz") : QStringLiteral("Átutalás"),
                                  i % 3 == 0 ? 0 : 8,
                                  c.irszam,
                                  c.varos,
                                  street.section(QLatin1Char(' '), 0, -2),
                                  street.section(QLatin1Char(' '), -1),
                                  number};
        for (int k = 0; k < values.size(); ++k)
            customer.bindValue(k, values[k]);
        customer.exec();
        customers.push_back(c);
    }

    QSqlQuery product(database.handle());
    product.prepare(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, KESZLET, BESZAR, ELADAR, ITJSZTJ, MEGYSEG, "
                                   "BRUTTO_ELADAR, VONALKOD) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    struct Prod {
        QString kod, nev, megyseg, itj;
        double ar;
        int afa;
    };
    std::vector<Prod> products;
    // The name fills %1 and %2 first and then %3 with the number, e.g. "Csavar prémium 17".
    // Product codes are padded to five digits.
    for (int i = 1; i <= sizes.products; ++i) {
        Prod p{
            nullakkal_kiegeszit(i, 5),
            QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(pick(rng, kGoods)), QString::fromUtf8(pick(rng, kQualities))).arg(i),
            QString::fromUtf8(pick(rng, kUnits)),
            QStringLiteral("%1").arg(std::uniform_int_distribution<int>(1000, 9999)(rng)),
            money(100, 80000),
            pick(rng, kRates)};
        // AFA is stored as text and stock is a random 0 to 500. The purchase price is 70 % of the
        // sale price, and the gross price is price × (100 + rate) / 100: 1000 at 27 gives 1270.
        // The barcode is "599" followed by i padded to 10 digits, so i = 42 gives "5990000000042".
        const QVariantList values{p.kod,
                                  p.nev,
                                  QString::number(p.afa),
                                  money(0, 500),
                                  roundHalfEven(p.ar * 0.7),
                                  p.ar,
                                  p.itj,
                                  p.megyseg,
                                  roundHalfEven(p.ar * (100 + p.afa) / 100.0),
                                  QStringLiteral("599%1").arg(i, 10, 10, QLatin1Char('0'))};
        for (int k = 0; k < values.size(); ++k)
            product.bindValue(k, values[k]);
        product.exec();
        products.push_back(p);
    }

    // NEV 'S', LEZARVA 'L' and NY_PELDANY 2 are literals in every header; the other 25 columns are
    // bound from the list below, in order.
    QSqlQuery header(database.handle());
    header.prepare(QStringLiteral(
        "INSERT INTO mszkifej (KOD, NEV, AVKOD, BIZSZAM, AFA_ERTEK, SZAMLFT, FIZMOD, SZLSZAM, LEZARVA, AVNEV1, AVCIM, "
        "AVIRSZAM, AVVAROS, AVADOSZAM, DATUM, TELJ_DAT, FIZ_HAT, CDATUM, CFIZ_HAT, CTELJ_DAT, MINDOSSZESEN, ALAP27, afa27, "
        "ossz27, NY_PELDANY, kod_hosszu, nav_status, online_bekuldendo) "
        "VALUES (?,'S',?,?,?,?,?,?,'L',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,2,?,?,?)"));
    QSqlQuery item(database.handle());
    item.prepare(QStringLiteral("INSERT INTO mktet (KOD, NEV, ITJ, AVKOD, SORSZAM, KESZLET, EGYSEGAR, AFA, DATUM, MEGYSEG, "
                                "CIKKSZAM, AFAERTEK, ertek, brutto_ertek, cafa) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const QDate first(2020, 1, 2);
    // Needs at least one customer and one product, since indexes are drawn from 0 to size-1.
    for (int n = 1; n <= sizes.invoices; ++n) {
        const Cust& c = customers[std::uniform_int_distribution<size_t>(0, customers.size() - 1)(rng)];
        // Spreads the invoices over 2 000 days in order. With 100 000 invoices, n = 50 lands one
        // day after 2020-01-02 and the last invoice 2000 days after it. The qint64 keeps n × 2000
        // from overflowing int.
        const QDate date = first.addDays(qint64(n) * 2000 / sizes.invoices);
        const QString kod = nullakkal_kiegeszit(n, 7);
        // Each invoice gets between minItemsPerInvoice and maxItemsPerInvoice lines, both
        // inclusive.
        const int items = std::uniform_int_distribution<int>(sizes.minItemsPerInvoice, sizes.maxItemsPerInvoice)(rng);
        double net = 0, vat = 0;
        for (int k = 1; k <= items; ++k) {
            const Prod& p = products[std::uniform_int_distribution<size_t>(0, products.size() - 1)(rng)];
            const double qty = std::uniform_int_distribution<int>(1, 20)(rng);
            // The net value is not rounded, but the tax is rounded per line, and the header sums
            // both. Price 1000, quantity 3 and rate 27 give value 3000, tax 810 and gross 3810.
            const double value = p.ar * qty;
            const double tax = roundHalfEven(value * p.afa / 100.0);
            net += value;
            vat += tax;
            // SORSZAM numbers the lines of one invoice from "001"; all lines share the invoice
            // code and date.
            const QVariantList values{kod,
                                      p.nev,
                                      p.itj,
                                      c.kod,
                                      nullakkal_kiegeszit(k, 3),
                                      qty,
                                      p.ar,
                                      double(p.afa),
                                      date.toString(Qt::ISODate),
                                      p.megyseg,
                                      p.kod,
                                      tax,
                                      value,
                                      value + tax,
                                      QString::number(p.afa)};
            for (int v = 0; v < values.size(); ++v)
                item.bindValue(v, values[v]);
            item.exec();
        }
        const QDate due = date.addDays(8);
        // BIZSZAM and SZLSZAM repeat the invoice code, and kod_hosszu reads like "VN2020/0000001".
        // ALAP27, afa27 and ossz27 get the whole net, VAT and gross whatever the lines' rates.
        // Invoices with VAT of at least 100 000 are marked as sent ("Beküldve,OK", "igen"); the
        // rest get an empty status and "nem".
        const QVariantList values{kod,
                                  c.kod,
                                  kod,
                                  vat,
                                  net,
                                  QStringLiteral("Átutalás"),
                                  kod,
                                  c.nev,
                                  c.cim,
                                  c.irszam,
                                  c.varos,
                                  c.adoszam,
                                  date.toString(Qt::ISODate),
                                  date.toString(Qt::ISODate),
                                  due.toString(Qt::ISODate),
                                  dateText(date),
                                  dateText(due),
                                  dateText(date),
                                  net + vat,
                                  net,
                                  vat,
                                  net + vat,
                                  QStringLiteral("VN%1/%2").arg(date.year()).arg(kod),
                                  vat >= 100000 ? QStringLiteral("Beküldve,OK") : QString(),
                                  vat >= 100000 ? QStringLiteral("igen") : QStringLiteral("nem")};
        for (int v = 0; v < values.size(); ++v)
            header.bindValue(v, values[v]);
        header.exec();
    }
    tx.commit();
    // Closing releases the file so that the caller can rename or copy it.
    database.close();
}

void copyGeneratedDatabase(const QString& workDir, const GeneratedSizes& sizes)
{
    // Bump the generator's number when what it writes changes.
    constexpr int kGeneratorVersion = 1;
    const QString cacheDir = QDir(QDir::tempPath()).filePath(QStringLiteral("varnolt-bench"));
    QDir().mkpath(cacheDir);
    // With the default minimum of 1 item the name has no "-n" part. Any other minimum adds one,
    // e.g. "-n3", so the two cases never share a file.
    const QString cached = QDir(cacheDir).filePath(
        QStringLiteral("g%1-s%2-c%3-p%4-i%5-m%6-u%7")
            .arg(kGeneratorVersion)
            .arg(sizes.seed)
            .arg(sizes.customers)
            .arg(sizes.products)
            .arg(sizes.invoices)
            .arg(sizes.maxItemsPerInvoice)
            .arg(db::Schema::kVersion)
        + (sizes.minItemsPerInvoice != 1 ? QStringLiteral("-n%1").arg(sizes.minItemsPerInvoice) : QString())
        + QStringLiteral(".db"));
    if (!QFileInfo::exists(cached)) {
        // Generating in a scratch directory and renaming afterwards means the cached name appears
        // only once the file is complete. The scratch directory is removed when it goes out of
        // scope.
        QTemporaryDir scratch(QDir(cacheDir).filePath(QStringLiteral("gen-XXXXXX")));
        generateDatabase(scratch.path(), sizes);
        QFile::rename(QDir(scratch.path()).filePath(db::Schema::fileName()), cached);
    }
    const QString target = QDir(workDir).filePath(db::Schema::fileName());
    // QFile::copy does not overwrite an existing file, so the old target is removed first.
    QFile::remove(target);
    QFile::copy(cached, target);
    // The copy is given owner read and write permission, so the program can write to its database.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}
