/*
 * Tests EditBuffer on the ugyfelek table. A buffer is started from a row read now, or from
 * startNew for a new row. Fields are then set by name, and store writes them, returning the row id
 * and whether anything was written. addCustomer inserts a row with known values that later checks
 * compare against, stored reads one value back, and row builds the Record that start takes. The
 * tests cover three things: only fields that were set are written, typed numbers are converted or
 * refuse the whole store, and an edit survives columns changing under it.
 */
#include "TestEnv.h"
#include "core/db/EditBuffer.h"

using db::Database;
using db::EditBuffer;
using db::TableScope;

namespace {

class EditBufferTest : public DbTest {
protected:
    // Inserts NEV1 'Első' and TAVOLSAG 12.5 and returns the new rowid; a refused store must leave
    // these values in place.
    qint64 addCustomer()
    {
        Database::instance().exec(
            QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, NEV2, TAVOLSAG) VALUES ('00001', 'Első', 'Kettő', 12.5)"));
        return Database::instance().scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }
    static QVariant stored(qint64 id, const QString& column)
    {
        // The column is pasted into the SQL text while the id is bound, so column must be a plain
        // column name.
        return Database::instance().scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ugyfelek WHERE id = ?"),
                                           {id});
    }
    static db::Record row(qint64 id)
    {
        // Columns and values are read separately; rows.value(0) gives an empty vector when no row
        // has this id.
        const db::ColumnsPtr cols = Database::instance().columnsOf(QStringLiteral("ugyfelek"));
        const QVector<QVector<QVariant>> rows =
            Database::instance().keptRows(QStringLiteral("SELECT * FROM ugyfelek WHERE id = ?"), {id});
        return db::Record(cols, rows.value(0));
    }
    // One scope for the table, shared by every buffer in a test.
    TableScope scope{QStringLiteral("ugyfelek")};
};

// Only the fields written are stored: what another writer changed meanwhile in the other
// fields of the row stays.
TEST_F(EditBufferTest, OnlyWrittenFieldsAreStoredOverWhatOthersWroteMeanwhile)
{
    const qint64 id = addCustomer();
    EditBuffer edit(scope);
    edit.start(row(id));
    EXPECT_FALSE(edit.isModified());
    // Another writer changes NEV2 after the buffer was started, so the buffer still holds the old
    // NEV2.
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET NEV2 = 'Másik' WHERE id = ?"), {id});
    // The name is given in lower case while the column is NEV1.
    edit.set(QStringLiteral("nev1"), QStringLiteral("Új név"));
    EXPECT_TRUE(edit.isModified());
    const EditBuffer::Stored s = edit.store(false);
    EXPECT_EQ(s.id, id);
    EXPECT_TRUE(s.written);
    EXPECT_EQ(stored(id, QStringLiteral("NEV1")), QVariant(QStringLiteral("Új név")));
    EXPECT_EQ(stored(id, QStringLiteral("NEV2")), QVariant(QStringLiteral("Másik")));

    // A buffer started but never set writes nothing, so store reports written as false.
    EditBuffer untouched(scope);
    untouched.start(row(id));
    EXPECT_FALSE(untouched.store(false).written);

    EditBuffer fresh(scope);
    fresh.startNew();
    const EditBuffer::Stored added = fresh.store(true); // nothing written: a row of defaults
    EXPECT_TRUE(added.written);
    // The new row's id is larger than that of the row inserted before it.
    EXPECT_GT(added.id, id);
    EXPECT_TRUE(stored(added.id, QStringLiteral("NEV1")).isNull());
}

// A number written as the screen shows it is stored as a number; a text that is no number
// refuses the whole store, and nothing of the row is written.
TEST_F(EditBufferTest, NumbersTypedAsTextAreStoredAsNumbersOrRefuseTheStore)
{
    struct Case {
        const char* typed;
        QVariant expected; // invalid: refused
    };
    // Digit groups may be split by spaces or no-break spaces, the decimal mark may be a comma or a
    // point, and surrounding spaces are dropped. An empty text is no refusal: it stores null.
    const Case cases[] = {{"1 234,5", 1234.5},
                          {"7", 7},
                          {" 0.25 ", 0.25},
                          {"-3,75", -3.75},
                          {"\u00a012\u00a0000", 12000},
                          {"", QVariant()},
                          {"abc", QVariant()},
                          {"1,2,3", QVariant()},
                          {"nan", QVariant()},
                          {"12kg", QVariant()}};
    for (const Case& c : cases) {
        const qint64 id = addCustomer();
        EditBuffer edit(scope);
        edit.start(row(id));
        edit.set(QStringLiteral("NEV1"), QStringLiteral("Nem marad"));
        edit.set(QStringLiteral("TAVOLSAG"), QString::fromUtf8(c.typed));
        // The empty case also has an invalid expected value, but it stores null instead of
        // throwing, so the first typed byte tells the two apart.
        const bool refused = !c.expected.isValid() && *c.typed != '\0';
        if (refused) {
            try {
                edit.store(false);
                ADD_FAILURE() << "stored: " << c.typed;
            } catch (const db::DbError& e) {
                // The message gives the column name, then the typed text trimmed.
                EXPECT_EQ(e.message(), QStringLiteral("TAVOLSAG: „%1” nem szám.").arg(QString::fromUtf8(c.typed).trimmed()));
            }
            // NEV1 was set before TAVOLSAG yet keeps its inserted value, so a refused store writes
            // no field of the row.
            EXPECT_EQ(stored(id, QStringLiteral("NEV1")), QVariant(QStringLiteral("Első"))) << c.typed;
            EXPECT_EQ(stored(id, QStringLiteral("TAVOLSAG")).toDouble(), 12.5) << c.typed;
            continue;
        }
        edit.store(false);
        const QVariant v = stored(id, QStringLiteral("TAVOLSAG"));
        if (c.expected.isValid())
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble()) << c.typed;
        else
            EXPECT_TRUE(v.isNull()) << c.typed;
    }
}

// The table's columns change under an edit: it goes on under the new columns, and what was
// written before is still stored, by name.
TEST_F(EditBufferTest, EditGoesOnUnderTheColumnsOfAChangedTable)
{
    const qint64 id = addCustomer();
    EditBuffer edit(scope);
    edit.start(row(id));
    edit.set(QStringLiteral("VAROS"), QStringLiteral("Pécs"));
    // The column change comes after start and after VAROS was set; the next set must find
    // megjegyzes, which the columns read at start did not include.
    Database::instance().exec(QStringLiteral("ALTER TABLE ugyfelek DROP COLUMN NEV2"));
    Database::instance().exec(QStringLiteral("ALTER TABLE ugyfelek ADD COLUMN megjegyzes TEXT"));
    edit.set(QStringLiteral("megjegyzes"), QStringLiteral("új oszlop"));
    EXPECT_EQ(edit.record().text(QStringLiteral("NEV1")), QStringLiteral("Első"));
    edit.store(false);
    EXPECT_EQ(stored(id, QStringLiteral("VAROS")), QVariant(QStringLiteral("Pécs")));
    EXPECT_EQ(stored(id, QStringLiteral("megjegyzes")), QVariant(QStringLiteral("új oszlop")));
    // NEV1 was never set, so it keeps its inserted value.
    EXPECT_EQ(stored(id, QStringLiteral("NEV1")), QVariant(QStringLiteral("Első")));
}

} // namespace
