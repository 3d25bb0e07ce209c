#pragma once
#include "core/db/Dataset.h"
#include <QObject>

// The data module: one dataset per table, none open at creation; each is opened and
// closed by the code that uses it. One instance for the program (`adat`).
class Tadat : public QObject {
    Q_OBJECT
public:
    explicit Tadat(QObject* parent = nullptr);
    ~Tadat() override;

    db::Dataset* tcikktorzs;
    db::Dataset* tugyfelek;
    db::Dataset* tnaptar;
    db::Dataset* tvarosok;
    db::Dataset* titjsztj;
    db::Dataset* tsystem;
    db::Dataset* tptabla;
    db::Dataset* tszinek;
    db::Dataset* thang;
    db::Dataset* tmszkifej;
    db::Dataset* tmktet;
    db::Dataset* tmszkifej_deviza;
    db::Dataset* tmktet_deviza;
    db::Dataset* tmktetwork;
    db::Dataset* tmktet_devizawork;
    db::Dataset* tkulbefej;
    db::Dataset* tkbtet;
    db::Dataset* tkbtetwork;
    db::Dataset* tforg100;
    db::Dataset* tonline_szamlak;

    // The probe run once at creation: a missing product table stops the start.
    void DataModuleCreate();
};

// The program's data module; set while one exists.
extern Tadat* adat;
