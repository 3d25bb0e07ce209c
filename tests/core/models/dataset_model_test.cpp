/*
 * Tests the grid model that shows a Dataset's rows through named columns, each with a caption and,
 * where given, a function that builds the shown text from the whole record. The cases cover an
 * ordered table and an edit in progress, fields found again after a table column is dropped, and a
 * read that fails in the model's timer. QAbstractItemModelTester watches each model, so any
 * inconsistent signal or index fails the test at once.
 */
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/models/DatasetModel.h"
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QSqlQuery>

using db::Database;
using db::Dataset;

// The grid model over a dataset.
class DatasetModelTest : public DbTest {
protected:
    // Inserts a customer giving only the code and the first name.
    void addCustomer(const QString& kod, const QString& nev)
    {
        Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES (?, ?)"), {kod, nev});
    }
};

TEST_F(DatasetModelTest, ModelShowsRowsWithoutReadingInData)
{
    // Codes are zero-padded to five digits, so text order follows number order: 499 becomes 00499.
    for (int i = 0; i < 500; ++i)
        addCustomer(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("ügyfél %1").arg(i));
    Dataset ds(QStringLiteral("ugyfelek"));
    // The leading minus sorts KOD descending, so row 0 holds 00499 and row 499 holds 00000.
    ds.setOrder({QStringLiteral("-KOD")});
    ds.open();
    db::DatasetModel model(&ds,
                           {{QStringLiteral("KOD"), QStringLiteral("Kód")},
                            {QStringLiteral("NEV1"), QStringLiteral("Név"), 0, [](const db::Record& r) {
                                 return r.text(QStringLiteral("NEV1")).toUpper();
                             }}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 500);
    EXPECT_EQ(model.displayText(0, 0), QStringLiteral("00499"));
    EXPECT_EQ(model.displayText(499, 1), QStringLiteral("ÜGYFÉL 0"));
    ds.moveTo(450);
    ds.edit();
    ds.setValue(QStringLiteral("NEV1"), QStringLiteral("szerkesztett"));
    // While row 450 is being edited, its code is still shown. Descending, row 450 holds code 499 −
    // 450 = 49, that is 00049.
    EXPECT_EQ(model.data(model.index(450, 0)).toString(), QStringLiteral("00049"));
    ds.post();
}

// Fields are found by name in any case, as the database finds them.

TEST_F(DatasetModelTest, ModelFindsItsFieldsAgainWhenTheTableColumnsMove)
{
    // NEV2 comes before VAROS and CIM, so dropping it shifts their positions, and after the
    // refresh the model must find them by name.
    Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, NEV2, VAROS, CIM) VALUES (?, ?, ?, ?, ?)"),
                              {QStringLiteral("00001"),
                               QStringLiteral("Első Kft."),
                               QStringLiteral("Kettő"),
                               QStringLiteral("Pécs"),
                               QStringLiteral("Fő utca 1.")});
    Dataset ds(QStringLiteral("ugyfelek"));
    ds.open();
    db::DatasetModel model(&ds,
                           {{QStringLiteral("VAROS"), QStringLiteral("Város")}, {QStringLiteral("CIM"), QStringLiteral("Cím")}});
    EXPECT_EQ(model.displayText(0, 0), QStringLiteral("Pécs"));
    Database::instance().exec(QStringLiteral("ALTER TABLE ugyfelek DROP COLUMN NEV2"));
    ds.refresh();
    EXPECT_EQ(model.displayText(0, 0), QStringLiteral("Pécs"));
    EXPECT_EQ(model.displayText(0, 1), QStringLiteral("Fő utca 1."));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Fő utca 1."));
}

// The model opens no box of its own: its window shows what it reports.
TEST_F(DatasetModelTest, MendedFault_ReadErrorInTheModelsTimerIsReportedOnceAndStaysInside)
{
    // Builds 500 rows in one statement, with codes 00000 to 00499.
    Database::instance().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                                             "INSERT INTO ugyfelek (KOD, NEV1) SELECT printf('%05d', i), 'ügyfél ' || i FROM n"));
    Dataset ds(QStringLiteral("ugyfelek"));
    ds.open();
    db::DatasetModel model(&ds, {{QStringLiteral("KOD"), QStringLiteral("Kód")}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy failed(&model, &db::DatasetModel::readFailed);
    // A row far from the first page is read later, from the event loop; by then its table is gone.
    const QModelIndex far = model.index(480, 0);
    Database::instance().exec(QStringLiteral("ALTER TABLE ugyfelek RENAME TO ugyfelek_el"));
    // The row is not yet read, so data gives an invalid value and leaves the read to the event
    // loop.
    EXPECT_FALSE(model.data(far).isValid());
    QCoreApplication::processEvents();
    ASSERT_EQ(failed.size(), 1);
    // The signal carries the error as an exception_ptr, and rethrowing it shows it is a DbError.
    const auto error = failed.first().first().value<std::exception_ptr>();
    EXPECT_THROW(std::rethrow_exception(error), db::DbError);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the window shows it";
    // Asking again does not start another read, nor another report.
    EXPECT_FALSE(model.data(far).isValid());
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.size(), 1);
    // Once the table is back and the rows are read again, the model shows them.
    Database::instance().exec(QStringLiteral("ALTER TABLE ugyfelek_el RENAME TO ugyfelek"));
    // After the refresh the next data call starts the read again, and processEvents lets it finish
    // without a second failure report.
    ds.refresh();
    model.data(far);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.data(far).toString(), QStringLiteral("00480"));
    EXPECT_EQ(failed.size(), 1);
}
