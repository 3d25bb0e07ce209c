/*
 * Opens the working database after checks on the folder and the file, and turns each failure into
 * a Hungarian message for the user. It then prepares the first row of the settings table in a
 * dataset, adding demonstration values when the table is empty. copySettings and applyFixedValues
 * fill the process-wide settings from that row, from constants and from "szoftver.ini". The label
 * functions read back from those settings, so they give the copied values only after these have
 * run. The rest holds small derived values (logo panel height, background picture cycle, internet
 * state with an optional indicator callback) and the schema commands that add columns or rebuild
 * work tables inside transactions.
 */
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cmath>
#include <sqlite3.h>

namespace startup {

using db::Database;
using db::DbError;

QString databaseFailureText(const db::DbError& e)
{
    const QString file = db::Schema::fileName();
    // SQLITE_BUSY and SQLITE_LOCKED both mean another connection holds the file, so the text asks
    // the user to close the other program or wait for the backup, then restart; any other code
    // gets the generic text followed by the error's own message.
    if (e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED)
        return QStringLiteral("Az adatbázist (%1) egy másik program használja, ezért most nem nyitható meg. "
                              "Zárja be a másik programot (vagy várja meg, amíg az adatmentés befejeződik), "
                              "majd indítsa újra a számlázó programot.")
            .arg(file);
    return QStringLiteral("Az adatbázis (%1) nem nyitható meg.\n%2").arg(file, e.message());
}

void openDatabase()
{
    const QString dir = platform::workDir();
    const QFileInfo info(dir);
    // The folder must exist, be a directory, and be readable (listable) and executable (enterable)
    // before a file in it can be opened; all four failures share one message naming the folder.
    if (!info.exists() || !info.isDir() || !info.isReadable() || !info.isExecutable())
        throw DbError(QStringLiteral("A munkakönyvtár (%1) nem létezik vagy nem olvasható, ezért az adatbázis "
                                     "nem nyitható meg. Indítsa a programot egy olvasható és írható könyvtárból.")
                          .arg(dir));
    const QFileInfo file(QDir(dir).filePath(db::Schema::fileName()));
    // A missing file is created by the open, so only then must the folder be writable; an existing
    // file is only required to be readable here.
    if (!file.exists() && !info.isWritable())
        throw DbError(QStringLiteral("A munkakönyvtárba (%1) nem lehet írni, ezért az adatbázis (%2) nem hozható "
                                     "létre. Indítsa a programot egy írható könyvtárból.")
                          .arg(dir, db::Schema::fileName()));
    if (file.exists() && !file.isReadable())
        throw DbError(QStringLiteral("Az adatbázis (%1) nem olvasható: nincs hozzá jogosultság.").arg(db::Schema::fileName()));
    QString removed;
    try {
        // openWorkingDatabase returns a text about what it removed; a non-empty one is shown as a
        // warning once the database is open.
        removed = db::Schema::openWorkingDatabase(dir);
    } catch (const db::UnusableDatabase& e) {
        Database::instance().close();
        throw db::UnusableDatabase(databaseFailureText(e), e.sql(), e.code());
    } catch (const DbError& e) {
        Database::instance().close();
        throw DbError(databaseFailureText(e), e.sql(), e.code());
    }
    if (!removed.isEmpty())
        platform::dialogs().warning(removed);
}

void appendDemonstrationRow(db::Dataset& t, const QDate& today)
{
    // Fills first, then posts, so the demonstration row is written to the table;
    // fillDemonstrationRow alone leaves it in the dataset unposted.
    fillDemonstrationRow(t, today);
    t.post();
}

void fillDemonstrationRow(db::Dataset& t, const QDate& today)
{
    // append() creates the new row that the setValue calls fill; AKTEV takes the four-digit year
    // of `today`.
    t.append();
    t.setValue(QStringLiteral("AKTEV"), today.toString(QStringLiteral("yyyy")));
    t.setValue(QStringLiteral("TULAJDONOS"), QStringLiteral("Demó KFT "));
    t.setValue(QStringLiteral("TULAJDON1"), QStringLiteral("Bemutató "));
    t.setValue(QStringLiteral("ADOSZAM"), QStringLiteral("12345678-1-11"));
    t.setValue(QStringLiteral("euadoszam"), QStringLiteral("HU12345678"));
    t.setValue(QStringLiteral("IRSZAM"), QStringLiteral("9999"));
    t.setValue(QStringLiteral("VAROS"), QStringLiteral("9999 Üveghegy"));
    t.setValue(QStringLiteral("CIM"), QStringLiteral("seholsincs utca -3"));
    t.setValue(QStringLiteral("BANK"), QStringLiteral("12345678-12345678-12345678"));
    t.setValue(QStringLiteral("ALAIRAS"), QStringLiteral("Kiállította"));
    t.setValue(QStringLiteral("eubank"), QStringLiteral("XX-12345678-12345678"));
    t.setValue(QStringLiteral("swiftkod"), QStringLiteral("SW 99999999"));
    t.setValue(QStringLiteral("PELDANYSZ"), 2);
    t.setValue(QStringLiteral("SZ_SZOVEG"), QStringLiteral("Köszönjük hogy nálunk vásárolt."));
    t.setValue(QStringLiteral("K_SZOVEG"),
               QStringLiteral("A késedelmi kamat a jegybank alapkamat kétszerese. Ezt érvényesítjük."));
    // The four flags of the first list are set true and the seven of the second false; flags not
    // named keep whatever the new row holds.
    for (const char* f : {"kellsound", "kelljelszo", "kellkeses", "kellszoveg"})
        t.setValue(QString::fromLatin1(f), true);
    for (const char* f : {"kelllogo", "logika1", "logika2", "logika3", "logika4", "logika5", "leporello"})
        t.setValue(QString::fromLatin1(f), false);
}

void prepareSystemRow(db::Dataset& t, const QDate& today, bool readOnly)
{
    // With a read-only database the row is only prepared in the dataset: an empty table gets the
    // demonstration values unposted, and an empty AKTEV is set in edit state without a post, so
    // nothing reaches the file.
    if (readOnly) {
        // Nothing can be written: the row the start would store is used as it stands, unposted.
        t.open();
        t.first();
        if (t.isEmpty()) {
            fillDemonstrationRow(t, today);
        } else if (t.text(QStringLiteral("AKTEV")).isEmpty()) {
            t.edit();
            t.setValue(QStringLiteral("AKTEV"), QStringLiteral("2020"));
        }
        return;
    }
    // First pass: an empty table gets the demonstration row posted. The close and reopen make the
    // dataset read the table again before it is placed on the first row.
    t.open();
    if (t.isEmpty())
        appendDemonstrationRow(t, today);
    t.close();

    t.open();
    t.first();
    // A table still empty here gets a new row, so the AKTEV step below has a row to set and post.
    if (t.isEmpty())
        t.append();
    // An empty year is filled with a fixed default and posted at once; a row that has a year is
    // left as stored, and the dataset stays open on it either way.
    if (t.text(QStringLiteral("AKTEV")).isEmpty()) {
        t.edit();
        t.setValue(QStringLiteral("AKTEV"), QStringLiteral("2020"));
        t.post();
    }
}

void copySettings(const db::FieldReader& r)
{
    AppSettings& s = settings();
    s.aktev = r.text(QStringLiteral("AKTEV"));
    s.aktho = r.text(QStringLiteral("AKTHO"));
    s.tulajdonos = r.text(QStringLiteral("TULAJDONOS"));
    s.tulajdon1 = r.text(QStringLiteral("TULAJDON1"));
    s.adoszam = r.text(QStringLiteral("ADOSZAM"));
    s.irszam = r.text(QStringLiteral("IRSZAM"));
    // irszam_varos joins the postal code and the town with one blank: IRSZAM "1111" and VAROS
    // "Town" give "1111 Town".
    s.irszam_varos = r.text(QStringLiteral("IRSZAM")) + QLatin1Char(' ') + r.text(QStringLiteral("VAROS"));
    s.cim = r.text(QStringLiteral("CIM"));
    s.bank = r.text(QStringLiteral("BANK"));
    s.eubank = r.text(QStringLiteral("eubank"));
    s.kelllogo = r.boolean(QStringLiteral("kelllogo"));
    s.kellsound = r.boolean(QStringLiteral("kellsound"));
    s.kellszoveg = r.boolean(QStringLiteral("kellszoveg"));
    s.sz_szoveg = r.text(QStringLiteral("SZ_SZOVEG"));
    s.kellkeses = r.boolean(QStringLiteral("kellkeses"));
    s.k_szoveg = r.text(QStringLiteral("K_SZOVEG"));
    s.leporello = r.boolean(QStringLiteral("leporello"));
    s.peldanysz = int(r.integer(QStringLiteral("PELDANYSZ")));
    s.telephelykod = r.text(QStringLiteral("telephelykod"));
    s.logika2 = r.boolean(QStringLiteral("logika2"));
    s.logika4 = r.boolean(QStringLiteral("logika4"));
    s.kisadozo = r.boolean(QStringLiteral("kisadozo"));
    s.vallalkozo = r.boolean(QStringLiteral("vallalkozo"));
    s.nyilv_szam = r.text(QStringLiteral("nyilv_szam"));
    s.bdenev = r.text(QStringLiteral("BDENEV"));
    s.bdeutvonal = r.text(QStringLiteral("BDEUTVONAL"));
    // The defaults live only in the settings; the row keeps its empty values.
    if (s.aktho.isEmpty())
        s.aktho = QStringLiteral("AM");
    if (s.bdenev.isEmpty())
        s.bdenev = QStringLiteral("20");
    if (s.bdeutvonal.isEmpty())
        s.bdeutvonal = QStringLiteral("20");
}

void applyFixedValues()
{
    AppSettings& s = settings();
    // Every value here is set on each call, so a second call also resets mentes_fut, szinezes and
    // automata_mod to false and hatterkep_sorszam to 0.
    s.betumeret = 9;
    s.programnev = QStringLiteral("Számlázó program");
    s.verzio = QStringLiteral("5.0.0 Online");
    s.kereses_opciok = 3;
    s.mentes_fut = false;
    s.hatterkep_sorszam = 0;
    s.szinezes = false;
    s.nav_orszagkod = QStringLiteral("HU");
    s.nav_orszag = QStringLiteral("Hungary");
    s.kotelezo_afa_hatar = 100000;
    s.online_kezdet = QDate(2018, 7, 1);
    s.automata_mod = false;

    // The software identity belongs to the deployment, not to the program.
    QSettings ini(platform::workPath(QStringLiteral("szoftver.ini")), QSettings::IniFormat);
    // QSettings gives an invalid value for a missing file or key, so each identity field becomes
    // an empty text after toString and trimmed; the software version is fixed in code, not read.
    s.nav_szoftver_nev = ini.value(QStringLiteral("szoftver/nev")).toString().trimmed();
    s.nav_szoftver_verzio = QStringLiteral("5.0.0");
    s.nav_szoftver_azonosito = ini.value(QStringLiteral("szoftver/azonosito")).toString().trimmed();
    s.nav_fejleszto_nev = ini.value(QStringLiteral("szoftver/fejleszto_nev")).toString().trimmed();
    s.nav_fejleszto_kapcsolat = ini.value(QStringLiteral("szoftver/fejleszto_kapcsolat")).toString().trimmed();
    s.nav_fejleszto_adoszam = ini.value(QStringLiteral("szoftver/fejleszto_adoszam")).toString().trimmed();
    const QString lablec = ini.value(QStringLiteral("szoftver/lablec")).toString().trimmed();
    // Only the footer line has a built-in fallback, used when the ini's value is empty or only
    // whitespace.
    s.lablec_sor = lablec.isEmpty() ? QStringLiteral("Varnolt online számla V 5.0.0") : lablec;
}

QString issuerLine()
{
    const AppSettings& s = settings();
    // Joins the copied settings with single blanks; an empty part still leaves its blank, so the
    // result can hold double blanks.
    return s.tulajdonos + QLatin1Char(' ') + s.irszam_varos + QLatin1Char(' ') + s.cim;
}

QString siteLabel() { return QStringLiteral("Telephely azonosító: ") + settings().telephelykod; }

QString onlineModeLabel(bool teszt)
{
    return teszt ? QStringLiteral("Online számla üzemmód:  TESZT") : QStringLiteral("Online számla üzemmód:  ÉLES");
}

QString windowTitle()
{
    return QStringLiteral("Általános számlázó program V 5.0.0  ( SQLite adatbázis, online változat, "
                          "2020.04.30, Korvane OS Linux 64 bit )");
}

// Only the file's presence counts; its content is not read here.
bool nav_kornyezet_eles() { return QFileInfo::exists(platform::workPath(QStringLiteral("online.conf"))); }

static std::function<void(bool)>& internetIndicator()
{
    // A function-local static holds the callback for the whole process; a default-constructed
    // std::function is empty, which internetnet_check tests before calling it.
    static std::function<void(bool)> show;
    return show;
}

// Passing an empty function removes the indicator.
void setInternetIndicator(std::function<void(bool)> show) { internetIndicator() = std::move(show); }

bool internetnet_check()
{
    // The user's switch alone decides; the line is not probed.
    AppSettings& s = settings();
    // The state is recomputed, and the indicator (when set) is called on every check, not only on
    // a change.
    s.internet_elerheto = !s.internet_kikapcsolva;
    if (internetIndicator())
        internetIndicator()(s.internet_elerheto);
    return s.internet_elerheto;
}

static bool positiveWhole(const QString& text, int* out)
{
    // The text is trimmed and must parse as a whole int above zero: " 20 " gives 20, while "0",
    // "-3" and "2.5" fail and leave *out untouched.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v <= 0)
        return false;
    *out = v;
    return true;
}

int logoPanelHeight(int current, const QString& bdenev, const QString& bdeutvonal, bool* ok)
{
    int w = 0, h = 0;
    // && stops at a bad width and leaves h at 0; the ratio is used only when both sizes parse.
    const bool valid = positiveWhole(bdenev, &w) && positiveWhole(bdeutvonal, &h);
    if (ok)
        *ok = valid;
    if (!valid)
        return current;
    // The current height is divided by width/height and rounded by std::nearbyint in the current
    // rounding mode: current 100 with width 30 and height 20 gives 100 / 1.5 = 66.67, so 67.
    return int(std::nearbyint(double(current) / (double(w) / double(h))));
}

// Only 9 wraps to 0; any other value, in or out of 0..9, is increased by one.
int nextBackgroundNumber(int current) { return current == 9 ? 0 : current + 1; }

// Number 3 gives "hatterkep3.jpg"; the number is not range-checked.
QString backgroundFile(int number) { return QStringLiteral("hatterkep%1.jpg").arg(number); }

void ujmezokkeszitese()
{
    static const char* const statements[] = {
        "ALTER TABLE mszkifej ADD COLUMN bank    VARCHAR(45);",
        "ALTER TABLE ugyfelek ADD COLUMN ertek   decimal(10,2);",
        "ALTER TABLE ugyfelek ADD COLUMN keszlet decimal(10,2);",
        "ALTER TABLE ugyfelek ADD COLUMN brutto_ertek decimal(10,2);",
    };
    auto& database = Database::instance();
    // All four ALTERs run inside one transaction, which is committed only after every statement
    // has been tried, each failure being swallowed by execIgnoringError.
    db::Transaction tx;
    // A column that is already there makes its statement fail; that is expected.
    for (const char* st : statements)
        database.execIgnoringError(QString::fromLatin1(st));
    tx.commit();
    // forgetColumns is called after the commit, once the added columns are in the schema.
    database.forgetColumns();
}

namespace {
// One column of a generated CREATE TABLE: its name and its SQL type text, both static strings.
struct Col {
    const char* name;
    const char* type;
};

QString createTable(const char* table, std::initializer_list<Col> cols, bool withId)
{
    QStringList parts;
    for (const Col& c : cols) {
        const QString type = QString::fromLatin1(c.type);
        QString clause;
        // The clause depends on the type: tinyint columns get " NULL", longtext columns none, and
        // all others " default NULL". So {"kod", "varchar(10)"} becomes "kod" varchar(10) default
        // NULL, with the name double-quoted.
        if (type.startsWith(QLatin1String("tinyint")))
            clause = QStringLiteral(" NULL");
        else if (type != QLatin1String("longtext"))
            clause = QStringLiteral(" default NULL");
        parts << QStringLiteral("\"%1\" %2%3").arg(QString::fromLatin1(c.name), type, clause);
    }
    // When asked for, the id column comes last, after all listed columns.
    if (withId)
        parts << QStringLiteral("\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT");
    // Columns are joined by a comma, a newline and two blanks, which puts one column on each line.
    return QStringLiteral("CREATE TABLE \"%1\" (\n  %2\n);").arg(QString::fromLatin1(table), parts.join(QStringLiteral(",\n  ")));
}

QString declarantTable(const char* table)
{
    // Both declarant tables get this same column list and no id column.
    return createTable(table,
                       {
                           {"aktev", "varchar(4)"},      {"aktho", "varchar(2)"},       {"tulajdonos", "varchar(80)"},
                           {"adoszam", "varchar(11)"},   {"cim", "varchar(80)"},        {"bank", "varchar(40)"},
                           {"szamlaszam", "varchar(5)"}, {"varos", "varchar(20)"},      {"irszam", "varchar(4)"},
                           {"bdenev", "varchar(20)"},    {"bdeutvonal", "varchar(40)"}, {"alairas", "varchar(40)"},
                           {"kelllogo", "tinyint(1)"},   {"kellsound", "tinyint(1)"},   {"kelljelszo", "tinyint(1)"},
                           {"kellkeses", "tinyint(1)"},  {"sz_szoveg", "longtext"},     {"k_szoveg", "longtext"},
                           {"jelszo", "varchar(8)"},     {"kellszoveg", "tinyint(1)"},  {"tulajdon1", "varchar(50)"},
                           {"leporello", "tinyint(1)"},  {"peldanysz", "smallint(6)"},  {"akk_tam", "varchar(3)"},
                           {"kisadozo", "tinyint(1)"},   {"vallalkozo", "tinyint(1)"},  {"nyilv_szam", "varchar(10)"},
                           {"telephely", "varchar(3)"},  {"belf_kod", "varchar(3)"},    {"fad_kod", "varchar(3)"},
                           {"eloleg_kod", "varchar(3)"}, {"ajanl_kod", "varchar(3)"},   {"deviz_kod", "varchar(3)"},
                           {"alap_afa", "varchar(3)"},   {"r_irszam", "varchar(4)"},    {"r_varos", "varchar(45)"},
                           {"r_kerulet", "varchar(8)"},  {"r_cimnev", "varchar(45)"},   {"r_jelleg", "varchar(20)"},
                           {"r_hazszam", "varchar(20)"}, {"r_epulet", "varchar(5)"},    {"r_lepcsoha", "varchar(5)"},
                           {"r_szint", "varchar(5)"},    {"r_ajto", "varchar(5)"},      {"ikon_x_h", "smallint(6)"},
                           {"ikon_y_h", "smallint(6)"},  {"kell_szigo", "tinyint(1)"},  {"bsz_tsz", "smallint(6)"},
                           {"fad_tsz", "smallint(6)"},   {"aja_tsz", "smallint(6)"},    {"elo_tsz", "smallint(6)"},
                           {"dev_tsz", "smallint(6)"},   {"szl_tsz", "smallint(6)"},    {"gysz_tsz", "smallint(6)"},
                           {"cegj_szam", "varchar(20)"}, {"euadoszam", "varchar(13)"},  {"dev_bank", "varchar(30)"},
                           {"iban", "varchar(30)"},      {"swift", "varchar(30)"},      {"web", "varchar(40)"},
                           {"mail", "varchar(40)"},      {"mentesutv", "varchar(80)"},  {"fadszoveg", "varchar(80)"},
                           {"kellkedv", "tinyint(1)"},   {"kell_kerek", "tinyint(1)"},  {"graf_szaml", "tinyint(1)"},
                           {"v_olvaso", "tinyint(1)"},   {"nincs_min", "tinyint(1)"},   {"szorzo", "double"},
                           {"nullkulcs", "varchar(6)"},  {"telefon", "varchar(20)"},    {"atutszoveg", "longtext"},
                           {"bank1", "varchar(40)"},     {"bank2", "varchar(40)"},      {"bank3", "varchar(40)"},
                           {"bank4", "varchar(40)"},     {"iban1", "varchar(40)"},      {"iban2", "varchar(40)"},
                           {"iban3", "varchar(40)"},     {"iban4", "varchar(40)"},      {"swift1", "varchar(15)"},
                           {"swift2", "varchar(15)"},    {"swift3", "varchar(15)"},     {"swift4", "varchar(15)"},
                           {"tnev", "varchar(50)"},      {"tcim", "varchar(50)"},       {"tvaros", "varchar(20)"},
                           {"tirszam", "varchar(4)"},    {"tnev1", "varchar(50)"},      {"telefonsza", "varchar(20)"},
                           {"ugyintezo", "varchar(40)"},
                       },
                       false);
}
} // namespace

void ptgszlahWorkTables()
{
    // The statements are built before the transaction opens; building them runs no SQL.
    const QString bizfej = createTable("bizfej_work",
                                       {
                                           {"kod", "varchar(10)"},
                                           {"nev", "varchar(1)"},
                                           {"avkod", "varchar(5)"},
                                           {"uikod", "varchar(3)"},
                                           {"egyedivevo", "tinyint(1)"},
                                           {"bizszam", "varchar(10)"},
                                           {"afa_ertek", "double"},
                                           {"szamlft", "double"},
                                           {"kedvezmeny", "smallint(6)"},
                                           {"potl_ft", "double"},
                                           {"potl_nkell", "tinyint(1)"},
                                           {"potl_datum", "date"},
                                           {"datum", "date"},
                                           {"telj_dat", "date"},
                                           {"fiz_hat", "date"},
                                           {"fizmod", "varchar(10)"},
                                           {"rendmod", "varchar(25)"},
                                           {"drendnev", "varchar(10)"},
                                           {"dcsekkszam", "varchar(15)"},
                                           {"szlszam", "varchar(10)"},
                                           {"f_kod", "tinyint(1)"},
                                           {"szuro", "tinyint(1)"},
                                           {"teljesitve", "date"},
                                           {"lezarva", "varchar(1)"},
                                           {"storno", "varchar(25)"},
                                           {"avnev", "varchar(30)"},
                                           {"avcim", "varchar(25)"},
                                           {"avirszam", "varchar(4)"},
                                           {"megjegyzes", "longtext"},
                                           {"ny_peldany", "smallint(6)"},
                                           {"devizakod", "varchar(5)"},
                                           {"arfolyam", "double"},
                                           {"kod_hosszu", "varchar(25)"},
                                           {"r_irszam", "varchar(4)"},
                                           {"r_varos", "varchar(45)"},
                                           {"r_kerulet", "varchar(8)"},
                                           {"r_cimnev", "varchar(45)"},
                                           {"r_jelleg", "varchar(20)"},
                                           {"r_hazszam", "varchar(20)"},
                                           {"r_epulet", "varchar(5)"},
                                           {"r_lepcsoha", "varchar(5)"},
                                           {"r_szint", "varchar(5)"},
                                           {"r_ajto", "varchar(5)"},
                                           {"datumkod", "varchar(25)"},
                                       },
                                       true);
    auto& database = Database::instance();
    db::Transaction tx;
    // Each table is dropped when present and created empty, so any rows in bizfej_work,
    // system_penzatv and system_ptgszla are lost; the three drop-and-create pairs run in one
    // transaction committed at the end.
    database.exec(QStringLiteral("DROP TABLE IF EXISTS bizfej_work;"));
    database.exec(bizfej);
    database.exec(QStringLiteral("DROP TABLE IF EXISTS system_penzatv;"));
    database.exec(declarantTable("system_penzatv"));
    database.exec(QStringLiteral("DROP TABLE IF EXISTS system_ptgszla;"));
    database.exec(declarantTable("system_ptgszla"));
    tx.commit();
    // As after the ALTERs, forgetColumns follows the commit of the rebuilt tables.
    database.forgetColumns();
}

QString ptgszlahDoneText() { return QStringLiteral("Az adatbázis kiegészítés megtörtént."); }

} // namespace startup
