#pragma once
#include <QDate>
#include <QString>

namespace db { class FieldReader; }

// Process-wide values: the settings copied once at start from the `system` row, and the
// constants and flags the main window fixes at start. Read everywhere, written at start
// (and `aktev` by the year change, the flags by their owners).
struct AppSettings {
    // copied from the `system` row
    QString aktev;
    QString aktho;
    QString tulajdonos;
    QString tulajdon1;
    QString adoszam;
    QString irszam;
    QString irszam_varos;
    QString cim;
    QString bank;
    QString eubank;
    bool kelllogo = false;
    bool kellsound = false;
    bool kellszoveg = false;
    QString sz_szoveg;
    bool kellkeses = false;
    QString k_szoveg;
    bool leporello = false;
    int peldanysz = 0;
    QString telephelykod;
    bool logika2 = false;
    bool logika4 = false;
    bool kisadozo = false;
    bool vallalkozo = false;
    QString nyilv_szam;
    QString bdenev;
    QString bdeutvonal;

    // fixed by the main window at start
    int betumeret = 9;
    int kereses_opciok = 3;
    QString programnev = QStringLiteral("Számlázó program");
    QString verzio = QStringLiteral("5.0.0 Online");
    bool mentes_fut = false;
    int hatterkep_sorszam = 0;
    bool szinezes = false;
    QString nav_orszagkod = QStringLiteral("HU");
    QString nav_orszag = QStringLiteral("Hungary");
    double kotelezo_afa_hatar = 100000;
    QDate online_kezdet = QDate(2018, 7, 1);
    QString lablec_sor;
    QString nav_szoftver_nev;
    QString nav_szoftver_verzio = QStringLiteral("5.0.0");
    QString nav_szoftver_azonosito;
    // the software developer named in every request (deployment settings, like the software id)
    QString nav_fejleszto_nev;
    QString nav_fejleszto_kapcsolat;
    QString nav_fejleszto_adoszam;
    bool automata_mod = false;
    bool internet_elerheto = false;
    bool internet_kikapcsolva = false;
    bool teszt_uzemmod = true;
    int nyomtato_index = 0;
    bool nav_szemafor = false;   // pause flag of the scheduler while an invoice window is open
};

AppSettings& settings();
