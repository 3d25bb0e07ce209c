#include "TestEnv.h"
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/RegisterWindows.h"
#include "app/Tfomenu.h"
#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QTimer>

using db::Database;

namespace {

// The program as it runs: main window, data module and the long-lived registers.
class SchemaCommandsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto& d = Database::instance();
        d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('00001','Kovácsné'),('00002','Szabó Bt.')"));
        d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR) VALUES ('00001','Alma','27',100)"));
        d.exec(QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('1011','Budapest')"));
        d.exec(QStringLiteral("INSERT INTO itjsztj (KOD, NEV) VALUES ('01.11','Gabona')"));
        main = std::make_unique<Tfomenu>();
        main->FormCreate();
        data = std::make_unique<Tadat>();
        registers::createLongLived(main.get());
        main->show();
    }
    void TearDown() override
    {
        registers::destroyLongLived();
        main.reset();
        data.reset();
        settings() = AppSettings{};
        DbTest::TearDown();
    }
    // Opens a register as the menu does, paints it, reads its first row and leaves with Escape.
    QString visit(RegisterWindow* w, void (*show)())
    {
        QString first;
        QTimer::singleShot(0, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (m != w) {
                ADD_FAILURE() << "the register did not open";
                if (m)
                    m->close();
                return;
            }
            w->grab();
            first = w->grid()->model()->index(0, 0).data().toString();
            QTest::keyClick(w->grid(), Qt::Key_Down);
            w->grab();
            QTest::keyClick(w->grid(), Qt::Key_Escape);
            if (w->isVisible())
                w->reject();
        });
        show();
        return first;
    }
    void trigger(const char* action)
    {
        auto* a = main->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    std::unique_ptr<Tfomenu> main;
    std::unique_ptr<Tadat> data;
};

// "Frissitések > 4.1.0 -> 4.1.0" and "PTGSZLA adatbázis előállítása" make the database read
// its column lists again; the registers opened before went on with rows that pointed into
// the forgotten lists.
TEST_F(SchemaCommandsTest, MendedFault_RegistersOpenAfterTheSchemaCommands)
{
    const struct {
        RegisterWindow* (*window)();
        void (*show)();
        const char* first;
    } registersToVisit[] = {
        {registers::customersWindow, registers::showCustomers, "00001"},
        {registers::productsWindow, registers::showProducts, "00001"},
        {registers::townsWindow, registers::showTowns, "1011"},
        {registers::codesWindow, registers::showCodes, "01.11"},
    };
    for (const auto& r : registersToVisit)
        EXPECT_EQ(visit(r.window(), r.show), QString::fromLatin1(r.first));
    for (const char* command : {"MenuItem_ujmezok", "MenuItem41", "MenuItem_ujmezok"}) {
        trigger(command);
        for (const auto& r : registersToVisit)
            EXPECT_EQ(visit(r.window(), r.show), QString::fromLatin1(r.first)) << command;
    }
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Az adatbázis kiegészítés megtörtént.")});
}

// Rows read before a schema change stay readable, and an edit begun before it is stored
// whole, also into a column the change added.
TEST_F(SchemaCommandsTest, MendedFault_RowsAndEditsSurviveAColumnChange)
{
    db::Dataset customers(QStringLiteral("ugyfelek"));
    customers.open();
    const db::Record* before = customers.recordAt(0);
    ASSERT_NE(before, nullptr);
    customers.edit();
    customers.setValue(QStringLiteral("NEV1"), QStringLiteral("Kovácsné Éva"));

    Database::instance().exec(QStringLiteral("ALTER TABLE ugyfelek ADD COLUMN megjegyzes2 VARCHAR(20)"));
    startup::ptgszlahWorkTables(); // forgets every column list
    EXPECT_EQ(before->text(QStringLiteral("KOD")), QStringLiteral("00001"));
    customers.setValue(QStringLiteral("megjegyzes2"), QStringLiteral("új oszlop"));
    customers.post();
    EXPECT_EQ(Database::instance()
                  .scalar(QStringLiteral("SELECT NEV1 || '|' || megjegyzes2 FROM ugyfelek WHERE KOD='00001'"))
                  .toString(),
              QStringLiteral("Kovácsné Éva|új oszlop"));
    customers.refresh();
    EXPECT_EQ(customers.text(QStringLiteral("megjegyzes2")), QStringLiteral("új oszlop"));
}

} // namespace
