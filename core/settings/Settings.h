#pragma once
#include <QDate>
#include <QString>

namespace db {
class FieldReader;
}

// Process-wide values: the settings copied once at start from the `system` row, and the
// constants and flags the main window fixes at start. Read everywhere, written at start
// (and `aktev` by the year change, the flags by their owners).
struct AppSettings {
    // copied from the `system` row
    QString aktev;           // the current year ("2026"): invoice numbers begin with it
    QString aktho;           // text printed and reported for the 0 % VAT rate ("AM" when empty)
    QString tulajdonos;      // issuer's name, first line
    QString tulajdon1;       // issuer's name, second line
    QString adoszam;         // issuer's tax number
    QString irszam;          // issuer's postal code
    QString irszam_varos;    // issuer's postal code and town in one text
    QString cim;             // issuer's street address
    QString bank;            // domestic bank account
    QString eubank;          // second (foreign-currency) bank account
    bool kelllogo = false;   // print the logo ("logo.jpg") on invoices
    bool kellsound = false;  // sounds on
    bool kellszoveg = false; // print the remark text `sz_szoveg` on invoices
    QString sz_szoveg;       // the remark text
    bool kellkeses = false;  // print the late-payment text `k_szoveg` on invoices
    QString k_szoveg;        // the late-payment text
    bool leporello = false;  // invoices on single sheets rather than continuous paper
    int peldanysz = 0;       // copies printed of an invoice
    QString telephelykod;    // site code, appended to long invoice numbers
    bool logika2 = false;    // a bar-code reader is used: item entry starts in the bar-code field
    bool logika4 = false;    // cash rounding of a forint invoice's gross total on
    bool kisadozo = false;   // the issuer is a small taxpayer (KATA), for the audit export
    bool vallalkozo = false; // the issuer is a sole trader, for the audit export
    QString nyilv_szam;      // the sole trader's registry number
    QString bdenev;          // logo width in millimetres ("20" when empty)
    QString bdeutvonal;      // logo height in millimetres ("20" when empty)

    // fixed by the main window at start
    int betumeret = 9;                                       // font size of every window, in points
    int kereses_opciok = 3;                                  // locate options: case-insensitive and partial key
    QString programnev = QStringLiteral("Számlázó program"); // shown in report headers
    QString verzio = QStringLiteral("5.0.0 Online");         // shown in report headers
    bool mentes_fut = false;                                 // a backup runs (the quick backup or the one at exit)
    int hatterkep_sorszam = 0;                               // the background picture shown, 0..9
    bool szinezes = false;                                   // window colours (never applied)
    QString nav_orszagkod = QStringLiteral("HU");            // the issuer's country code for the authority
    QString nav_orszag = QStringLiteral("Hungary");          // and its name
    double kotelezo_afa_hatar = 100000;                      // VAT in forints from which reporting is mandatory
    QDate online_kezdet = QDate(2018, 7, 1);                 // reporting began: older invoices are not reported
    QString lablec_sor;                                      // footer line of printed reports
    QString nav_szoftver_nev;                                // the software's name declared to the authority
    QString nav_szoftver_verzio = QStringLiteral("5.0.0");   // and its version
    QString nav_szoftver_azonosito;                          // and its 18-character identifier
    // the software developer named in every request (deployment settings, like the software id)
    QString nav_fejleszto_nev;
    QString nav_fejleszto_kapcsolat;
    QString nav_fejleszto_adoszam;
    bool automata_mod = false;         // unattended (the scheduler sends): most reporting boxes stay shut
    bool internet_elerheto = false;    // the internet may be used
    bool internet_kikapcsolva = false; // the user switched the internet off
    bool teszt_uzemmod = true;         // reports go to the authority's test service (no "online.conf")
    int nyomtato_index = 0;            // the printer chosen in the main window
    bool nav_szemafor = false;         // pause flag of the scheduler while an invoice window is open
};

AppSettings& settings();
