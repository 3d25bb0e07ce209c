/*
 * Prepares each test's database and working directory for the online-invoice client, and gives
 * helpers that write rows and check XML. SetUp runs the base fixture first. It then copies the
 * templates and the check script from the source tree, resets the settings to the test issuer and
 * stores one technical user. TearDown resets the settings before the base teardown runs. The row
 * helpers all go through one parameterised INSERT, and lint runs xmllint as a child process.
 */
#include "NavFixture.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "reporting/NavCrypto.h"
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
// Copies files and subdirectories recursively. QFile::copy does not overwrite a target that
// already exists, so files already in the destination stay as they were.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(fi.fileName());
        if (fi.isDir())
            copyTree(fi.absoluteFilePath(), target);
        else
            QFile::copy(fi.absoluteFilePath(), target);
    }
}

// Quotes each map key as a column name and binds each value to a ? placeholder. QVariantMap
// iterates in sorted key order, so columns and parameters line up. For example,
// {"KOD":"A1","AFA":27} becomes INSERT INTO "t" ("AFA","KOD") VALUES (?,?).
void insert(const QString& table, const QVariantMap& values)
{
    QStringList cols, marks;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << QLatin1Char('"') + it.key() + QLatin1Char('"');
        marks << QStringLiteral("?");
        params << it.value();
    }
    db::Database::instance().exec(
        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, cols.join(','), marks.join(',')), params);
}
} // namespace

void NavTest::SetUp()
{
    DbTest::SetUp();
    const QString src = QStringLiteral(VARNOLT_SOURCE_DIR);
    copyTree(src + QStringLiteral("/templates/xml_minta"), path(QStringLiteral("xml_minta")));
    copyTree(src + QStringLiteral("/templates/xml_most"), path(QStringLiteral("xml_most")));
    QFile::copy(src + QStringLiteral("/scripts/xmlchk.sh"), path(QStringLiteral("xmlchk.sh")));

    useTestSettings();
    // Stores the password as its SHA-512 hex digest, while the sign and exchange keys are stored
    // as given.
    db::Database::instance().exec(
        QStringLiteral("INSERT INTO nav_tech_user (techn_user_name, techn_user_password, techn_user_signkey, "
                       "techn_user_changekey) VALUES (?, ?, ?, ?)"),
        {QString::fromLatin1(kLogin),
         NavCrypto::sha512Hex(kPassword),
         QString::fromLatin1(kSignKey),
         QString::fromLatin1(kExchangeKey)});
}

void NavTest::useTestSettings()
{
    AppSettings& s = settings();
    // Assigning a default AppSettings first clears any field an earlier test set, so only the
    // fields below differ from the defaults.
    s = AppSettings{};
    // The tax number is the eight-digit base plus "-2-41", giving 11111111-2-41.
    s.adoszam = QString::fromLatin1(kTaxNumber) + QStringLiteral("-2-41");
    s.tulajdonos = QStringLiteral("Minta Kereskedő Kft.");
    s.tulajdon1 = QStringLiteral("Szerviz");
    s.irszam_varos = QStringLiteral("6000 Kecskemét");
    s.cim = QStringLiteral("Fő utca 1.");
    s.aktho = QStringLiteral("AM");
    s.nav_szoftver_azonosito = QStringLiteral("HU10000001VARN5000");
    s.nav_szoftver_nev = QStringLiteral("Varnolt online számla");
    s.nav_fejleszto_nev = QStringLiteral("Minta Fejlesztő Bt.");
    s.nav_fejleszto_kapcsolat = QStringLiteral("fejleszto@example.hu");
    s.nav_fejleszto_adoszam = QStringLiteral("10000001");
    s.teszt_uzemmod = true;
}

void NavTest::TearDown()
{
    // Resets the settings before the base teardown so the next test starts from defaults.
    settings() = AppSettings{};
    DbTest::TearDown();
}

void NavTest::addCustomer(const QVariantMap& values) { insert(QStringLiteral("ugyfelek"), values); }
void NavTest::addHeader(const QString& table, const QVariantMap& values) { insert(table, values); }
void NavTest::addItem(const QString& table, const QVariantMap& values) { insert(table, values); }

void NavTest::addInvoice(const QString& kod, const QList<Item>& items, const QVariantMap& header, bool deviza)
{
    QVariantMap h{{"KOD", kod},
                  {"AVKOD", "V0001"},
                  {"kod_hosszu", "MK/" + kod},
                  {"DATUM", "2020-07-01"},
                  {"TELJ_DAT", "2020-07-01"},
                  {"FIZ_HAT", "2020-07-09"},
                  {"FIZMOD", "Átutalás"},
                  {"STORNO", ""}};
    // Totals are summed over the items. For example, 2 pieces at 1000 with afa 27 give a net of
    // 2000 and a VAT of 540.
    double net = 0, vat = 0;
    for (const Item& i : items) {
        net += i.keszlet * i.egysegar;
        vat += i.keszlet * i.egysegar * i.afa / 100.0;
    }
    h.insert("SZAMLFT", net);
    h.insert("AFA_ERTEK", vat);
    // Caller entries are applied last, so they override the defaults and the computed totals,
    // SZAMLFT and AFA_ERTEK included.
    for (auto it = header.begin(); it != header.end(); ++it)
        h.insert(it.key(), it.value());
    // deviza chooses between the plain and the _deviza header and item tables.
    addHeader(deviza ? "mszkifej_deviza" : "mszkifej", h);
    for (const Item& i : items)
        addItem(deviza ? "mktet_deviza" : "mktet",
                {{"KOD", kod},
                 {"NEV", i.nev},
                 {"KESZLET", i.keszlet},
                 {"MEGYSEG", i.megyseg},
                 {"EGYSEGAR", i.egysegar},
                 {"AFA", i.afa}});
}

QString NavTest::readText(const QString& relative) const
{
    QFile f(path(relative));
    // A file that is missing or cannot be opened yields an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString NavTest::lint(const QString& schema, const QString& document)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), schema, document});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardError());
    // Only a normal exit with code 0 counts as valid; any other outcome returns xmllint's stderr.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : out;
}

QString NavTest::authoritySchema(const QString& name)
{
    const QString d = sharedDir();
    // Stays empty when sharedDir is empty, so callers can tell that the authority's schemas are
    // absent.
    return d.isEmpty() ? QString() : d + QStringLiteral("/schemas/") + name;
}
