// The scheduler window as its user sees it: the open records, the rejected one marked with
// the authority's message, the labels and the log line of the ticks, and an edit of the
// result that is not lost when a tick moves the cursor.
#include "LayoutChecks.h"
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/models/DatasetModel.h"
#include "core/settings/Settings.h"
#include "reporting/TFnavonline_indy.h"
#include "reporting/ui/Tnavonline_utemezo.h"
#include "ui_Tnavonline_utemezo.h"
#include <QColor>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>

namespace {

class QuietClient : public SchedulerClient {
public:
    bool internet() override { return true; }
    ReportOutcome report(const QString& kod, const QString& kind) override
    {
        calls << kod + "/" + kind;
        if (fail)
            throw NavError(QStringLiteral("A válasz nem XML dokumentum."));
        return {};
    }
    QStringList calls;
    bool fail = false;
};

void addRecord(const QString& key, const QString& transaction, const QString& state, const QString& message = {})
{
    db::Database::instance().exec(
        "INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, tranzakction_id, result_kod, result_message, avnev, "
        "allapot) VALUES (?, 'Valid', ?, ?, ?, 'Vevő Kft.', ?)",
        {key,
         transaction,
         state,
         message,
         transaction.isEmpty()                           ? "lezárva"
             : state.startsWith("Rendben")               ? "kész"
             : state == "Elutasítva" || state == "Hiba!" ? "elutasítva"
                                                         : "befogadva"});
}

class SchedulerWindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        settings().nav_szemafor = false;
        addRecord("2026-00001/BSZ", "T1", "Befogadva");
        addRecord("2026-00002/DEV", "T2", "Elutasítva", "Hibás vevő adószám");
        addRecord("2026-00003/BSZ", "T3", "Rendben");
    }
};

TEST_F(SchedulerWindowTest, ShowsTheOpenRecordsAndMarksTheRejectedOneWithItsReason)
{
    auto c = std::make_unique<QuietClient>();
    Tnavonline_utemezo w(nullptr, std::move(c));
    auto* ui = w.form();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Nem lezárult feladások az adóhatóság felé"));
    EXPECT_EQ(w.pos(), QPoint(10, 10));
    EXPECT_FALSE(ui->Button1->isVisible());
    EXPECT_EQ(ui->Lbekuldesi_ciklus->text(), QStringLiteral("Beküldési kisérletek közötti szünet: 5 másodperc"));
    db::DatasetModel* m = w.model();
    QStringList titles;
    for (int i = 0; i < m->columnCount(); ++i)
        titles << m->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles,
              QStringList({"Számlaszám",
                           "Valid",
                           "Vevő",
                           "és neve",
                           "ÁFA értéke (Ft)",
                           "Lezárás időpontja",
                           "Tranzakció azonsító",
                           "Beküdés időpontja",
                           "Eredmény kiolv. ideje",
                           "Eredmény"}));
    ASSERT_EQ(m->rowCount(), 2) << "the done record is not shown";
    EXPECT_EQ(m->displayText(1, 9), QStringLiteral("ELUTASÍTVA - javítandó: Hibás vevő adószám"));
    EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), Tnavonline_utemezo::rejectedColor());
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(ui->DBEdit_result_kod->text(), QStringLiteral("Befogadva"));
}

TEST_F(SchedulerWindowTest, MendedFault_WindowFitsTheScreenWithItsExitButtonClockAndEveryColumn)
{
    db::Database::instance().exec(
        "UPDATE nav_online_szamlak SET avnev = 'Kovács és Társa Kereskedelmi Kft.', afa_ertek_ft = 2650000, "
        "lezaras_idopontja = '2026-04-01 08:12:40', bekuldes_kezdete = '2026-04-01 08:12:45', "
        "last_result_time = '2026-04-01 08:13:30', tranzakction_id = '4PDC9ZJ2ZL1RX6QE', result_message = "
        "'INVALID_CUSTOMER_TAX_NUMBER: A vevő adószáma nem érvényes a teljesítés dátumán, kérjük ellenőrizze'");
    Tnavonline_utemezo w(nullptr, std::make_unique<QuietClient>());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(cutOnScreen(&w), QStringList());
    EXPECT_LE(w.frameGeometry().right(), 1279) << "opened at " << w.pos().x();
    for (QWidget* c : {static_cast<QWidget*>(w.form()->BitBtn8), static_cast<QWidget*>(w.form()->Lora)})
        EXPECT_LE(c->mapTo(&w, QPoint(c->width(), 0)).x() + w.pos().x(), 1280) << c->objectName().toStdString();
    EXPECT_EQ(w.form()->DBEdit_result_message->cursorPosition(), 0) << "the authority's message reads from its start";
}

TEST_F(SchedulerWindowTest, TicksShowTheirStateAndTheirFailureInTheLogLine)
{
    auto c = std::make_unique<QuietClient>();
    QuietClient* client = c.get();
    client->fail = true;
    Tnavonline_utemezo w(nullptr, std::move(c));
    auto* ui = w.form();
    w.scheduler().Timer1Timer();
    EXPECT_EQ(client->calls, QStringList{"2026-00001/BSZ"});
    EXPECT_EQ(ui->Lnav_szemafor->text(), QStringLiteral("A funkció bekapcsolva."));
    EXPECT_EQ(ui->L_processing->text(), QStringLiteral("Jelenleg nincs beküldési tevékenység."));
    EXPECT_TRUE(ui->L_naplo->text().endsWith(QStringLiteral("2026-00001/BSZ: A válasz nem XML dokumentum.")))
        << ui->L_naplo->text().toStdString();
    EXPECT_EQ(ui->DBGrid2->currentIndex().row(), 1) << "the grid follows the round robin";
    EXPECT_TRUE(w.scheduler().Timer1.isActive());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SchedulerWindowTest, TypedResultIsStoredOnTheRowItWasTypedForWhenATickMovesOn)
{
    Tnavonline_utemezo w(nullptr, std::make_unique<QuietClient>());
    auto* ui = w.form();
    QLineEdit* e = ui->DBEdit_result_message;
    e->setFocus();
    e->selectAll();
    for (const QChar ch : QStringLiteral("Ügyintéző jóváhagyta")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(e, &press);
    }
    w.scheduler().Timer1Timer(); // the cursor moves to the next record meanwhile
    EXPECT_EQ(e->text(), QStringLiteral("Hibás vevő adószám")) << "the edit shows the next row";
    EXPECT_EQ(db::Database::instance()
                  .scalar("SELECT result_message FROM nav_online_szamlak WHERE szamlaszam = '2026-00001/BSZ'")
                  .toString(),
              QStringLiteral("Ügyintéző jóváhagyta"));
    EXPECT_EQ(db::Database::instance()
                  .scalar("SELECT result_message FROM nav_online_szamlak WHERE szamlaszam = '2026-00002/DEV'")
                  .toString(),
              QStringLiteral("Hibás vevő adószám"));
}

} // namespace
