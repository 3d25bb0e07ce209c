// The audit export and the PTGSZLAH form export over a small fixture of forint, foreign-
// currency and storno invoices with texts XML must escape. The golden files were checked by
// hand once, line by line; the tables below say why the values that matter are what they are.
#include "ExportFixture.h"
#include "reporting/AuditExport.h"
#include "reporting/DeclarantRows.h"
#include "reporting/PtgszlahExport.h"
#include "reporting/XmlFileWriter.h"
#include "core/db/Record.h"
#include <QDir>
#include <QSqlQuery>

namespace {

// One row of a check table: the expected element with its text, which occurrence of that path to
// look at, and the reason printed when it differs.
struct Expect {
    const char* element; // "path=text" as ExportTest::elements gives it, its n-th occurrence
    int occurrence;
    const char* why;
};

// The n-th (from 1) "path=" entry's text.
QString valueOf(const QStringList& els, const QString& path, int occurrence)
{
    // Counts only entries whose path is exactly the given one. Matching on path + "=" keeps "a/b"
    // from matching "a/bc=…".
    int seen = 0;
    for (const QString& e : els)
        if (e.startsWith(path + QLatin1Char('=')) && ++seen == occurrence)
            return e.mid(path.size() + 1);
    // The marker text makes a missing or too-rare element fail with a readable value, which is how
    // the number-range test checks that a third invoice is absent.
    return QStringLiteral("<missing>");
}

// Takes the text after the first "=" as the expected value. This lets an expected text contain
// "=", but not a path.
void expectValues(const QStringList& els, const std::vector<Expect>& table)
{
    for (const Expect& x : table) {
        const QString e = QString::fromUtf8(x.element);
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        EXPECT_EQ(valueOf(els, e.left(eq), x.occurrence), e.mid(eq + 1)) << x.why;
    }
}

} // namespace

class AuditExportTest : public ExportTest {
protected:
    // Builds options for a single kind. tablesOfKind is dereferenced, so only known kind codes may
    // be passed. The export date and the sole-trader settings are fixed values that appear in the
    // golden files.
    auditexport::Options options(const QString& kind, auditexport::Range range, const QString& from, const QString& to)
    {
        auditexport::Options o;
        o.kindCode = kind;
        o.tables = *auditexport::tablesOfKind(kind);
        o.range = range;
        o.from = from;
        o.to = to;
        o.exportDate = QStringLiteral("2026.03.10");
        o.kisadozo = false;
        o.vallalkozo = true;
        o.nyilv_szam = QStringLiteral("EV-123&4");
        // The output folder is created first, because a missing folder makes the run fail (see the
        // failed-run test).
        QDir().mkpath(path(QStringLiteral("nav_export")));
        o.path = path(QStringLiteral("nav_export/") + auditexport::fileNameOf(kind));
        return o;
    }
};

// The forint run for March: the three real invoices, both buyer sources, escaping, rounding and
// the per-rate sums, all checked against audit_bsz.xml and then value by value.
TEST_F(AuditExportTest, ForintInvoicesOfAMonthMatchTheGoldenFileAndTheBuyerIsTheOneInvoiced)
{
    const auto o =
        options(QStringLiteral("BSZ"), auditexport::Range::Datum, QStringLiteral("2026.03.01"), QStringLiteral("2026.03.31"));
    QList<int> seen;
    // Each progress call is packed as done × 10 + count, so {13, 23, 33} reads as 1 of 3, 2 of 3
    // and 3 of 3. This packing works only for counts below ten.
    const auto out = auditexport::run(o, [&](int done, int count) { seen << done * 10 + count; });
    EXPECT_EQ(out.count, 3);
    EXPECT_EQ(out.message, QStringLiteral("Az export file elkészült."));
    EXPECT_EQ(seen, (QList<int>{13, 23, 33})) << "progress after every invoice, with the count";
    const QByteArray xml = read(o.path);
    expectGolden(xml, QStringLiteral("audit_bsz.xml"));

    QString error;
    // The parser's message goes into the failure output if the file is not well-formed.
    const QStringList els = elements(xml, &error);
    ASSERT_FALSE(els.isEmpty()) << error.toStdString();
    expectValues(
        els,
        {
            {"szamlak/export_datuma=2026-03-10", 1, "the day the window was opened, through dtc"},
            {"szamlak/export_szla_db=3", 1, "00001, 00002 and 00004: the seed header 00003 is not an invoice"},
            {"szamlak/kezdo_ido=2026-03-02", 1, "issue date of the first invoice in table order"},
            {"szamlak/zaro_szla_szam=2026-00004/BSZ", 1, "long number of the last invoice; the seed is not last"},
            {"szamlak/szamla/szamlakibocsato/nev=Varga & Fia <Bt.> Kereskedés \"Bolt\"",
             1,
             "trimmed owner lines joined by a blank; the seller's markup characters are escaped too"},
            {"szamlak/szamla/szamlakibocsato/kozadoszam=HU21456789", 1, "written because the EU tax number is set"},
            {"szamlak/szamla/szamlakibocsato/kisadozo=false", 1, "the small-taxpayer flag"},
            {"szamlak/szamla/szamlakibocsato/ev_nyilv_tart_szam=EV-123&4", 1, "sole trader: the register number setting"},
            {"szamlak/szamla/szamlakibocsato/cim/kozterulet_neve=Kossuth Lajos", 1, "always written"},
            {"szamlak/szamla/vevo/nev=Kovács & Fia & Tsa <Budai> telep",
             1,
             "the buyer as invoiced (header copy), not the register's renamed 'Új Név Kft.'"},
            {"szamlak/szamla/vevo/adoszam=12345678-2-41", 1, "the header's tax number, not the register's 99999999-2-99"},
            {"szamlak/szamla/vevo/cim/iranyitoszam=1111", 1, "the header's postal code, not the register's 9999"},
            {"szamlak/szamla/vevo/cim/kerulet=XIII",
             1,
             "first kerulet in the file is the third invoice's: the header copies hold no district"},
            {"szamlak/szamla/fejlec/szlatipus=1", 1, "an ordinary invoice"},
            {"szamlak/szamla/fejlec/szlatipus=3", 2, "the storno (STORNO holds the cancelled number)"},
            {"szamlak/szamla/modosito_szla/eredeti_sorszam=2026-00001/BSZ", 1, "the storno's reference"},
            {"szamlak/szamla/termek_szolgaltatas_tetelek/termeknev=Csavar \"M6\" & anya", 1, "escaped, read back intact"},
            {"szamlak/szamla/termek_szolgaltatas_tetelek/nettoegysar=   100.00",
             1,
             "the line shows the unit price 99.995 rounded to fillér, half to even"},
            {"szamlak/szamla/termek_szolgaltatas_tetelek/nettoar=  1000.00", 1, "10 x the rounded unit price"},
            {"szamlak/szamla/termek_szolgaltatas_tetelek/adokulcs=27", 1, "the rate in general format"},
            {"szamlak/szamla/termek_szolgaltatas_tetelek/menny=1.5", 4, "the fourth line's fractional quantity as it is"},
            {"szamlak/szamla/osszesites/afarovat/nettoar=  2400.00", 1, "rate 0: both 0 % lines summed (1200 + 1.5 x 800)"},
            {"szamlak/szamla/osszesites/afarovat/bruttoar=  2400.00", 1, "rate 0: its gross equals its net"},
            {"szamlak/szamla/osszesites/afarovat/nettoar=   999.95", 3, "rate 27: the sum uses the stored price 99.995"},
            {"szamlak/szamla/osszesites/vegosszeg/nettoarossz=  7399.95", 1, "2400 + 4000 + 999.95"},
            {"szamlak/szamla/termek_szolgaltatas_tetelek/termeknev=Régitétel",
             6,
             "the control character XML cannot hold is dropped"},
            {"szamlak/szamla/vevo/nev=Ősz & Társa \"Bt.\"",
             3,
             "the older header kept no buyer: the register's customer of its code"},
            {"szamlak/szamla/osszesites/vegosszeg/nettoarossz=     0.00", 3, "a 25 % line enters no sum"},
            {"szamlak/szamla/nem_kotelezo/fiz_mod=Bankkártya", 3, "the payment method as stored"},
            {"szamlak/szamla/nem_kotelezo/penznem=HUF", 1, "always forints"},
        });
}

// The foreign-currency run for March holds the euro invoice and its storno. The seed header has no
// date, so it falls outside the range.
TEST_F(AuditExportTest, ForeignCurrencyInvoicesAreWrittenInForintsAtTheirRate)
{
    const auto o =
        options(QStringLiteral("DEV"), auditexport::Range::Datum, QStringLiteral("2026.03.01"), QStringLiteral("2026.03.31"));
    EXPECT_EQ(auditexport::run(o).count, 2);
    const QByteArray xml = read(o.path);
    expectGolden(xml, QStringLiteral("audit_dev.xml"));
    expectValues(
        elements(xml),
        {
            {"szamlak/szamla/termek_szolgaltatas_tetelek/nettoegysar= 18200.00", 1, "45.50 EUR x 400"},
            {"szamlak/szamla/termek_szolgaltatas_tetelek/adoertek=  9828.00", 1, "27 % of 2 x 18200"},
            {"szamlak/szamla/osszesites/vegosszeg/bruttoarossz= 46228.00", 1, "36400 + 9828"},
            {"szamlak/szamla/osszesites/vegosszeg/bruttoarossz=-46228.00", 2, "the storno negates the lines"},
            {"szamlak/szamla/nem_kotelezo/penznem=HUF", 2, "amounts are forints whatever the currency"},
            {"szamlak/szamla/modosito_szla/eredeti_sorszam=2026-00001/DEV", 1, "the foreign-currency storno's reference"},
        });
}

// Bounds are compared as texts, so 2026-00002 to 2026-00004 takes 00002 and 00004, while 00003 is
// the seed and is left out. count must agree with what run writes.
TEST_F(AuditExportTest, NumberRangeTakesNumbersBetweenTheBoundsAsTextsAndNoSeed)
{
    const auto o =
        options(QStringLiteral("BSZ"), auditexport::Range::Sorszam, QStringLiteral("2026-00002"), QStringLiteral("2026-00004"));
    EXPECT_EQ(auditexport::count(o), 2);
    auditexport::run(o);
    const QStringList els = elements(read(o.path));
    EXPECT_EQ(valueOf(els, QStringLiteral("szamlak/szamla/fejlec/szlasorszam"), 1), QStringLiteral("2026-00002/BSZ"));
    EXPECT_EQ(valueOf(els, QStringLiteral("szamlak/szamla/fejlec/szlasorszam"), 2), QStringLiteral("2026-00004/BSZ"));
    // There is no third invoice number, so the marker text comes back.
    EXPECT_EQ(valueOf(els, QStringLiteral("szamlak/szamla/fejlec/szlasorszam"), 3), QStringLiteral("<missing>"));
}

// 2025 holds no invoice in the fixture, so the run reports this and no file is created at the
// target path.
TEST_F(AuditExportTest, EmptyRangeWritesNoFileAndSaysSo)
{
    const auto o =
        options(QStringLiteral("BSZ"), auditexport::Range::Datum, QStringLiteral("2025.01.01"), QStringLiteral("2025.12.31"));
    const auto out = auditexport::run(o);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.message, QStringLiteral("Nincs egyetlen számla sem ami megfelene a paramétereknek"));
    EXPECT_FALSE(QFile::exists(o.path));
}

// A run that fails midway must leave an existing export untouched and must not leave a partial or
// temporary file beside it.
TEST_F(AuditExportTest, FailedRunLeavesTheEarlierFileWholeAndNoHalfFile)
{
    const auto o =
        options(QStringLiteral("BSZ"), auditexport::Range::Datum, QStringLiteral("2026.03.01"), QStringLiteral("2026.03.31"));
    {
        QFile f(o.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier export\n");
    }
    // Throwing from the progress callback after the second invoice aborts the run while the output
    // is half written. The ExportError must reach the caller.
    EXPECT_THROW(auditexport::run(o,
                                  [](int done, int) {
                                      if (done == 2)
                                          throw ExportError(QStringLiteral("megszakítva"));
                                  }),
                 ExportError);
    EXPECT_EQ(read(o.path), QByteArray("earlier export\n"));
    // Listing the folder's files shows that only the earlier export remains, under its final name.
    EXPECT_EQ(QDir(path(QStringLiteral("nav_export"))).entryList(QDir::Files), QStringList{auditexport::fileNameOf("BSZ")})
        << "no temporary file is left behind";

    // A path in a folder that does not exist cannot be opened, so the run must fail with an
    // ExportError whose message begins with the quoted-file-name prefix.
    auto bad = o;
    bad.path = path(QStringLiteral("nincs_ilyen_mappa/nav_export_BSZ.xml"));
    try {
        auditexport::run(bad);
        ADD_FAILURE() << "a folder that does not exist cannot take the file";
    } catch (const ExportError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("A(z) „"))) << e.message().toStdString();
    }
}

// Kind codes, file names and table lookup. An unknown kind gives an empty result instead of
// tables, which is why options dereferences only known kinds.
TEST_F(AuditExportTest, KindCodesAndFileNames)
{
    EXPECT_EQ(auditexport::kindCodeOf(QStringLiteral("/DEV Devizás számla")), QStringLiteral("DEV"));
    EXPECT_EQ(auditexport::fileNameOf(QStringLiteral("BSZ")), QStringLiteral("nav_export_BSZ.xml"));
    EXPECT_EQ(auditexport::tablesOfKind(QStringLiteral("DEV"))->items, QStringLiteral("mktet_deviza"));
    EXPECT_FALSE(auditexport::tablesOfKind(QStringLiteral("XYZ")));
    // A kind whose tables this database does not hold fails with a message, before any file.
    auto o =
        options(QStringLiteral("FAD"), auditexport::Range::Datum, QStringLiteral("2026.03.01"), QStringLiteral("2026.03.31"));
    EXPECT_THROW(auditexport::run(o), db::DbError);
    EXPECT_FALSE(QFile::exists(o.path));
}

// Puts markup characters, XML-forbidden control characters (0x0B, 0x1F) and a CDATA terminator
// into item, header, buyer and issuer texts. The file must still parse, and each text must read
// back with only the control characters removed.
TEST_F(AuditExportTest, EveryAwkwardTextStaysWellFormedUtf8)
{
    // Every markup character and control characters XML cannot hold, in every kind of text.
    const QString nasty = QStringLiteral("a&b<c>d\"e'f") + QChar(0x0B) + QChar(0x1F) + QStringLiteral("ű]]>");
    // No WHERE clause, so every item row and every forint header gets the text, seed rows
    // included.
    db::Database::instance().exec(QStringLiteral("UPDATE mktet SET NEV = ?, MEGYSEG = ?"), {nasty, nasty});
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET FIZMOD = ?, AVNEV1 = ?, kod_hosszu = ?"),
                                  {nasty, nasty, nasty});
    db::Database::instance().exec(QStringLiteral("UPDATE \"system\" SET r_cimnev = ?"), {nasty});
    const auto o =
        options(QStringLiteral("BSZ"), auditexport::Range::Datum, QStringLiteral("2026.03.01"), QStringLiteral("2026.03.31"));
    auditexport::run(o);
    const QByteArray xml = read(o.path);
    QString error;
    const QStringList els = elements(xml, &error);
    ASSERT_FALSE(els.isEmpty()) << error.toStdString();
    // A decode and re-encode round trip gives back the same bytes only if the file is valid UTF-8.
    EXPECT_EQ(QString::fromUtf8(xml).toUtf8(), xml) << "valid UTF-8";
    const QString clean = QStringLiteral("a&b<c>d\"e'fű]]>");
    EXPECT_EQ(valueOf(els, QStringLiteral("szamlak/szamla/nem_kotelezo/fiz_mod"), 1), clean);
    // kod_hosszu was overwritten on every header, so the first invoice's long number, written as
    // kezdo_szla_szam, is the cleaned text.
    EXPECT_EQ(valueOf(els, QStringLiteral("szamlak/kezdo_szla_szam"), 1), clean);
    EXPECT_EQ(valueOf(els, QStringLiteral("szamlak/szamla/szamlakibocsato/cim/kozterulet_neve"), 1), clean);
    EXPECT_EQ(valueOf(els, QStringLiteral("szamlak/szamla/termek_szolgaltatas_tetelek/mertekegys"), 1), clean);

    // Broken UTF-16 (a lone surrogate) never reaches the file either.
    const QString file = path(QStringLiteral("writer.xml"));
    {
        // Drives the writer directly. Each lone surrogate in the element text must be dropped, and
        // field writes a mezo element whose attribute value and text are both escaped. commit is
        // called to finish the file before it is read.
        XmlFileWriter w(file);
        w.line(QLatin1StringView("<r>"));
        w.element(QLatin1StringView("e"), QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") + QChar(0xDC00));
        w.field(QStringLiteral("k\"<"), QStringLiteral("&"));
        w.line(QLatin1StringView("</r>"));
        w.commit();
    }
    // Both surrogates are gone, leaving "xy", and the attribute with a quote and "<" and the text
    // "&" read back intact.
    EXPECT_EQ(elements(read(file)), (QStringList{QStringLiteral("r/e=xy"), QStringLiteral("r/mezo[k\"<]=&")}));
}

// --- PTGSZLAH ---

class PtgszlahTest : public ExportTest {
protected:
    // The PTGSZLAH work tables are created after the fixture rows exist and before any fill runs.
    void SetUp() override
    {
        ExportTest::SetUp();
        startup::ptgszlahWorkTables();
    }
    // Fills the mailing-address declarant row and the cash-place row, saving each. penzatv is
    // loaded again at the end so its current row is the stored one, which the row-editing test
    // then builds on.
    void fillDeclarants()
    {
        ptgszla.load();
        ptgszla.setValue(QStringLiteral("irszam"), QStringLiteral("6001"));
        ptgszla.setValue(QStringLiteral("varos"), QStringLiteral("Kecskemét"));
        ptgszla.setValue(QStringLiteral("r_cimnev"), QStringLiteral("Pf."));
        ptgszla.setValue(QStringLiteral("r_hazszam"), QStringLiteral("55"));
        ptgszla.setValue(QStringLiteral("ugyintezo"), QStringLiteral("Kiss Ágnes"));
        ptgszla.setValue(QStringLiteral("telefon"), QStringLiteral("+36 76 123 456"));
        ptgszla.save();
        penzatv.load();
        penzatv.setValue(QStringLiteral("tulajdonos"), QStringLiteral("Bolt & Pénztár"));
        penzatv.setValue(QStringLiteral("irszam"), QStringLiteral("6000"));
        penzatv.setValue(QStringLiteral("varos"), QStringLiteral("Kecskemét"));
        penzatv.setValue(QStringLiteral("r_cimnev"), QStringLiteral("Rákóczi"));
        penzatv.setValue(QStringLiteral("r_jelleg"), QStringLiteral("út"));
        penzatv.setValue(QStringLiteral("r_hazszam"), QStringLiteral("3"));
        penzatv.save();
        penzatv.load();
    }
    // Reads the first system row into a Record kept in the member system. Declarants holds
    // pointers to system, ptgszla and penzatv, so the value returned stays valid only while this
    // fixture object lives.
    ptgszlah::Declarants declarants()
    {
        QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT * FROM \"system\" ORDER BY id LIMIT 1"));
        q.next();
        const db::ColumnsPtr cols = db::Database::instance().columnsOf(QStringLiteral("system"));
        // Values are taken by column position, so the SELECT * order must match
        // columnsOf("system").
        QVector<QVariant> v(cols->count());
        for (int i = 0; i < cols->count(); ++i)
            v[i] = q.value(i);
        system = db::Record(cols, v);
        return {&system, &ptgszla, &penzatv};
    }
    // Fills the work table for March with the given payment filter, then writes the form to a
    // fixed file name and returns its leaves. The fill count is handed back when asked for.
    QStringList exportMonth(const QString& filter, int* rows = nullptr)
    {
        const int n = ptgszlah::fill(filter, QStringLiteral("2026.03.01"), QStringLiteral("2026.03.31"));
        if (rows)
            *rows = n;
        file = path(QStringLiteral("ptgszlah202603.xml"));
        ptgszlah::write(file, QStringLiteral("2026.03.01"), QStringLiteral("2026.03.31"), declarants());
        return elements(read(file));
    }
    // Numbers are padded to five digits: firstNumber 10 and count 31 give 2026-00010 to
    // 2026-00040. Every header has the standard invoice totals and pays in cash.
    static void addInvoices(int count, const QDate& day, int firstNumber)
    {
        for (int i = 0; i < count; ++i) {
            const QString kod = QStringLiteral("2026-%1").arg(firstNumber + i, 5, 10, QLatin1Char('0'));
            addHeader(QStringLiteral("mszkifej"), kod, kod + QStringLiteral("/BSZ"), day, QStringLiteral("Készpénz"), {}, 1);
        }
    }
    // Counts mezo entries whose attribute value starts with the prefix. The boolean from
    // startsWith adds 1 or 0 to the count.
    static int fieldCount(const QStringList& els, const QString& prefix)
    {
        int n = 0;
        for (const QString& e : els)
            n += e.startsWith(QStringLiteral("nyomtatvanyok/nyomtatvany/mezok/mezo[") + prefix);
        return n;
    }
    // The first mezo whose attribute value is the code exactly, or the missing-element marker.
    static QString field(const QStringList& els, const QString& code)
    {
        return valueOf(els, QStringLiteral("nyomtatvanyok/nyomtatvany/mezok/mezo[%1]").arg(code), 1);
    }

    // Each DeclarantRows is bound to its own table, system_ptgszla or system_penzatv, which
    // fillDeclarants fills.
    DeclarantRows ptgszla{QStringLiteral("system_ptgszla")};
    DeclarantRows penzatv{QStringLiteral("system_penzatv")};
    // Kept as a member because declarants returns a pointer to it.
    db::Record system;
    QString file;
};

// Both currencies for March with every payment method, against ptgszlah.xml. The table then checks
// the cover, page headers, totals, storno marks and row order by field code.
TEST_F(PtgszlahTest, MonthOfBothKindsMatchesTheGoldenFile)
{
    fillDeclarants();
    int rows = 0;
    const QStringList els = exportMonth(QStringLiteral("Nem érdekes"), &rows);
    // Five rows: forint 00001, 00002 and 00004, plus the two euro headers. The seed headers have
    // no date and so are not taken.
    EXPECT_EQ(rows, 5) << "three forint and two foreign-currency invoices of March, any payment; no seed header";
    expectGolden(read(file), QStringLiteral("ptgszlah.xml"));
    ASSERT_FALSE(els.isEmpty());
    const std::vector<Expect> table = {
        {"nyomtatvanyok/nyomtatvany/nyomtatvanyinformacio/adozo/nev=Varga & Fia <Bt.> Kereskedés \"Bolt\"",
         1,
         "trimmed owner lines"},
        {"nyomtatvanyok/nyomtatvany/nyomtatvanyinformacio/idoszak/tol=20260301", 1, "datumvagas of the first day"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0A0001C001A]=21456789-2-03", 1, "cover: the taxpayer's tax number"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0A0001C004A]= Varga & Fia <Bt.> ", 1, "cover: the owner as stored"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0A0001C018A]=6001", 1, "cover: the mailing address row"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0A0001C027A]=Kiss Ágnes", 1, "cover: the person in charge"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0A0001D002A]=20260331", 1, "cover: the last day"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0A0001D005A]=5",
         1,
         "four issue dates (03.02, 03.03, 03.05, 03.06) give four pages, plus the cover"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0001B005A]=Bolt & Pénztár", 1, "page header: the cash place"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0001C0001DA]=Kovács & Fia & Tsa <Budai> telep",
         1,
         "the buyer's names, escaped in the file"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0001C0001GA]=4480", 1, "3910 + 570 forints"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0002B001A]=20260303", 1, "page 2 opens on the next issue date"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0002C0001GA]=1792000", 1, "(3910 + 570) EUR at 400, cut to forints"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0003C0001BA]=MN", 1, "the storno 2026-00002 (03.05) is MN"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0003C0001CA]=2026-00001/BSZ", 1, "the number it cancels"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0003C0001GA]=-1269", 1, "-1269.94 cut toward zero"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0003C0002AA]=2026-00004/BSZ", 1, "same day: the next row, by number"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0003C0002BA]=NOR", 1, "an ordinary invoice"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0003C0002CA]=", 1, "no storno reference"},
        {"nyomtatvanyok/nyomtatvany/mezok/mezo[0B0004C0001FA]=HUF", 1, "always HUF, also for the euro storno"},
    };
    // In this table the gross totals (G fields) are cut toward zero. For example, the storno's
    // -999.95 + -269.99 = -1269.94 becomes -1269.
    expectValues(els, table);
}

TEST_F(PtgszlahTest, PaymentFilterTakesCashOrTransferOfThePeriodOrEverything)
{
    // One call to accepts: the payment filter, the period bounds, the invoice date and its payment
    // method, all as dotted dates and plain texts, together with whether the invoice is expected
    // to be taken.
    struct Case {
        const char* filter;
        const char* from;
        const char* to;
        const char* date;
        const char* fizmod;
        bool taken;
    };
    const Case cases[] = {
        {"Készpénz", "2026.03.01", "2026.03.31", "2026.03.02", "Készpénz", true},
        {"Készpénz", "2026.03.01", "2026.03.31", "2026.03.02", "Bankkártya", false},
        {"Készpénz", "2026.03.01", "2026.03.31", "2026.03.02", "Átutalás", false},
        {"Készpénz", "2026.03.01", "2026.03.31", "2026.04.01", "Készpénz", false},
        {"Átutalás", "2026.03.01", "2026.03.31", "2026.03.31", "Átutalás", true},
        {"Átutalás", "2026.03.01", "2026.03.31", "2026.03.31", "Készpénz", false},
        {"Nem érdekes", "2026.03.01", "2026.03.31", "2026.03.01", "Bankkártya", true},
        {"Nem érdekes", "2026.03.01", "2026.03.31", "2026.02.28", "Bankkártya", false},
        {"bármi", "2026.03.01", "2026.03.31", "2019.01.01", "", true},
    };
    // Each mismatching case is printed with its filter, date and payment so it can be found in the
    // table.
    for (const Case& c : cases)
        EXPECT_EQ(ptgszlah::accepts(QString::fromUtf8(c.filter),
                                    QLatin1String(c.from),
                                    QLatin1String(c.to),
                                    QLatin1String(c.date),
                                    QString::fromUtf8(c.fizmod)),
                  c.taken)
            << c.filter << " " << c.date << " " << c.fizmod;

    // Only two fixture invoices pay in cash, so the cash filter takes two rows.
    int rows = 0;
    exportMonth(QStringLiteral("Készpénz"), &rows);
    EXPECT_EQ(rows, 2) << "2026-00001/BSZ and 2026-00002/DEV are cash";
    // Any other filter text takes all five March invoices, as "Nem érdekes" does.
    exportMonth(QStringLiteral("x"), &rows);
    EXPECT_EQ(rows, 5) << "a typed filter takes every invoice, but never a seed header";
}

// 31 invoices on one day, numbered 00010 to 00040. A page holds 30 rows of 7 fields each, so row
// 31 (00040) opens page 2, and there is no page 3.
TEST_F(PtgszlahTest, ThirtyRowsAPageAndANewPageForEachDate)
{
    db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej"));
    db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej_deviza"));
    addInvoices(31, QDate(2026, 3, 9), 10);
    QStringList els = exportMonth(QStringLiteral("Nem érdekes"));
    // Two pages and the cover make 3.
    EXPECT_EQ(field(els, QStringLiteral("0A0001D005A")), QStringLiteral("3")) << "30 + 1 rows, plus the cover";
    EXPECT_EQ(fieldCount(els, QStringLiteral("0B0001C")), 30 * 7);
    EXPECT_EQ(fieldCount(els, QStringLiteral("0B0002C")), 7);
    EXPECT_EQ(field(els, QStringLiteral("0B0001C0030AA")), QStringLiteral("2026-00039/BSZ"));
    EXPECT_EQ(field(els, QStringLiteral("0B0002C0001AA")), QStringLiteral("2026-00040/BSZ"));
    EXPECT_EQ(field(els, QStringLiteral("0B0002B002A")), QStringLiteral("2"));
    EXPECT_EQ(field(els, QStringLiteral("0B0002B001A")), QStringLiteral("20260309"));
    EXPECT_EQ(fieldCount(els, QStringLiteral("0B0003")), 0);

    // The second day's invoices are inserted first, yet rows are ordered by issue date. Page 1 is
    // 03.10 (00200 to 00204) and page 2 is 03.11 (00100 to 00104).
    db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej"));
    addInvoices(5, QDate(2026, 3, 11), 100);
    addInvoices(5, QDate(2026, 3, 10), 200);
    els = exportMonth(QStringLiteral("Nem érdekes"));
    EXPECT_EQ(field(els, QStringLiteral("0A0001D005A")), QStringLiteral("3")) << "two days: two pages and the cover";
    EXPECT_EQ(field(els, QStringLiteral("0B0001B001A")), QStringLiteral("20260310")) << "rows by issue date first";
    EXPECT_EQ(field(els, QStringLiteral("0B0001C0005AA")), QStringLiteral("2026-00204/BSZ"));
    EXPECT_EQ(field(els, QStringLiteral("0B0002C0001AA")), QStringLiteral("2026-00100/BSZ"));
    EXPECT_EQ(fieldCount(els, QStringLiteral("0B0002C")), 5 * 7);

    // Only the euro table was emptied earlier, and now the forint table is emptied too, so March
    // has no row at all.
    db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej"));
    els = exportMonth(QStringLiteral("Nem érdekes"));
    EXPECT_EQ(field(els, QStringLiteral("0A0001D005A")), QStringLiteral("1")) << "no row: the cover alone";
    // The cover counts only itself, but page 1's 14 header fields are still written, with an empty
    // date and no row fields.
    EXPECT_EQ(fieldCount(els, QStringLiteral("0B0001B")), 14) << "page 1's header is written";
    EXPECT_EQ(field(els, QStringLiteral("0B0001B001A")), QString());
    EXPECT_EQ(fieldCount(els, QStringLiteral("0B0001C")), 0);
}

// The month list holds 13 entries, and index 3 is April. The file name comes from the year and
// month of a dotted date, and datumvagas removes the dots.
TEST_F(PtgszlahTest, MonthTextsAndFileNames)
{
    EXPECT_EQ(ptgszlah::monthItems().size(), 13);
    EXPECT_EQ(ptgszlah::monthItems()[3], QStringLiteral("04 Április "));
    EXPECT_EQ(ptgszlah::fileNameOf(QStringLiteral("2020.02.29")), QStringLiteral("ptgszlah202002.xml"));
    EXPECT_EQ(ptgszlah::datumvagas(QStringLiteral("2020.07.01")), QStringLiteral("20200701"));
    EXPECT_EQ(ptgszlah::doneText(), QStringLiteral("Az PTGSZAH export file elkészült."));
}

// penzatv has no key column. The test appends a second row and then moves back to the first, which
// stores the new row. It is reloaded in a separate object, edited and cancelled back to the stored
// text, then removed, and penzatv is reloaded to confirm that only the original row is left.
TEST_F(PtgszlahTest, DeclarantRowsWithoutKeyAreEditedAppendedAndRemoved)
{
    fillDeclarants();
    penzatv.append();
    penzatv.setValue(QStringLiteral("tulajdonos"), QStringLiteral("Második pénztár"));
    penzatv.first(); // leaving the new row stores it
    DeclarantRows again(QStringLiteral("system_penzatv"));
    again.load();
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(again.valueAt(1, QStringLiteral("TULAJDONOS")).toString(), QStringLiteral("Második pénztár"));
    again.next();
    again.setValue(QStringLiteral("tulajdonos"), QStringLiteral("Elvetett"));
    again.cancel();
    EXPECT_EQ(again.value(QStringLiteral("tulajdonos")).toString(), QStringLiteral("Második pénztár"));
    again.remove();
    penzatv.load();
    EXPECT_EQ(penzatv.count(), 1);
    EXPECT_EQ(penzatv.value(QStringLiteral("tulajdonos")).toString(), QStringLiteral("Bolt & Pénztár"));
}

// 400 extra headers make the forint table large enough to reach the page that damageTablePage
// damages. Both exports must then throw a DbError whose message begins with the damage text, and
// neither may leave its file behind.
TEST_F(PtgszlahTest, MendedFault_ADamagedHeaderTableStopsBothExportsNamingTheDamage)
{
    {
        db::Transaction tx;
        addInvoices(400, QDate(2026, 3, 12), 1000);
        tx.commit();
    }
    damageTablePage(QStringLiteral("mszkifej"), 5);
    const QString damaged = QStringLiteral("Az adatbázisfájl sérült");

    // Options are filled by hand here. range is not set, so its default applies.
    auditexport::Options audit;
    audit.kindCode = QStringLiteral("BSZ");
    audit.tables = *auditexport::tablesOfKind(audit.kindCode);
    audit.from = QStringLiteral("2026.03.01");
    audit.to = QStringLiteral("2026.03.31");
    audit.exportDate = QStringLiteral("2026.03.31");
    audit.path = path(auditexport::fileNameOf(audit.kindCode));
    try {
        auditexport::run(audit);
        ADD_FAILURE() << "the audit file was written without the invoices past the damage";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(damaged)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(audit.path));

    try {
        // The cash filter still reads the forint table, so the damage must also stop the form
        // export.
        ptgszlah::run(path(QStringLiteral("ptgszlah202603.xml")),
                      QStringLiteral("Készpénz"),
                      QStringLiteral("2026.03.01"),
                      QStringLiteral("2026.03.31"),
                      declarants());
        ADD_FAILURE() << "the form was written without the invoices past the damage";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(damaged)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ptgszlah202603.xml"))));
}

// A first export leaves five rows in bizfej_work. A run into a missing folder must throw
// ExportError and leave those rows as they were, because it fails before the work table is
// refilled.
TEST_F(PtgszlahTest, FileThatCannotBeCreatedStopsTheRunBeforeTheWorkTableIsTouched)
{
    int rows = 0;
    exportMonth(QStringLiteral("Nem érdekes"), &rows);
    ASSERT_EQ(rows, 5);
    EXPECT_THROW(ptgszlah::run(path(QStringLiteral("nincs_ilyen_mappa/ptgszlah202603.xml")),
                               QStringLiteral("Készpénz"),
                               QStringLiteral("2026.03.01"),
                               QStringLiteral("2026.03.31"),
                               declarants()),
                 ExportError);
    EXPECT_EQ(db::Database::instance().scalar(QStringLiteral("SELECT count(*) FROM bizfej_work")).toInt(), 5)
        << "the rows of the last export stay";

    // A working cash run then gives two rows, 2026-00001/BSZ on 03.02 and 2026-00002/DEV on 03.06.
    // Two issue dates mean two pages plus the cover.
    const QString file = path(QStringLiteral("ptgszlah.xml"));
    const auto out =
        ptgszlah::run(file, QStringLiteral("Készpénz"), QStringLiteral("2026.03.01"), QStringLiteral("2026.03.31"), declarants());
    EXPECT_EQ(out.rows, 2);
    EXPECT_EQ(out.pages, 3);
    EXPECT_FALSE(elements(read(file)).isEmpty());
}
