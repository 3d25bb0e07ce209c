#include "TestEnv.h"
#include "core/db/Dataset.h"
#include "core/db/PrefixSearch.h"
#include <QSqlQuery>
#include <algorithm>

using db::Database;
using db::PrefixMatch;
using db::TableScope;

namespace {

class PrefixSearchTest : public DbTest {
protected:
    void add(const QString& kod, const QVariant& name, const QString& city)
    {
        Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, VAROS) VALUES (?, ?, ?)"), {kod, name, city});
    }
    // The rows of a city as a scan sees them: parallel texts, folded texts and ids, in the
    // order of the names (nulls first, ties by id).
    struct Scan {
        QVector<QString> raw, folded;
        QVector<qint64> ids;
    };
    static Scan scan(const QString& city)
    {
        Scan s;
        QSqlQuery q =
            Database::instance().exec(QStringLiteral("SELECT id, NEV1 FROM ugyfelek WHERE VAROS = ? ORDER BY NEV1, id"), {city});
        while (q.next()) {
            s.ids << q.value(0).toLongLong();
            s.raw << q.value(1).toString();
            s.folded << q.value(1).toString().toCaseFolded();
        }
        return s;
    }
};

TEST(CaseVariantsTest, EveryCharacterFoldingAlikeIsAVariantInTextOrder)
{
    struct Case {
        const char* c;
        const char* variants;
    };
    const Case cases[] = {{"a", "Aa"},
                          {"A", "Aa"},
                          {"ő", "Őő"},
                          {"Ű", "Űű"},
                          {"k", "Kk\u212A"},
                          {"\u212A", "Kk\u212A"},
                          {"s", "Ss\u017F"},
                          {"1", "1"},
                          {" ", " "}};
    for (const Case& c : cases) {
        QString got;
        for (QChar v : db::caseVariants(QString::fromUtf8(c.c).at(0)))
            got += v;
        EXPECT_EQ(got, QString::fromUtf8(c.variants)) << c.c;
    }
}

// Through the index under a condition: the rows of other cities never answer, and the answer
// is the scan's, in every case of every letter.
TEST_F(PrefixSearchTest, IndexAnswersAsAScanOfTheRowsOfTheCondition)
{
    const char* names[] = {
        "alma", "Alma Kft.", "ALMÁS", "álom", "Ábel", "édes", "Édes Bt.", "őz", "Őszi", "kő", "Kő", "\u212Aelvin", "", "zebra"};
    int n = 0;
    for (const char* name : names) {
        add(QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0')), QString::fromUtf8(name), QStringLiteral("Pécs"));
        // The same names elsewhere, before them in id order, and a few more only there.
        add(QStringLiteral("x%1").arg(n), QString::fromUtf8(name), QStringLiteral("Győr"));
    }
    add(QStringLiteral("y0001"), QStringLiteral("Aaa"), QStringLiteral("Győr"));
    add(QStringLiteral("y0002"), QVariant(), QStringLiteral("Pécs"));
    TableScope scope(QStringLiteral("ugyfelek"));
    scope.setCondition(QStringLiteral("VAROS = ?"), {QStringLiteral("Pécs")});
    const Scan pecs = scan(QStringLiteral("Pécs"));
    const char* prefixes[] = {
        nullptr, "", "a", "A", "aa", "alm", "ALMÁ", "á", "Á", "é", "ÉDES", "ő", "ŐS", "k", "K", "kő", "\u212A", "z", "q"};
    for (const char* p : prefixes) {
        const QString prefix = p ? QString::fromUtf8(p) : QString();
        const std::optional<PrefixMatch> byIndex = db::firstWithPrefixByIndex(scope, QStringLiteral("NEV1"), prefix);
        ASSERT_TRUE(byIndex) << (p ? p : "(null)");
        if (prefix.isNull()) {
            EXPECT_EQ(byIndex->id, pecs.ids.first()) << "nothing typed: the first row, its name null";
            continue;
        }
        const PrefixMatch scanned = db::firstWithPrefixIn(pecs.folded, pecs.raw, pecs.ids, prefix, true);
        EXPECT_EQ(byIndex->id, scanned.id) << p;
        EXPECT_EQ(byIndex->text, scanned.text) << p;
    }
}

// Texts in every case of a long prefix: the index would need a probe per spelling, so the
// search gives up and the dataset answers from memory, rightly.
TEST_F(PrefixSearchTest, ManySpellingsGiveUpTheIndexAndTheDatasetStillAnswers)
{
    for (int bits = 0; bits < 128; ++bits) {
        QString name;
        for (int i = 0; i < 7; ++i)
            name += bits & (1 << i) ? QLatin1Char('A') : QLatin1Char('a');
        add(QStringLiteral("%1").arg(bits, 5, 10, QLatin1Char('0')), name + QLatin1Char('b'), QStringLiteral("Pécs"));
    }
    add(QStringLiteral("99999"), QStringLiteral("aAaAaAaA"), QStringLiteral("Pécs"));
    TableScope scope(QStringLiteral("ugyfelek"));
    EXPECT_FALSE(db::firstWithPrefixByIndex(scope, QStringLiteral("NEV1"), QStringLiteral("aaaaaaaa")));
    db::Dataset ds(QStringLiteral("ugyfelek"));
    ds.setOrder({QStringLiteral("NEV1")});
    ds.open();
    EXPECT_EQ(ds.firstWithPrefix(QStringLiteral("NEV1"), QStringLiteral("aaaaaaaa")).text, QStringLiteral("aAaAaAaA"));
    EXPECT_EQ(ds.firstWithPrefix(QStringLiteral("NEV1"), QStringLiteral("aaaaaaab")).text, QStringLiteral("AAAAAAAb"));
    EXPECT_EQ(ds.firstWithPrefix(QStringLiteral("NEV1"), QStringLiteral("aaaaaaaaa")).id, -1);
}

// The index answers locate only where SQLite compares as the program does: a case-insensitive
// key of ASCII letters, any key compared exactly, texts only.
TEST_F(PrefixSearchTest, LocateGoesByTheIndexOnlyWhereItComparesAsTheProgram)
{
    add(QStringLiteral("ab001"), QStringLiteral("Ödön"), QStringLiteral("Pécs"));
    add(QStringLiteral("AB002"), QStringLiteral("ödön"), QStringLiteral("Győr"));
    add(QStringLiteral("ab"), QStringLiteral("Aba"), QStringLiteral("Pécs"));
    add(QStringLiteral("c"), QStringLiteral("abc"), QStringLiteral("Pécs"));
    TableScope scope(QStringLiteral("ugyfelek"));
    scope.setCondition(QStringLiteral("VAROS = ?"), {QStringLiteral("Pécs")});
    struct Case {
        const char* field;
        const char* key;
        bool ci, partial;
        bool answers;
        QStringList kods; // of the rows found
    };
    const Case cases[] = {
        {"KOD", "ab", true, true, true, {QStringLiteral("ab001"), QStringLiteral("ab")}},
        {"KOD", "AB", true, false, true, {QStringLiteral("ab")}},
        {"KOD", "AB", false, true, true, {}},
        {"NEV1", "ödön", false, false, true, {}},
        {"NEV1", "Ödön", false, true, true, {QStringLiteral("ab001")}},
        {"NEV1", "ödön", true, true, false, {}}, // NOCASE would not fold ö
        {"KOD", "", true, true, false, {}},
        {"TAVOLSAG", "1", false, false, false, {}}, // a number column
    };
    for (const Case& c : cases) {
        const std::optional<QVector<qint64>> ids =
            db::idsByIndex(scope, QString::fromLatin1(c.field), QString::fromUtf8(c.key), c.ci, c.partial);
        ASSERT_EQ(bool(ids), c.answers) << c.field << " " << c.key;
        if (!ids)
            continue;
        QStringList kods;
        for (qint64 id : *ids)
            kods << Database::instance().scalar(QStringLiteral("SELECT KOD FROM ugyfelek WHERE id = ?"), {id}).toString();
        kods.sort();
        QStringList expected = c.kods;
        expected.sort();
        EXPECT_EQ(kods, expected) << c.field << " " << c.key;
    }
}

} // namespace
