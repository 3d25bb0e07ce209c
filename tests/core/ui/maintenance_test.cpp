/*
 * Tests the maintenance functions and the table browser form against the test database.
 * fillAddressNames copies each customer's address, NULL included, over r_cimnev and reports
 * progress. deleteMasterDataRows empties the customer and product tables, and resolveTable maps a
 * typed name to a table the database lists, or to an empty string. TFdatabase_desktop opens a
 * table only through that lookup and shows one box for each refusal. It edits a listed table
 * through model(), masks its secret columns, and opens tables without an id in a read-only model.
 */
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/models/DatasetModel.h"
#include "core/maintenance/MasterData.h"
#include "core/maintenance/TableBrowser.h"
#include "core/settings/AppStartup.h"
#include <QSortFilterProxyModel>
#include "core/ui/TFdatabase_desktop.h"
#include "ui_TFdatabase_desktop.h"

using db::Database;

namespace {

class MaintenanceTest : public DbTest {
protected:
    // Reads the first value of a query as text; a NULL gives an empty string.
    static QString text(const QString& sql, const QVariantList& p = {}) { return Database::instance().scalar(sql, p).toString(); }
};

TEST_F(MaintenanceTest, AddressNamesOverwriteEveryCustomerAlsoWithAnEmptyAddress)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, CIM, r_cimnev) VALUES ('V1', 'Első', 'Fő utca 1.', 'régi')"));
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, CIM, r_cimnev) VALUES ('V2', 'Második', NULL, 'régi')"));
    QStringList names;
    // The callback gets each customer's name and the total count, here 2 for every call. The
    // return value is the number of rows overwritten.
    EXPECT_EQ(maintenance::fillAddressNames([&](int, int n, const QString& name) {
                  names << name;
                  EXPECT_EQ(n, 2);
              }),
              2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Első"), QStringLiteral("Második")}));
    EXPECT_EQ(text(QStringLiteral("SELECT r_cimnev FROM ugyfelek WHERE KOD = 'V1'")), QStringLiteral("Fő utca 1."));
    // V2's NULL address replaces 'régi', so the name is now NULL and reads as an empty string.
    EXPECT_EQ(text(QStringLiteral("SELECT r_cimnev FROM ugyfelek WHERE KOD = 'V2'")), QString());
    // A second run overwrites the same two rows again, not only the empty ones.
    EXPECT_EQ(maintenance::fillAddressNames(), 0 + 2);
}

TEST_F(MaintenanceTest, DeletingMasterDataKeepsTheDocuments)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('V1', 'Első')"));
    d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES ('C1', 'Csavar')"));
    d.exec(QStringLiteral("INSERT INTO mszkifej (KOD) VALUES ('2026-00001')"));
    maintenance::deleteMasterDataRows();
    // Customers and products are both gone, but the mszkifej row stays.
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM ugyfelek")).toInt()
                  + text(QStringLiteral("SELECT COUNT(*) FROM cikktorzs")).toInt(),
              0);
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM mszkifej")).toInt(), 1);
}

TEST_F(MaintenanceTest, BrowserOpensOnlyTablesTheDatabaseLists)
{
    // Spaces are trimmed and case is ignored, giving the listed name: "SYSTEM" gives "system". An
    // empty, unknown, quoted, compound or internal SQLite name gives an empty string.
    const struct {
        const char* typed;
        const char* table;
    } cases[] = {
        {" mszkifej ", "mszkifej"},
        {"SYSTEM", "system"},
        {"", ""},
        {"nincs_ilyen", ""},
        {"varosok; DROP TABLE varosok", ""},
        {"\"varosok\"", ""},
        {"sqlite_sequence", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maintenance::resolveTable(QString::fromUtf8(c.typed)), QString::fromUtf8(c.table)) << c.typed;
}

TEST_F(MaintenanceTest, BrowserEditsAListedTableRefusesAnUnknownNameAndMasksTheSecrets)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('1111', 'Budapest')"));
    // A row of secrets whose columns the browser must not show or let anyone change.
    d.exec(QStringLiteral("INSERT INTO nav_tech_user (techn_user_name, techn_user_password, techn_user_signkey, "
                          "techn_user_changekey) VALUES ('tech', 'HASH', 'sign-key', 'change-key')"));
    TFdatabase_desktop w;
    auto* ui = w.form();

    // What was typed and what the box says is wrong: not a bare "Hiba".
    const struct {
        const char* typed;
        const char* says;
    } refused[] = {
        {"varosok; DROP TABLE varosok",
         "Hiba: az adatbázisban nincs „varosok; DROP TABLE varosok” nevű tábla. "
         "A megnyitható táblák: "},
        {"  ", "Hiba: nincs megadva a tábla neve. Írja be a megnyitandó tábla nevét"},
        {"", "Hiba: nincs megadva a tábla neve."},
        {"számlák", "Hiba: az adatbázisban nincs „számlák” nevű tábla."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        dialogs.shown.clear();
        ui->edtablanev->setText(QString::fromUtf8(c.typed));
        w.BitBtn1Click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith(QString::fromUtf8(c.says))) << dialogs.shown[0].toStdString();
        // A refused name opens no model.
        EXPECT_EQ(w.model(), nullptr);
    }
    // After the loop only the last refusal's text is left; it too lists the tables, mszkifej among
    // them.
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("mszkifej, mszkifej_deviza"))) << "the tables there are";
    // The typed DROP TABLE never reached the database.
    EXPECT_TRUE(d.tableExists(QStringLiteral("varosok")));
    dialogs.shown.clear();

    ui->edtablanev->setText(QStringLiteral(" varosok "));
    w.BitBtn1Click();
    ASSERT_NE(w.model(), nullptr);
    int nev = -1;
    // The NEV column is found by field name, not by its place among the grid columns.
    for (int i = 0; i < w.model()->columnCount(); ++i) {
        if (w.model()->gridColumns().at(i).field == QLatin1String("NEV"))
            nev = i;
    }
    ASSERT_GE(nev, 0);
    // The edit is written at once: reading the table back gives the new name.
    EXPECT_TRUE(w.model()->setData(w.model()->index(0, nev), QStringLiteral("Szeged"), Qt::EditRole));
    EXPECT_EQ(text(QStringLiteral("SELECT NEV FROM varosok")), QStringLiteral("Szeged"));

    ui->edtablanev->setText(QStringLiteral("nav_tech_user"));
    w.BitBtn1Click();
    ASSERT_NE(w.model(), nullptr);
    for (int i = 0; i < w.model()->columnCount(); ++i) {
        const QString field = w.model()->gridColumns().at(i).field;
        const QString shown = w.model()->displayText(0, i);
        // Each secret column shows the mask, cannot be edited, and refuses setData; the stored key
        // stays as it was.
        if (maintenance::isSecretColumn(QStringLiteral("nav_tech_user"), field)) {
            EXPECT_EQ(shown, maintenance::maskedText()) << field.toStdString();
            EXPECT_FALSE(w.model()->flags(w.model()->index(0, i)) & Qt::ItemIsEditable);
            EXPECT_FALSE(w.model()->setData(w.model()->index(0, i), QStringLiteral("x"), Qt::EditRole));
        }
    }
    EXPECT_EQ(text(QStringLiteral("SELECT techn_user_signkey FROM nav_tech_user")), QStringLiteral("sign-key"));

    // Closing the browser drops its model.
    w.BitBtn_bezarasClick();
    EXPECT_EQ(w.model(), nullptr);
}

TEST_F(MaintenanceTest, MendedFault_BrowserOpensTheDeclarantTablesWithoutAnIdReadOnly)
{
    // Called first so the two tables the loop opens exist.
    startup::ptgszlahWorkTables();
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO system_penzatv (tulajdonos, varos) VALUES ('Pénztár Kft.', 'Szeged')"));
    d.exec(QStringLiteral("INSERT INTO system_penzatv (tulajdonos, varos) VALUES ('Árvíz Bt.', 'Budapest')"));
    TFdatabase_desktop w;
    auto* ui = w.form();
    for (const char* table : {"system_ptgszla", "system_penzatv"}) {
        ui->edtablanev->setText(QString::fromLatin1(table));
        // Clicks the real button, so its connection is tested along with the slot.
        ui->BitBtn1->click();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << table << ": " << dialogs.shown.join('|').toStdString();
        // Tables without an id open read-only, in readOnlyModel() shown by both grids.
        ASSERT_NE(w.readOnlyModel(), nullptr) << table;
        EXPECT_EQ(ui->DBGrid1->model(), w.readOnlyModel());
        EXPECT_EQ(ui->DBGrid2->model(), w.readOnlyModel());
    }
    // After the loop this is system_penzatv's model with its two rows.
    QAbstractItemModel* m = w.readOnlyModel();
    ASSERT_EQ(m->rowCount(), 2);
    int owner = -1;
    for (int i = 0; i < m->columnCount(); ++i) {
        // The owner column is found by its heading.
        if (m->headerData(i, Qt::Horizontal).toString() == QLatin1String("tulajdonos"))
            owner = i;
    }
    ASSERT_GE(owner, 0);
    EXPECT_EQ(m->index(0, owner).data().toString(), QStringLiteral("Pénztár Kft."));
    EXPECT_FALSE(m->flags(m->index(0, owner)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(0, owner), QStringLiteral("x"), Qt::EditRole));

    // Quick filter and sort on the column of the current cell.
    ui->DBGrid2->setCurrentIndex(m->index(0, owner));
    // Lower-case "árvíz" keeps "Árvíz Bt.", so the filter ignores case; clearing it brings both
    // rows back.
    ui->edszuro->setText(QStringLiteral("árvíz"));
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, owner).data().toString(), QStringLiteral("Árvíz Bt."));
    ui->edszuro->clear();
    EXPECT_EQ(m->rowCount(), 2);

    // Both rows keep their insert order and values, so the filter changed nothing in the table.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(tulajdonos, '|') FROM system_penzatv")),
              QStringLiteral("Pénztár Kft.|Árvíz Bt."))
        << "nothing written";
    w.BitBtn_bezarasClick();
    EXPECT_EQ(w.readOnlyModel(), nullptr);
    // Closing also takes the model off the grids.
    EXPECT_EQ(ui->DBGrid1->model(), nullptr);
}

} // namespace
