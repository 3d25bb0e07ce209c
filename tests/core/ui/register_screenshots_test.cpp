/*
 * Saves a PNG picture of each register window, the named-days window, the customer and product
 * dialogs and two tabs of the settings window, each filled with a few sample rows. The test seeds
 * customers, products, towns, codes, named days and a settings row, builds the shared register
 * windows and shoots them one by one. Each dialog is opened on a row put into edit mode, and the
 * edit is cancelled afterwards so nothing is stored. Cleanup runs in the reverse of the creation
 * order.
 */
#include "TestEnv.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/Tbevelaimp.h"
#include "core/ui/Tfcikkimp.h"
#include "core/ui/Tfforaktar.h"
#include "core/ui/Tfugyfelek.h"
#include "core/ui/Tnaptar.h"
#include "core/ui/Tregisztracio2.h"
#include <QTabWidget>
#include <QApplication>
#include <QDir>
#include <QTest>

using db::Database;

// Pictures of every register and dialog with a few rows, for looking at the forms.
// Runs only when VARNOLT_SHOTS_DIR names the folder to write them to.
class RegisterScreenshots : public DbTest {};

namespace {
// Shows the widget, gives the event loop 200 ms to lay it out and paint it, then grabs it into
// name.png inside dir and hides it again; a failed save is not reported.
void shoot(QWidget* w, const QString& dir, const QString& name)
{
    w->show();
    QTest::qWait(200);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    w->hide();
}
} // namespace

TEST_F(RegisterScreenshots, EveryWindow)
{
    const QString out = qEnvironmentVariable("VARNOLT_SHOTS_DIR");
    // Without a folder the test is skipped, so ordinary runs write no files.
    if (out.isEmpty())
        GTEST_SKIP() << "VARNOLT_SHOTS_DIR is not set";
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, FIZMOD, ATUT_HAT, KEDVEZMENY, ADOSZAM, "
                          "adoszama_ervenyes, nav_kategoria, INFORMACIO, r_cimnev, r_jelleg, r_hazszam) VALUES "
                          "('00001','Kovácsné Szabó Éva','6720','Szeged','Kárász u. 5','Készpénz',0,'0','',0,'BM "
                          "Magánszemély','Törzsvásárló','Kárász','utca','5'),"
                          "('00002','Kovács Kft.','1011','Budapest','Fő u. 12','Átutalás',8,'5','12345676-1-42',1,'BK Belföldi "
                          "cég,válalkozás','','Fő','utca','12'),"
                          "('00003','Almás Kert Bt.','9021','Győr','Baross út 3','Átutalás',15,'','10000001-2-08',1,'BK Belföldi "
                          "cég,válalkozás','','Baross','út','3')"));
    // Only product 00001 has a bar code, and each product's ITJSZTJ refers to a code inserted just
    // below.
    d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG, INFORMACIO, ITJSZTJ, KESZLET, VONALKOD) VALUES "
                          "('00001','Alma','5',350,'kg','Magyar alma',  "
                          "'01.24',1,'5990001234567'),('00002','Munkadíj','27',8500,'óra','', '43.21',1,''),"
                          "('00003','Csavar M6','27',12.5,'db','', '25.94',1,'')"));
    d.exec(QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('1011','Budapest'),('6720','Szeged'),('9021','Győr')"));
    d.exec(QStringLiteral(
        "INSERT INTO itjsztj (KOD, NEV) VALUES ('01.24','Almatermésűek'),('25.94','Kötőelem'),('43.21','Villanyszerelés')"));
    d.exec(QStringLiteral("DELETE FROM naptar1")); // the test's own days only
    d.exec(QStringLiteral("INSERT INTO naptar1 (KOD, NEV) VALUES ('03.09','Franciska, "
                          "Bors'),('03.10','Ildikó'),('03.11','Szilárd'),('02.29','Elemér')"));
    // adat is created before the long-lived windows and deleted only after destroyLongLived at the
    // end.
    adat = new Tadat;
    // Builds the register windows the shots below fetch; a null parent is passed.
    registers::createLongLived(nullptr);
    shoot(registers::customersWindow(), out, QStringLiteral("Tfugyfelek"));
    shoot(registers::productsWindow(), out, QStringLiteral("Tfforaktar"));
    shoot(registers::townsWindow(), out, QStringLiteral("Tvarosok"));
    shoot(registers::codesWindow(), out, QStringLiteral("Titjsztj"));
    {
        // A local window, destroyed at the end of this block right after its picture.
        Tnaptar n;
        shoot(&n, out, QStringLiteral("Tnaptar"));
    }
    {
        auto* f = static_cast<Tfugyfelek*>(registers::customersWindow());
        // The row at position 1 is put into edit mode before Tbevelaimp is built on the customers
        // window, and cancel() afterwards discards the edit.
        f->dataset()->moveTo(1);
        f->dataset()->edit();
        Tbevelaimp b(f);
        shoot(&b, out, QStringLiteral("Tbevelaimp"));
        f->dataset()->cancel();
    }
    {
        auto* p = static_cast<Tfforaktar*>(registers::productsWindow());
        p->dataset()->moveTo(0);
        p->dataset()->edit();
        Tfcikkimp c(p);
        shoot(&c, out, QStringLiteral("Tfcikkimp"));
        p->dataset()->cancel();
    }
    {
        // The settings with values as long as their columns hold.
        d.exec(QStringLiteral("DELETE FROM system"));
        // The settings row is replaced rather than added, so Tregisztracio2 reads these values;
        // the five long texts are bound by position to TULAJDONOS, TULAJDON1, CIM, BANK and
        // iban_code.
        d.exec(QStringLiteral("INSERT INTO system (TULAJDONOS, TULAJDON1, ADOSZAM, IRSZAM, VAROS, CIM, BANK, iban_code, "
                              "swiftkod, euadoszam) VALUES "
                              "(?, ?, '12345678-2-41', '6000', 'Hódmezővásárhely', ?, ?, ?, 'OTPVHUHBXXX', 'HU12345678')"),
               {QStringLiteral("Árvíztűrő Tükörfúrógép Kereskedelmi és Szolgáltató K"),
                QStringLiteral("Mezőgazdasági Gépjavító és Alkatrész Nagykereskedés"),
                QStringLiteral("Szent István király körút 123. II. emelet 4."),
                QStringLiteral("OTP 11773016-11111111-00000000 Kecskeméti fi"),
                QStringLiteral("HU42 1177 3016 1111 1111 0000 0000 (OTP Bank Nyrt.)")});
        Tregisztracio2 s;
        shoot(&s, out, QStringLiteral("Tregisztracio2"));
        // The first shot shows the tab that is current when the window opens; this one switches
        // PageControl1 to its third tab.
        s.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(2);
        shoot(&s, out, QStringLiteral("Tregisztracio2_kiegeszito"));
    }
    // Windows go before adat is deleted, the reverse of the order they were made in.
    registers::destroyLongLived();
    delete adat;
}
