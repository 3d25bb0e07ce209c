/*
 * Runs one Dataset over the varosok table through every pairing of a pending-edit kind with a
 * dataset operation, then checks what the file holds, how many rows are shown and which row is
 * current. A second test edits a row that a text filter hides once it is posted. Each case clears
 * the table, seeds the same three towns and opens a fresh Dataset in name order, so no case
 * inherits another's rows or state. The name helpers label each case for SCOPED_TRACE. storedTowns
 * reads the table through Database, so what the Dataset shows cannot hide a post that did or did
 * not happen.
 */
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include <QSqlQuery>

using db::Database;
using db::Dataset;

// What becomes of a pending edit when the dataset moves, re-reads, re-orders, re-filters
// or appends: written values are posted first, an untouched new row is dropped, and a
// post that fails leaves the edit and everything else as it was.
namespace {

// Kinds of edit left open when an operation starts; InvalidNewRow puts text into a number column,
// so its post is refused.
enum class Pending { UntouchedNewRow, TypedNewRow, TypedEdit, InvalidNewRow };
// Operations that must settle a pending edit before they run.
enum class Op { Move, Refresh, Order, Filter, Append };

// Label for SCOPED_TRACE, so a failing assertion names its case; the trailing return gives a value
// should p hold no named enumerator.
const char* name(Pending p)
{
    switch (p) {
    case Pending::UntouchedNewRow:
        return "untouched new row";
    case Pending::TypedNewRow:
        return "typed new row";
    case Pending::TypedEdit:
        return "typed edit";
    case Pending::InvalidNewRow:
        return "invalid new row";
    }
    return "";
}

const char* name(Op o)
{
    switch (o) {
    case Op::Move:
        return "move";
    case Op::Refresh:
        return "refresh";
    case Op::Order:
        return "order change";
    case Op::Filter:
        return "filter change";
    case Op::Append:
        return "append";
    }
    return "";
}

// Names of the towns stored in the file, read with a plain query rather than through the Dataset
// under test.
QStringList storedTowns()
{
    QStringList names;
    // ORDER BY NEV makes the list directly comparable with the sorted expected lists before, added
    // and renamed.
    QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT NEV FROM varosok ORDER BY NEV"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace

TEST_F(DbTest, PendingEditIsPostedOrDroppedBeforeEveryMoveReadOrderFilterAndAppend)
{
    // Expected outcome of one pairing; InvalidNewRow rows expect 3 rows shown, so the refused new
    // row is not counted.
    struct Case {
        Op op;
        Pending pending;
        QStringList stored; // the towns in the file afterwards
        QString current;    // the current row's name afterwards (empty: not checked)
        int rows;           // rows shown afterwards
    };
    // The seeded towns in name order.
    const QStringList before{"Budapest", "Szeged", "Szekszárd"};
    // The typed new row posted as Aszód.
    const QStringList added{"Aszód", "Budapest", "Szeged", "Szekszárd"};
    // TypedEdit renames Szekszárd, position 2 in name order, to Aszód, so Szekszárd is gone from
    // the file.
    const QStringList renamed{"Aszód", "Budapest", "Szeged"};
    // Example for Filter: after the rename the file holds Aszód, Budapest, Szeged, and only Szeged
    // contains "sze", giving 1 row; after the typed new row Szeged and Szekszárd pass, giving 2.
    const Case cases[] = {
        // Move: the row pointed at before the post is the row reached after it.
        {Op::Move, Pending::UntouchedNewRow, before, "Szeged", 3},
        {Op::Move, Pending::TypedNewRow, added, "Szeged", 4},
        {Op::Move, Pending::TypedEdit, renamed, "Szeged", 3},
        {Op::Move, Pending::InvalidNewRow, before, "Aszód", 3},
        {Op::Refresh, Pending::UntouchedNewRow, before, "Budapest", 3},
        {Op::Refresh, Pending::TypedNewRow, added, "Aszód", 4},
        {Op::Refresh, Pending::TypedEdit, renamed, "Aszód", 3},
        {Op::Refresh, Pending::InvalidNewRow, before, "Aszód", 3},
        {Op::Order, Pending::UntouchedNewRow, before, "Budapest", 3},
        {Op::Order, Pending::TypedNewRow, added, "Aszód", 4},
        {Op::Order, Pending::TypedEdit, renamed, "Aszód", 3},
        {Op::Order, Pending::InvalidNewRow, before, "Aszód", 3},
        // Filter "sze": the posted row no longer passes, the first row that does is current.
        {Op::Filter, Pending::UntouchedNewRow, before, "Szeged", 2},
        {Op::Filter, Pending::TypedNewRow, added, "Szeged", 2},
        {Op::Filter, Pending::TypedEdit, renamed, "Szeged", 1},
        {Op::Filter, Pending::InvalidNewRow, before, "Aszód", 3},
        {Op::Append, Pending::UntouchedNewRow, before, "", 3},
        {Op::Append, Pending::TypedNewRow, added, "", 4},
        {Op::Append, Pending::TypedEdit, renamed, "", 3},
        {Op::Append, Pending::InvalidNewRow, before, "Aszód", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.op)) + " with a pending " + name(c.pending));
        auto& d = Database::instance();
        // Cleared and reseeded on every pass so each expected list starts from the same three
        // towns.
        d.exec(QStringLiteral("DELETE FROM varosok"));
        d.exec(
            QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('6720','Szeged'),('7100','Szekszárd'),('1011','Budapest')"));
        Dataset ds(QStringLiteral("varosok"));
        ds.setOrder({QStringLiteral("NEV")});
        ds.open();
        // Index 1 in name order (Budapest, Szeged, Szekszárd) is Szeged; its id is kept because a
        // post may shift positions, so Move is checked by id, not by position.
        const qint64 szeged = ds.ids().at(1);

        switch (c.pending) {
        case Pending::UntouchedNewRow:
            ds.append();
            break;
        case Pending::TypedNewRow:
        case Pending::InvalidNewRow:
            // KOD and NEV are filled so the post has a usable row; the invalid case then adds
            // "sok" to the TAVOLSAG column.
            ds.append();
            ds.setValue(QStringLiteral("KOD"), QStringLiteral("2170"));
            ds.setValue(QStringLiteral("NEV"), QStringLiteral("Aszód"));
            if (c.pending == Pending::InvalidNewRow)
                ds.setValue(QStringLiteral("TAVOLSAG"), QStringLiteral("sok"));
            break;
        case Pending::TypedEdit:
            // Position 2 is Szekszárd, the row the edit renames.
            ds.moveTo(2);
            ds.edit();
            ds.setValue(QStringLiteral("NEV"), QStringLiteral("Aszód")); // moves to the top in name order
            break;
        }

        // Wrapped in a lambda so the refused case can run it inside try while every other case
        // runs it plainly.
        auto op = [&] {
            switch (c.op) {
            case Op::Move:
                ds.moveTo(1);
                break; // the user points at Szeged
            case Op::Refresh:
                ds.refresh();
                break;
            case Op::Order:
                ds.setOrder({QStringLiteral("KOD")});
                break;
            case Op::Filter:
                ds.setTextFilter(QStringLiteral("NEV"),
                                 [](const QString& t) { return t.contains(QStringLiteral("sze"), Qt::CaseInsensitive); });
                break;
            case Op::Append:
                ds.append();
                break;
            }
        };
        // A refused post must throw and leave everything as it was: Insert state, the typed text,
        // the NEV order and no filter.
        if (c.pending == Pending::InvalidNewRow) {
            try {
                op();
                ADD_FAILURE() << "a number column holding text must refuse the post";
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("TAVOLSAG: „sok” nem szám."));
            }
            EXPECT_EQ(ds.state(), Dataset::State::Insert) << "the edit stays";
            EXPECT_EQ(ds.text(QStringLiteral("TAVOLSAG")), QStringLiteral("sok")) << "nothing typed is lost";
            EXPECT_EQ(ds.order(), QStringList{QStringLiteral("NEV")}) << "the operation did not happen";
            EXPECT_FALSE(ds.hasFilter());
        } else {
            op();
            // Append ends in Insert with its own new row; every other operation ends in Browse
            // once the pending edit is posted or dropped.
            EXPECT_EQ(ds.state(), c.op == Op::Append ? Dataset::State::Insert : Dataset::State::Browse);
            if (c.op == Op::Move) {
                EXPECT_EQ(ds.currentId(), szeged);
            }
        }
        EXPECT_EQ(storedTowns(), c.stored);
        EXPECT_EQ(ds.recordCount(), c.rows);
        if (!c.current.isEmpty()) {
            EXPECT_EQ(ds.text(QStringLiteral("NEV")), c.current);
        }
    }
}

// A record put into edit state by its id stays the edited one whatever the filter does.
TEST_F(DbTest, RecordEditedByIdStaysEditedWhenItsPostHidesIt)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('6720','Szeged'),('7100','Szekszárd'),('1011','Budapest')"));
    Dataset ds(QStringLiteral("varosok"));
    ds.setOrder({QStringLiteral("NEV")});
    ds.open();
    // Szeged and Szekszárd start with "Sz", so 2 rows pass, and the current row is Szeged, first
    // in name order.
    ds.setTextFilter(QStringLiteral("NEV"), [](const QString& t) { return t.startsWith(QStringLiteral("Sz")); });
    ASSERT_EQ(ds.recordCount(), 2);
    const qint64 szeged = ds.currentId();
    ds.edit();
    // Algyő fails the filter, so the post hides the row it writes.
    ds.setValue(QStringLiteral("NEV"), QStringLiteral("Algyő"));
    // post returns the id of the row it wrote, even though that row is now hidden.
    EXPECT_EQ(ds.post(), szeged);
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.text(QStringLiteral("NEV")), QStringLiteral("Szekszárd")) << "the grid moved";

    // editRecord reaches the row by id although the filter hides it from the grid.
    ds.editRecord(szeged);
    EXPECT_EQ(ds.currentId(), szeged);
    EXPECT_EQ(ds.text(QStringLiteral("NEV")), QStringLiteral("Algyő")) << "the record did not";
    ds.setValue(QStringLiteral("INFORMACIO"), QStringLiteral("tovább szerkesztve"));
    ds.post();
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT INFORMACIO FROM varosok WHERE id=?"), {szeged}).toString(),
              QStringLiteral("tovább szerkesztve"));
    // Exactly one row carries INFORMACIO, so the second post wrote Algyő and not the grid's
    // current Szekszárd.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM varosok WHERE INFORMACIO IS NOT NULL")).toInt(), 1);
}
