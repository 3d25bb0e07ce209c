/*
 * Tests DbfTable by writing rows through one instance and reading them back through a second one
 * opened on the same file. The shared fixture gives four fields, one for each type letter C, N, L
 * and D, each with a width in bytes and a count of decimals. The first test checks every field
 * type, including text cut at a letter boundary. The second checks that a number too wide for AR
 * is refused. The third checks the messages for a missing file and for an unknown field.
 */
#include "TestEnv.h"
#include "core/db/DbError.h"
#include "core/db/DbfTable.h"

using db::DbfField;
using db::DbfTable;

namespace {

class DbfTableTest : public DbTest {
protected:
    // With AR at width 8 and 2 decimals, the largest value that fits is 99999.99, which is eight
    // characters counting the point.
    QVector<DbfField> fields{{QStringLiteral("NEV"), 'C', 10, 0},
                             {QStringLiteral("AR"), 'N', 8, 2},
                             {QStringLiteral("KESZ"), 'L', 1, 0},
                             {QStringLiteral("DATUM"), 'D', 8, 0}};
};

// Every kind of field written and read back through a file closed and opened again; texts
// are cut to the field's width in bytes at a character boundary, never inside a letter.
TEST_F(DbfTableTest, FieldsOfEveryKindComeBackFromTheFile)
{
    const QString file = path(QStringLiteral("proba.dbf"));
    {
        // This block ends the writing table's life before the second DbfTable opens the file, so
        // the reads below come from what was written to the file.
        DbfTable t;
        t.create(file, fields);
        struct Row {
            const char* nev;
            double ar;
            bool kesz;
            QDate datum;
        };
        // Á, í, ű and ő take two bytes each in UTF-8. The second text is therefore cut to fit
        // NEV's 10 bytes, and five ő letters fill those 10 bytes exactly. The third row's invalid
        // date is never written.
        const Row rows[] = {{"Alma", 12.5, true, QDate(2026, 3, 10)},
                            {"Árvíztűrő tükörfúrógép", -0.25, false, QDate(2020, 2, 29)},
                            {"őőőőő", 99999.99, true, QDate()}};
        for (const Row& r : rows) {
            const int row = t.appendRecord();
            t.setText(row, QStringLiteral("NEV"), QString::fromUtf8(r.nev));
            t.setNumber(row, QStringLiteral("AR"), r.ar);
            t.setLogical(row, QStringLiteral("KESZ"), r.kesz);
            // When the date is not written, DATUM stays unset, so it reads back as an invalid
            // QDate.
            if (r.datum.isValid())
                t.setDate(row, QStringLiteral("DATUM"), r.datum);
        }
        t.appendRecord(); // a blank row
    }
    DbfTable t;
    t.open(file, false);
    // Three filled rows plus the blank one give four records.
    ASSERT_EQ(t.recordCount(), 4);
    ASSERT_EQ(t.fieldCount(), fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(t.field(i).name, fields[i].name);
        EXPECT_EQ(t.field(i).type, fields[i].type);
        EXPECT_EQ(t.field(i).width, fields[i].width);
    }
    EXPECT_EQ(t.fieldIndex(QStringLiteral("datum")), 3) << "a name in any case";
    // An unknown name gives -1 here, while writing to an unknown name throws, as the last test
    // shows.
    EXPECT_EQ(t.fieldIndex(QStringLiteral("CIM")), -1);
    EXPECT_EQ(t.text(0, QStringLiteral("NEV")), QStringLiteral("Alma"));
    // Á2 + r1 + v1 + í2 + z1 + t1 + ű2 = 10 bytes; adding the next r would make 11.
    EXPECT_EQ(t.text(1, QStringLiteral("NEV")), QStringLiteral("Árvíztű")) << "10 bytes: the next letter would not fit";
    EXPECT_EQ(t.text(2, QStringLiteral("NEV")), QStringLiteral("őőőőő"));
    EXPECT_DOUBLE_EQ(t.number(0, QStringLiteral("AR")), 12.5);
    EXPECT_DOUBLE_EQ(t.number(1, QStringLiteral("AR")), -0.25);
    EXPECT_DOUBLE_EQ(t.number(2, QStringLiteral("AR")), 99999.99);
    EXPECT_TRUE(t.logical(0, QStringLiteral("KESZ")));
    EXPECT_FALSE(t.logical(1, QStringLiteral("KESZ")));
    EXPECT_EQ(t.date(0, QStringLiteral("DATUM")), QDate(2026, 3, 10));
    EXPECT_EQ(t.date(1, QStringLiteral("DATUM")), QDate(2020, 2, 29));
    EXPECT_FALSE(t.date(2, QStringLiteral("DATUM")).isValid());
    // The blank row reads as empty text, and its number field reads as null rather than as zero.
    EXPECT_TRUE(t.text(3, QStringLiteral("NEV")).isEmpty());
    EXPECT_TRUE(t.isNull(3, QStringLiteral("AR")));
}

// A number wider than its field would be written cut to another number: it is left empty.
TEST_F(DbfTableTest, NumberTooWideForItsFieldIsLeftEmpty)
{
    DbfTable t;
    t.create(path(QStringLiteral("szamok.dbf")), fields);
    struct Case {
        double value;
        bool fits;
    };
    // At width 8 with 2 decimals, 12345.67 and -1234.56 are eight characters each. 123456.7 needs
    // 123456.70, which is nine characters. Infinity and NaN have no digits to write.
    const Case cases[] = {{12345.67, true}, {-1234.56, true}, {123456.7, false}, {qInf(), false}, {qQNaN(), false}};
    for (const Case& c : cases) {
        const int row = t.appendRecord();
        EXPECT_EQ(t.setNumberIfFits(row, QStringLiteral("AR"), c.value), c.fits) << c.value;
        EXPECT_EQ(t.isNull(row, QStringLiteral("AR")), !c.fits) << c.value;
        if (c.fits) {
            EXPECT_DOUBLE_EQ(t.number(row, QStringLiteral("AR")), c.value);
        }
        // Written as it must be, the number is refused with the field named, not blamed on the disk.
        if (!c.fits) {
            // setNumber must throw for a refused value; reaching ADD_FAILURE means it wrote the
            // value instead.
            try {
                t.setNumber(row, QStringLiteral("AR"), c.value);
                ADD_FAILURE() << c.value;
            } catch (const db::DbError& e) {
                // Only a part of the message and its end are checked, so the rest of the wording
                // is free to change.
                EXPECT_TRUE(e.message().contains(QStringLiteral("túl nagy a(z)"))) << e.message().toStdString();
                EXPECT_TRUE(e.message().endsWith(QStringLiteral("AR mezőjéhez."))) << e.message().toStdString();
            }
        }
    }
}

// Opening a file that was never created must throw, and afterwards the same DbfTable can still
// create another file.
TEST_F(DbfTableTest, MissingFileAndUnknownFieldAreToldInHungarian)
{
    DbfTable t;
    try {
        t.open(path(QStringLiteral("nincs.dbf")), false);
        ADD_FAILURE() << "opened";
    } catch (const db::DbError& e) {
        // Only the end is compared, so any directory part before the file name does not matter.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("nincs.dbf munkafájl nem nyitható meg."))) << e.message();
    }
    t.create(path(QStringLiteral("ures.dbf")), fields);
    const int row = t.appendRecord();
    try {
        // A field name the table lacks throws on write, unlike fieldIndex, which answers -1.
        t.setText(row, QStringLiteral("CIM"), QStringLiteral("x"));
        ADD_FAILURE() << "written";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("ures.dbf munkafájlban nincs CIM mező."))) << e.message();
    }
}

} // namespace
