#pragma once
#include <functional>
#include <vector>
#include <QElapsedTimer>
#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <memory>

namespace Ui {
class Tfomenu;
}
namespace db {
class Dataset;
class Record;
} // namespace db
class QAction;
class QLabel;

// The main window: reads the settings at start, shows the issuer's data, and opens every
// other window from its menu, buttons and icons.
class Tfomenu : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfomenu(QWidget* parent = nullptr);
    ~Tfomenu() override;

    // Creation handler: connects the database and prepares the settings. Throws DbError
    // when the database cannot be used; the start-up shows it and ends.
    void FormCreate();
    void FormActivate();
    void FormClose();

    // Commits what an operation left open (at the close).
    void post_plus();
    // The scheduler paused while a window works, resumed after it (with the pending-report
    // warning).
    void utemezo_start();
    void utemezo_stop();
    bool van_dolga_az_utemezonek(); // true when the warning was shown
    bool internetnet_check();
    bool nav_kornyezet_eles() const;
    // The buyer-address warning on the customer register's current row.
    void nav_cim_ell();
    // The picture the internet indicator shows now.
    QPixmap nav_eredmenyPicture() const;
    QList<QPixmap> ImageList1; // 0: internet access on, 1: off
    // The backup started when the program ends; the backup window fills it in.
    void startExitBackup();

    // Menu, button and icon handlers, each under the caption that runs it (menu path, and the
    // button or icon with the same work).
    void MenuItem4Click();              // Alapadatok > Naptár; "Naptár" button and icon
    void MenuItem5Click();              // Alapadatok > Cikktörzs; "Cikktörzs" button and icon
    void MenuItem6Click();              // Alapadatok > Ügyfelek; "Ügyfelek" button and icon
    void MenuItem7Click();              // Alapadatok > Irányítószámok - települések; "Települések"
    void MenuItem8Click();              // Alapadatok > TEAOR számok; "TEAOR számok" button and icon
    void MenuItem57Click();             // Alapadatok > Dátum intervallum, szűrő beálítás
    void Button5Click();                // Forgalmazás > Számlázás; "Számlázás (belföld)"
    void BitBtn6Click();                // Forgalmazás > Devizás számlázás; "Devizás számlázás (EU)"
    void MenuItem55Click();             // Forgalmazás > Tárgyév lezárása, következő megnyitása; "Év váltása"
    void MenuItem48Click();             // Listák > Belföldi számlák > ... számla kelte szerint
    void MenuItem49Click();             // Listák > Belföldi számlák > ... teljesítés dátuma szerint
    void MenuItem50Click();             // Listák > Belföldi számlák > Kifizetetlen számlák
    void MenuItem12Click();             // Listák > Devizás számlák > ... számla kelte szerint
    void MenuItem45Click();             // Listák > Devizás számlák > ... teljesítés dátuma szerint
    void MenuItem51Click();             // Listák > Devizás számlák > Kifizetetlen számlák
    void MenuItem44Click();             // Listák > Termékek forgalma
    void MenuItem52Click();             // Listák > Ügyfelek vásárlásainak értéke
    void BitBtn2Click();                // Special > Regisztráció, program működésének beállítása; "Beállítás"
    void BitBtn4Click();                // "Online diagnosztika" (also Special > Színek beállítása)
    void MenuItem35Click();             // Special > Üzembehelyezés > Cikktörzs,ügyféltörzs törlése
    void MenuItem18Click();             // Special > Üzembehelyezés > Bizonylatok törlése
    void MenuItem24Click();             // Special > Ügyfelek címadatainak feltöltése a NAV export cím adatmezőbe
    void MenuItem41Click();             // Special > PTGSZLA adatbázis előállitása
    void ujmezokkesziteseClick();       // Special > Frissitések > 4.1.0 -> 4.1.0 ( bankszámlaszámok )
    void MenuItem58Click();             // Special > Database desktop
    void MenuItem39Click();             // NAV export > Adóhatósági ellenőrzési adatszolgáltatás
    void MenuItem40Click();             // NAV export > Havi adatszolgáltatás PTGSZLAH adatlap segítéségvel
    void MenuItem14Click();             // Adatmentések > Mentés
    void MenuItem15Click();             // Adatmentések > Betöltés
    void BitBtn_gyorsadatmentesClick(); // "Gyors adatmentés"
    void BitBtn5Click();                // "Hang" button and icon
    void Button2Click();                // "Esemény karton" button and icon
    void BitBtn3Click();                // "Információ" button and icon
    void SpeedButton_naploClick();      // "Módosítások"
    void BitBtn_onlinetesztClick();     // "Online teszt"
    void Btn_online_utemezoClick();     // "Online beküldés ütemező"
    void BitBtninternet_bekiClick();    // "Internet elérés be/ki"
    void Btn_nyomtatokivClick();        // "Aktuális nyomtató ->" button and icon
    void Image12DblClick();             // double click on the background picture: the next one
    void MenuItem23Click();             // Befejezés > Kilépés
    void btn_vegeClick();               // "Kilépés"

    // The window's keyboard shortcuts, declared in one place.
    QList<std::pair<QAction*, QKeySequence>> shortcuts() const;

    QLabel* labtulajdonos() const;
    QLabel* Lfotelephely() const;
    QLabel* Lonline_tesztuzem() const;
    QLabel* p_nyomtato() const;
    QWidget* Pnl_ugyfellogo() const;
    QLabel* Image12() const;
    db::Dataset* Table1() const { return table1_; }

    // The main window's own tables: the print table, the colour names, and the send
    // records (in `id` order) that the pending-report warning reads.
    db::Dataset* tptabla;
    db::Dataset* tszinek;
    db::Dataset* tonline_szamlak;

    // Work the first paint does not need (the printer list, the long-lived registers): it
    // runs once the window has been painted for the first time, each piece's errors shown.
    void afterFirstPaint(std::function<void()> work);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectHandlers();
    void setIcons();
    void selectPrinter(int index, const QString& prefix);
    void runAfterPaint();

    std::unique_ptr<Ui::Tfomenu> ui;
    db::Dataset* table1_;
    bool closing_ = false;
    bool painted_ = false;
    std::vector<std::function<void()>> afterPaint_;
    bool warningShown_ = false;   // the pending-report warning is on screen
    bool skipActivation_ = false; // the next activation only ends that warning
    QElapsedTimer resumeWarned_;  // the warning shown on return from an invoice window
};
