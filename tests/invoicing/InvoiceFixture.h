/*
 * Test fixture for invoicing: SetUp saves the settings and fixes the year to 2026, an empty site
 * code, logika2 off and logika4 on. It then creates the data module, stores two customers and two
 * products, and opens the customer and product tables through adat. The static helpers insert
 * customers, products, invoice headers and items with bound parameters, open an ItemEntry on a
 * register's current header, look up a customer record and run a scalar count. TearDown drops the
 * data module and restores the saved settings before the base class tears down.
 */
#pragma once
#include "TestEnv.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ItemEntry.h"
#include <memory>

// A database with a few customers and products, the data module and the settings an
// invoice needs.
class InvoiceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A copy of the settings, put back in TearDown, so the overrides below do not leak into
        // later tests.
        saved = settings();
        settings().aktev = QStringLiteral("2026");
        settings().telephelykod.clear();
        settings().logika2 = false;
        settings().logika4 = true;
        settings().aktho = QStringLiteral("AAM");
        data = std::make_unique<Tadat>();
        addCustomer(QStringLiteral("V0001"),
                    QStringLiteral("Kovács és Társa Kft."),
                    QStringLiteral("12345678-2-41"),
                    QStringLiteral("Átutalás"),
                    8);
        // A customer with no tax number, no payment method and 0 days of credit.
        addCustomer(QStringLiteral("V0002"), QStringLiteral("Nagy Éva"), QString(), QString(), 0);
        addProduct(
            QStringLiteral("C0001"), QStringLiteral("Csavar M6"), QStringLiteral("27"), 999, QStringLiteral("5990000000017"));
        addProduct(QStringLiteral("C0002"), QStringLiteral("Könyv"), QStringLiteral("5"), 2000, QStringLiteral("590123"));
        // The tables are opened only after the inserts, so they start from the rows above.
        adat->tugyfelek->open();
        adat->tcikktorzs->open();
    }
    void TearDown() override
    {
        // The data module goes before the settings are restored and before the base teardown.
        data.reset();
        settings() = saved;
        DbTest::TearDown();
    }
    static void addCustomer(const QString& kod, const QString& nev, const QString& adoszam, const QString& fizmod, double napok)
    {
        // Every customer gets the same fixed address; napok is stored in ATUT_HAT.
        db::Database::instance().exec(
            QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, r_cimnev, ADOSZAM, FIZMOD, ATUT_HAT) "
                           "VALUES (?, ?, '1111', 'Budapest', 'Fő utca 1.', 'Fő', ?, ?, ?)"),
            {kod, nev, adoszam, fizmod, napok});
    }
    static void addProduct(const QString& kod, const QString& nev, const QString& afa, double ar, const QString& vonalkod)
    {
        db::Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG, ITJSZTJ, VONALKOD) "
                                                     "VALUES (?, ?, ?, ?, 'db', '25.94.11', ?)"),
                                      {kod, nev, afa, ar, vonalkod});
    }
    static void addHeader(const QString& kod, const QDate& datum, const QString& lezarva = {}, const QString& avkod = {})
    {
        // The date goes through db::toStorage; the buyer name "Régi vevő" is set only when avkod
        // is given, otherwise a null string.
        db::Database::instance().exec(
            QStringLiteral(
                "INSERT INTO mszkifej (KOD, DATUM, LEZARVA, AVKOD, AVNEV1, FIZMOD) VALUES (?, ?, ?, ?, ?, 'Átutalás')"),
            {kod, db::toStorage(datum), lezarva, avkod, avkod.isEmpty() ? QString() : QStringLiteral("Régi vevő")});
    }
    static void addItem(const QString& kod, const QString& cikk, double db, double ar, double afa)
    {
        db::Database::instance().exec(
            QStringLiteral(
                "INSERT INTO mktet (KOD, CIKKSZAM, NEV, KESZLET, EGYSEGAR, AFA, MEGYSEG) VALUES (?, ?, 'Tétel', ?, ?, ?, 'db')"),
            {kod, cikk, db, ar, afa});
    }
    // The item dialog's rules on the register's current header, opened as the dialog opens.
    static std::unique_ptr<ItemEntry> openEntry(InvoiceRegister& reg)
    {
        // load() comes before activate(), which receives the customer table and the register's
        // copied buyer.
        auto e = std::make_unique<ItemEntry>(reg.Table1, reg.szerkesztesi_mod);
        e->load();
        e->activate(*adat->tugyfelek, reg.copiedBuyer());
        return e;
    }
    static db::Record customer(const QString& kod)
    {
        // A failed lookup is recorded as a test failure but still returns whatever record is
        // current.
        EXPECT_TRUE(adat->tugyfelek->locate(QStringLiteral("kod"), kod));
        return adat->tugyfelek->currentRecord();
    }
    static qint64 count(const QString& sql, const QVariantList& params = {})
    {
        // The result is converted to a long long; a null result becomes 0.
        return db::Database::instance().scalar(sql, params).toLongLong();
    }

    AppSettings saved;
    std::unique_ptr<Tadat> data;
};
