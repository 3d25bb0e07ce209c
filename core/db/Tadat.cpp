/*
 * Creates the program's data module: one dataset per table, with the module as each dataset's
 * parent. The module is then published through the global pointer, and a probe query runs on the
 * product table. The pointer stays set until this same module is destroyed.
 */
#include "core/db/Tadat.h"
#include "core/db/Database.h"

// Null until a module is constructed, and null again after that module is destroyed.
Tadat* adat = nullptr;

Tadat::Tadat(QObject* parent)
    : QObject(parent),
      tcikktorzs(new db::Dataset(QStringLiteral("cikktorzs"), this)),
      tugyfelek(new db::Dataset(QStringLiteral("ugyfelek"), this)),
      tnaptar(new db::Dataset(QStringLiteral("naptar1"), this)),
      tvarosok(new db::Dataset(QStringLiteral("varosok"), this)),
      titjsztj(new db::Dataset(QStringLiteral("itjsztj"), this)),
      tsystem(new db::Dataset(QStringLiteral("system"), this)),
      tptabla(new db::Dataset(QStringLiteral("ptabla"), this)),
      tszinek(new db::Dataset(QStringLiteral("szinek"), this)),
      thang(new db::Dataset(QStringLiteral("hang"), this)),
      tmszkifej(new db::Dataset(QStringLiteral("mszkifej"), this)),
      tmktet(new db::Dataset(QStringLiteral("mktet"), this)),
      tmszkifej_deviza(new db::Dataset(QStringLiteral("mszkifej_deviza"), this)),
      tmktet_deviza(new db::Dataset(QStringLiteral("mktet_deviza"), this)),
      tmktetwork(new db::Dataset(QStringLiteral("mktet_work"), this)),
      tmktet_devizawork(new db::Dataset(QStringLiteral("mktet_deviza_work"), this)),
      tkulbefej(new db::Dataset(QStringLiteral("kulbefej"), this)),
      tkbtet(new db::Dataset(QStringLiteral("kbtet"), this)),
      tkbtetwork(new db::Dataset(QStringLiteral("kbtet_work"), this)),
      tforg100(new db::Dataset(QStringLiteral("forg100"), this)),
      tonline_szamlak(new db::Dataset(QStringLiteral("nav_online_szamlak"), this))
{
    // Set before the probe, so the module is reachable through adat by the time the probe runs.
    adat = this;
    DataModuleCreate();
}

Tadat::~Tadat()
{
    // Cleared only when the pointer still names this module, so destroying an older instance
    // leaves a newer one published.
    if (adat == this)
        adat = nullptr;
}

// LIMIT 1 keeps the probe to at most one row. The result is discarded; only whether the statement
// runs on cikktorzs matters.
void Tadat::DataModuleCreate() { db::Database::instance().exec(QStringLiteral("select * from cikktorzs LIMIT 1 ")); }
