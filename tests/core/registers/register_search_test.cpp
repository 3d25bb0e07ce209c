/*
 * Checks RegisterSearch, which runs type-to-find, search order, word filters and picker presets
 * over a Dataset, and Dataset::firstWithPrefix, which finds the first row whose text begins with a
 * prefix. Each RegisterSearch is built from a register description and a dataset, opened, and then
 * fed characters one at a time. betuk() holds the text typed so far and is emptied by a miss.
 * Results are read from the dataset's current KOD and from the order it reports afterwards.
 */
#include "TestEnv.h"
#include "core/registers/RegisterSearch.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include <QSqlQuery>

using db::Database;
using db::Dataset;

namespace {

class RegisterSearchTest : public DbTest {
protected:
    // Inserts one row; the customer table keeps the name in NEV1, and every other table used here
    // keeps it in NEV.
    void addRow(const char* table, const QString& kod, const QString& nev, const QString& info = {})
    {
        const QString name =
            QString::fromLatin1(table) == QLatin1String("ugyfelek") ? QStringLiteral("NEV1") : QStringLiteral("NEV");
        Database::instance().exec(
            QStringLiteral("INSERT INTO %1 (KOD, %2, INFORMACIO) VALUES (?, ?, ?)").arg(QString::fromLatin1(table), name),
            {kod, nev, info});
    }
    // Types the characters one by one into the grid's search; returns the last result.
    static bool type(RegisterSearch& s, const QString& text)
    {
        // Starts as false, so typing an empty text reports a miss.
        bool found = false;
        for (QChar c : text)
            found = s.typed(c);
        return found;
    }
    // Six customers: two names sharing a prefix, a gap in the codes before 00041, two names that
    // differ only in case, and a name with a quote and an underscore, plus info texts holding %
    // and a word.
    void addCustomers()
    {
        addRow("ugyfelek", QStringLiteral("00001"), QStringLiteral("Kovácsné"), QStringLiteral("törzsvásárló"));
        addRow("ugyfelek", QStringLiteral("00002"), QStringLiteral("Kovács Kft."));
        addRow("ugyfelek", QStringLiteral("00041"), QStringLiteral("Szabó és Társa Bt."), QStringLiteral("50% előleg"));
        addRow("ugyfelek", QStringLiteral("00042"), QStringLiteral("Almás Kert"));
        addRow("ugyfelek", QStringLiteral("00043"), QStringLiteral("ALMÁS BOLT"));
        addRow("ugyfelek", QStringLiteral("00044"), QStringLiteral("O'Brien_és fia"));
    }
};

TEST_F(RegisterSearchTest, TypingInTheGridFindsByCodeThenByNameInTheCaseWritten)
{
    addCustomers();
    struct Case {
        const char* typed;
        bool found;
        const char* kod;
        const char* betuk;
    };
    // Each case types into a fresh search. Up to five characters are looked up as a code first and
    // then as a name. A name counts as found only in the case typed, but the dataset stays on the
    // row the lookup reached. 0004 lands on 00041, the first code that begins with it.
    const Case cases[] = {
        {"Kov", true, "00002", "Kov"}, // first of Kovács Kft./Kovácsné in name order
        {"Kovácsn", true, "00001", "Kovácsn"},
        {"k", false, "00002", ""},       // case differs: a miss (on the row the lookup reached)
        {"0004", true, "00041", "0004"}, // 00040 does not exist
        {"00043", true, "00043", "00043"},
        {"000431", false, "00043", ""}, // the sixth character is looked up by name only
        {"Szabó és T", true, "00041", "Szabó és T"},
        {"Szabó és Tá", false, "00041", ""}, // the eleventh character is always a miss
        {"O'B", true, "00044", "O'B"},       // quotes are plain characters
        {"%", false, "00001", ""},
    };
    for (const Case& c : cases) {
        Dataset ds(QStringLiteral("ugyfelek"));
        RegisterSearch s(RegisterDescription::customers(), &ds);
        s.open();
        EXPECT_EQ(type(s, QString::fromUtf8(c.typed)), c.found) << c.typed;
        EXPECT_EQ(ds.text(QStringLiteral("KOD")), QString::fromLatin1(c.kod)) << c.typed;
        EXPECT_EQ(s.betuk(), QString::fromUtf8(c.betuk)) << c.typed;
        // Whatever order the search used, a customer dataset reports KOD order again afterwards.
        EXPECT_EQ(ds.order(), QStringList{QStringLiteral("KOD")}) << "the chosen order comes back";
    }
}

// The incremental search reads no column: it asks the name's index for each spelling of the
// prefix in turn. Whatever it asks, the answer is the row a scan of every text gives: the
// least text (ties by id) that begins with the prefix in any case, with Unicode folding
// ("É" and "é", "Ő" and "ő", the Kelvin sign and "k", "ſ" and "s").
TEST_F(RegisterSearchTest, PrefixThroughTheIndexFindsWhatAScanOfEveryTextFinds)
{
    // The names mix case, accents, the Kelvin sign, long s, an empty name, digits and a character
    // outside the Basic Multilingual Plane. Several names are exact duplicates, so ties must fall
    // to the lower id.
    const char* names[] = {"alma",  "Alma",  "ALMA",         "aLMA",  "Alma",  "Álmos", "álom", "ÁB1",
                           "áb2",   "Édes",  "édesség",      "ÉDES",  "Őz",    "őzike", "ŐSZ",  "\u212Aorte",
                           "korte", "Korte", "\u017Fonka",   "sonka", "Sonka", "",      "Z",    "zz",
                           "0123",  "01",    "\U0001D49Cbc", "Éva",   "éva",   "ÉVA"};
    int n = 0;
    for (const char* name : names)
        addRow("ugyfelek", QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0')), QString::fromUtf8(name));
    // One row with no name at all, which only a null prefix may match.
    Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD) VALUES ('99999')")); // no name
    struct Row {
        qint64 id;
        QString text;
        bool null;
    };
    // Reads every id and name back so the expected row can be found by a plain scan, independent
    // of any index.
    QVector<Row> rows;
    QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT id, NEV1 FROM ugyfelek"));
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.isNull(1)});
    // Texts in code point order, as the database orders them; nulls first.
    const auto before = [](const Row& a, const Row& b) {
        if (a.null != b.null)
            return a.null;
        const QList<uint> x = a.text.toUcs4(), y = b.text.toUcs4();
        return x != y ? std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend()) : a.id < b.id;
    };
    // A null text (nothing typed yet) begins every row, an empty one every row with a name.
    const char* prefixes[] = {nullptr,  "",   "a",  "A",   "al", "ALM", "alma",   "á",          "Á",          "ál",
                              "ÁL",     "áb", "ÁB", "é",   "É",  "éd",  "ÉDE",    "év",         "ÉVA",        "ő",
                              "Ő",      "őz", "ŐS", "k",   "K",  "ko",  "\u212A", "s",          "S",          "so",
                              "\u017F", "0",  "01", "012", "z",  "zzz", "x",      "\U0001D49C", "\U0001D49Cb"};
    for (const char* p : prefixes) {
        const QString prefix = p ? QString::fromUtf8(p) : QString();
        const Row* expected = nullptr;
        // Keeps the least matching row under the before order; when nothing matches, expected
        // stays null and -1 is wanted.
        for (const Row& r : std::as_const(rows))
            if (Dataset::fold(r.text).startsWith(Dataset::fold(prefix)) && (!expected || before(r, *expected)))
                expected = &r;
        // Through the index in the dataset's own order and in another; in memory under a filter.
        for (int way = 0; way < 3; ++way) {
            Dataset ds(QStringLiteral("ugyfelek"));
            ds.setOrder({way == 1 ? QStringLiteral("KOD") : QStringLiteral("NEV1")});
            ds.open();
            if (way == 2)
                ds.setTextFilter(QStringLiteral("KOD"), [](const QString&) { return true; });
            const Dataset::Found f = ds.firstWithPrefix(QStringLiteral("NEV1"), prefix);
            // A miss is reported as id -1.
            EXPECT_EQ(f.id, expected ? expected->id : -1) << (p ? p : "(null)") << " way " << way;
            if (expected) {
                EXPECT_EQ(f.text, expected->text) << (p ? p : "(null)") << " way " << way;
            }
        }
    }
}

// Accented capitals through the register: the row reached is the first in any case, and it
// counts as found only in the case written.
TEST_F(RegisterSearchTest, AccentedCapitalsAreFoundInTheCaseWritten)
{
    addRow("ugyfelek", QStringLiteral("00001"), QStringLiteral("édes"));
    addRow("ugyfelek", QStringLiteral("00002"), QStringLiteral("Édes Kft."));
    addRow("ugyfelek", QStringLiteral("00003"), QStringLiteral("Őz Bt."));
    addRow("ugyfelek", QStringLiteral("00004"), QStringLiteral("Ágnes"));
    struct Case {
        const char* typed;
        bool found;
        const char* kod;
    };
    // Whatever case is typed, the row reached is the same; found is true only when that row's text
    // begins in the case written. So é reaches the row starting with É but misses, and ÁG reaches
    // the row starting with Ág but misses.
    const Case cases[] = {{"É", true, "00002"},
                          {"Éd", true, "00002"},
                          {"é", false, "00002"},
                          {"ő", false, "00003"},
                          {"Ő", true, "00003"},
                          {"ÁG", false, "00004"},
                          {"Ág", true, "00004"}};
    for (const Case& c : cases) {
        Dataset ds(QStringLiteral("ugyfelek"));
        RegisterSearch s(RegisterDescription::customers(), &ds);
        s.open();
        EXPECT_EQ(type(s, QString::fromUtf8(c.typed)), c.found) << c.typed;
        EXPECT_EQ(ds.text(QStringLiteral("KOD")), QString::fromLatin1(c.kod)) << c.typed;
    }
}

TEST_F(RegisterSearchTest, AfterAMissTheNextCharacterStartsANewSearch)
{
    addCustomers();
    Dataset ds(QStringLiteral("ugyfelek"));
    RegisterSearch s(RegisterDescription::customers(), &ds);
    s.open();
    // A miss empties the typed text, so the next characters begin a fresh search.
    EXPECT_FALSE(type(s, QStringLiteral("x")));
    EXPECT_TRUE(type(s, QStringLiteral("Sz")));
    EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("00041"));
    EXPECT_FALSE(type(s, QStringLiteral("x"))) << "Szx";
    EXPECT_EQ(s.betuk(), QString());
    // Almás Kert comes after ALMÁS BOLT in text order, so "Al" is a miss on ALMÁS BOLT.
    EXPECT_FALSE(type(s, QStringLiteral("Al")));
}

TEST_F(RegisterSearchTest, OrderAfterASearchFollowsTheRegister)
{
    addCustomers();
    Database::instance().exec(QStringLiteral("DELETE FROM naptar1")); // the test's own days only
    addRow("naptar1", QStringLiteral("03.15"), QStringLiteral("Kristóf"));
    addRow("naptar1", QStringLiteral("01.01"), QStringLiteral("Fruzsina"));
    {
        Dataset ds(QStringLiteral("ugyfelek"));
        RegisterSearch s(RegisterDescription::customers(), &ds);
        s.open();
        // With setRendezettseg(2) the dataset is left in NEV1 order after the search, yet typing
        // 0004 still reaches 00041 by code.
        s.setRendezettseg(2);
        EXPECT_TRUE(type(s, QStringLiteral("0004")));
        EXPECT_EQ(ds.order(), QStringList{QStringLiteral("NEV1")});
        EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("00041"));
    }
    {
        Dataset ds(QStringLiteral("naptar1"));
        RegisterSearch s(RegisterDescription::namedDays(), &ds);
        s.open();
        EXPECT_TRUE(type(s, QStringLiteral("Kr")));
        EXPECT_EQ(ds.order(), QStringList{QStringLiteral("NEV")}) << "named days stay as the search left them";
        EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("03.15"));
    }
}

TEST_F(RegisterSearchTest, NamedDaysLookUpWhileTheTextIsNoLongerThanTheCurrentRowsText)
{
    Database::instance().exec(QStringLiteral("DELETE FROM naptar1")); // the test's own days only
    addRow("naptar1", QStringLiteral("03.15"), QStringLiteral("Kristóf"));
    addRow("naptar1", QStringLiteral("03.16"), QStringLiteral("Henrietta"));
    struct Case {
        const char* typed;
        bool found;
        const char* kod;
    };
    // Named days try the code lookup for up to five characters. The name lookup continues only
    // while the typed text is no longer than the current row's name.
    const Case cases[] = {
        {"03.16", true, "03.16"},
        {"03.151", false, "03.15"},   // longer than the code: by name only, no name begins so
        {"Henrietta", true, "03.16"}, // the code lookup stops after five characters
        {"Kristóf", true, "03.15"},
        {"Kristófx", false, "03.15"}, // longer than the current row's name
    };
    for (const Case& c : cases) {
        Dataset ds(QStringLiteral("naptar1"));
        RegisterSearch s(RegisterDescription::namedDays(), &ds);
        s.open();
        EXPECT_EQ(type(s, QString::fromUtf8(c.typed)), c.found) << c.typed;
        EXPECT_EQ(ds.text(QStringLiteral("KOD")), QString::fromLatin1(c.kod)) << c.typed;
    }
    Dataset ds(QStringLiteral("naptar1"));
    RegisterSearch s(RegisterDescription::namedDays(), &ds);
    s.open();
    // Starting from the second row with 03.1 as the text, the exact-case code lookup moves to the
    // first code beginning with it, which is 03.15.
    ds.moveTo(1);
    s.setBetuk(QStringLiteral("03.1"));
    EXPECT_TRUE(s.locateCodeExactCase());
    EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("03.15"));
}

TEST_F(RegisterSearchTest, CodeRegisterCannotFindALongCodeByTypingIt)
{
    // The seven-character code can't be reached by typing: the code lookup stops after five
    // characters, and no name begins with a point.
    addRow("itjsztj", QStringLiteral("01.11.1"), QStringLiteral("Gabonafélék termesztése"));
    addRow("itjsztj", QStringLiteral("01.13"), QStringLiteral("Zöldség"));
    Dataset ds(QStringLiteral("itjsztj"));
    RegisterSearch s(RegisterDescription::codes(), &ds);
    s.open();
    // The search switches an empty stored order to KOD.
    EXPECT_TRUE(ds.order().isEmpty()) << "the stored order until the first search";
    EXPECT_TRUE(type(s, QStringLiteral("01.11")));
    EXPECT_FALSE(s.typed(QLatin1Char('.')));
    EXPECT_EQ(ds.order(), QStringList{QStringLiteral("KOD")});
}

TEST_F(RegisterSearchTest, WordFilterUpperCasesOnlyAtoZAndTakesTextLiterally)
{
    addCustomers();
    struct Case {
        const char* filter;
        const char* column;
        QStringList kods;
    };
    const QStringList all{"00001", "00002", "00041", "00042", "00043", "00044"};
    // Each case filters on one column, named as the register shows it. Only a to z are
    // upper-cased, so alm matches both ALMÁS rows, almás matches one, and TÖRZS finds nothing
    // because the stored ö stays lower case. The characters %, _ and ' match as themselves. A
    // column the register doesn't offer, or an empty filter, leaves all rows.
    const Case cases[] = {
        {"kft", "Megnevezés", {"00002"}},
        {"alm", "Megnevezés", {"00042", "00043"}},
        {"almás", "Megnevezés", {"00042"}}, // Á is not upper-cased á
        {"%", "Információ", {"00041"}},
        {"_", "Megnevezés", {"00044"}},
        {"'", "Megnevezés", {"00044"}},
        {"0004", "Sorszám", {"00041", "00042", "00043", "00044"}},
        {"TÖRZS", "Információ", {}},
        {"kft", "név", all}, // not a choice of this register
        {"", "Megnevezés", all},
    };
    for (const Case& c : cases) {
        Dataset ds(QStringLiteral("ugyfelek"));
        RegisterSearch s(RegisterDescription::customers(), &ds);
        s.open();
        // Moves to the end first, so the check below proves that filtering makes the first row
        // current.
        ds.last();
        s.setWordFilter(QString::fromUtf8(c.filter), QString::fromUtf8(c.column));
        QStringList kods;
        for (int i = 0; i < ds.recordCount(); ++i)
            kods << ds.recordAt(i)->text(QStringLiteral("KOD"));
        EXPECT_EQ(kods, c.kods) << c.filter << " in " << c.column;
        if (!c.kods.isEmpty() && *c.filter) {
            EXPECT_EQ(ds.pos(), 0) << "the first row becomes current";
        }
    }
}

TEST_F(RegisterSearchTest, WordFilterOffShowsAllRowsAndSearchSeesOnlyFilteredRows)
{
    addCustomers();
    Dataset ds(QStringLiteral("ugyfelek"));
    RegisterSearch s(RegisterDescription::customers(), &ds);
    s.open();
    s.setWordFilter(QStringLiteral("alm"), QStringLiteral("Megnevezés"));
    // The search only sees filtered rows, so Kov misses while ALM finds the row written in that
    // case.
    EXPECT_FALSE(type(s, QStringLiteral("Kov")));
    EXPECT_TRUE(type(s, QStringLiteral("ALM")));
    EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("00043"));
    // An empty filter text turns the filter off and brings back all six rows.
    s.setWordFilter(QString(), QStringLiteral("Megnevezés"));
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_FALSE(s.wordFilterOn());
}

TEST_F(RegisterSearchTest, ProductWordFilterAcceptsATypedNev)
{
    Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES ('00001','Alma'),('00002','Körte')"));
    Dataset ds(QStringLiteral("cikktorzs"));
    RegisterSearch s(RegisterDescription::products(), &ds);
    s.open();
    // Products accept név as the filter column, matching on NEV; RT keeps the single name that
    // contains it.
    s.setWordFilter(QStringLiteral("RT"), QStringLiteral("név"));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.text(QStringLiteral("NEV")), QStringLiteral("Körte"));
}

TEST_F(RegisterSearchTest, PickerCancelMarkIsDroppedOnTheNextShowing)
{
    addCustomers();
    Dataset ds(QStringLiteral("ugyfelek"));
    RegisterSearch s(RegisterDescription::customers(), &ds);
    s.open();
    // A preset code makes the customer picker land on that row when it is shown. Cancelling sets
    // the mark and empties the typed text, and the next activate drops the mark.
    s.setBetuk(QStringLiteral("00041"));
    s.activate();
    EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("00041")) << "positions on the preset code";
    s.cancel();
    EXPECT_TRUE(s.cancelled());
    EXPECT_EQ(s.betuk(), QString());
    s.activate();
    EXPECT_FALSE(s.cancelled()) << "a leftover cancel mark must not read as the next pick's cancel";
    EXPECT_EQ(s.betuk(), QString());

    Dataset towns(QStringLiteral("varosok"));
    addRow("varosok", QStringLiteral("1011"), QStringLiteral("Budapest"));
    addRow("varosok", QStringLiteral("6720"), QStringLiteral("Szeged"));
    RegisterSearch t(RegisterDescription::towns(), &towns);
    t.open();
    // Towns keep the preset as the start of the next search without moving to it, so typing 2
    // makes 672 and reaches 6720.
    t.setBetuk(QStringLiteral("67"));
    t.activate();
    EXPECT_EQ(towns.text(QStringLiteral("KOD")), QStringLiteral("1011")) << "towns do not position on a preset";
    EXPECT_TRUE(t.typed(QLatin1Char('2')));
    EXPECT_EQ(towns.text(QStringLiteral("KOD")), QStringLiteral("6720")) << "the preset begins the next search";
}

// The cancel mark was once the search text "xxx": a user's search for "xxx" read as a cancel
// and was thrown away on the next showing.
TEST_F(RegisterSearchTest, MendedFault_ASearchForXxxIsNotReadAsACancel)
{
    addCustomers();
    Dataset ds(QStringLiteral("ugyfelek"));
    RegisterSearch s(RegisterDescription::customers(), &ds);
    s.open();
    // Setting the typed text to xxx sets no cancel mark, and activate keeps the text; a preset set
    // after a cancel clears the mark.
    s.setBetuk(QStringLiteral("xxx"));
    EXPECT_FALSE(s.cancelled());
    s.activate();
    EXPECT_EQ(s.betuk(), QStringLiteral("xxx"));
    s.cancel();
    s.setBetuk(QStringLiteral("00041"));
    EXPECT_FALSE(s.cancelled()) << "a preset key replaces the cancel mark";
    s.activate();
    EXPECT_EQ(s.betuk(), QStringLiteral("00041"));
}

} // namespace

namespace {

// The word filter works on a copy of the column kept in memory: deletes and writes must
// reach it.
TEST_F(RegisterSearchTest, WordFilterFollowsDeletesAndWrites)
{
    // The filter must drop a deleted row and see a name changed through post, and a typed search
    // must reach that changed name too.
    addCustomers();
    Dataset ds(QStringLiteral("ugyfelek"));
    RegisterSearch s(RegisterDescription::customers(), &ds);
    s.open();
    s.setWordFilter(QStringLiteral("kov"), QStringLiteral("Megnevezés"));
    ASSERT_EQ(ds.recordCount(), 2);
    ds.remove(); // Kovácsné
    s.setWordFilter(QStringLiteral("bolt"), QStringLiteral("Megnevezés"));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("00043"));
    // k now matches only the two remaining names that contain it; the deleted row is gone.
    s.setWordFilter(QStringLiteral("k"), QStringLiteral("Megnevezés"));
    QStringList kods;
    for (int i = 0; i < ds.recordCount(); ++i)
        kods << ds.recordAt(i)->text(QStringLiteral("KOD"));
    EXPECT_EQ(kods, (QStringList{"00002", "00042"}));
    ds.moveTo(0);
    ds.edit();
    ds.setValue(QStringLiteral("NEV1"), QStringLiteral("Kovács Zrt."));
    ds.post();
    // Posting the new name updates the filter's in-memory copy, so zrt finds it and typing the new
    // prefix reaches it.
    s.setWordFilter(QStringLiteral("zrt"), QStringLiteral("Megnevezés"));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("00002"));
    EXPECT_TRUE(type(s, QStringLiteral("Kovács Z")));
}

} // namespace
