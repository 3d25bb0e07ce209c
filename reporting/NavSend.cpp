#include "reporting/NavSend.h"
#include "core/settings/AppStartup.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "reporting/TFnavonline_indy.h"

namespace {

const QString kHibas = QStringLiteral("Hibás");

// Hides the busy window however the send ends.
class BusyGuard {
public:
    explicit BusyGuard(const NavSend::Busy& b) : busy_(b) {}
    ~BusyGuard() { set(QString()); }
    void set(const QString& text) const
    {
        if (busy_)
            busy_(text);
    }

private:
    const NavSend::Busy& busy_;
};

} // namespace

QString NavSend::NowStringbe() { return TFnavonline_indy::NowStringbe(); }

bool NavSend::isDone(const QString& state) { return state.left(7) == QLatin1String("Rendben"); }

bool NavSend::isFailed(const QString& state)
{
    return state == QStringLiteral("Elutasítva") || state == QLatin1String("Hiba!");
}

bool NavSend::hasLiveTransaction(const db::FieldReader& r)
{
    return !r.text(QStringLiteral("tranzakction_id")).isEmpty() && !isFailed(r.text(QStringLiteral("result_kod")));
}

QString NavSend::nav_online_bekuldes(const QString& kod, const QString& kind, const Busy& busy)
{
    BusyGuard b(busy);
    b.set(QStringLiteral("1/5 Beküldés előkészítése..."));
    try {
        TFnavonline_indy client;
        db::Dataset& rec = *client.Table1;
        client.locateOrAppendRecord(kod + QLatin1Char('/') + kind);

        // An accepted submission that is done or still open is only queried again: a second
        // submission of the same invoice would report it twice.
        bool accepted = hasLiveTransaction(rec);
        if (!accepted) {
            // This attempt's outcome alone counts: nothing of an earlier attempt may be read as
            // it, and a record left to the scheduler must not keep a final state it would skip.
            rec.edit();
            rec.setValue(QStringLiteral("tranzakction_id"), QString());
            rec.setValue(QStringLiteral("result_kod"), QString());
            rec.setValue(QStringLiteral("result_message"), QString());
            rec.post();
        }

        b.set(QStringLiteral("2/5 Számla tartalmi ellenőrzése( Validálás)..."));
        client.szamla_osszerakasa_xmlbe_eles_txt();
        const qint64 id = rec.currentId();
        rec.refresh();
        rec.moveToId(id);
        if (rec.text(QStringLiteral("szamla_valid")) != QLatin1String("Valid")) {
            platform::dialogs().message(QStringLiteral("Lezárás, beküldés megszakítva mert a számla formailag hibás."));
            return kHibas;
        }
        rec.edit();
        rec.setValue(QStringLiteral("szamla_valid"), QStringLiteral("Valid"));
        rec.setValue(QStringLiteral("lezaras_idopontja"), NowStringbe());
        rec.post();
        const QString headerTable = kind == QLatin1String("DEV") ? QStringLiteral("mszkifej_deviza")
                                                                 : QStringLiteral("mszkifej");
        db::Database::instance().exec(
            QStringLiteral("UPDATE \"%1\" SET szamla_valid = ? WHERE KOD = ?").arg(headerTable),
            {QStringLiteral("Helyes"), kod});

        if (!startup::internetnet_check()) {
            platform::dialogs().message(QStringLiteral("A beküldés jelenleg nem lehetséges mert nincs internet elérés.\r"
                                                       "A feladatot átvette az ütemező."));
            return kHibas;
        }

        if (!accepted) {
            b.set(QStringLiteral("3/5 Kapcsolatfelvétel a NAV szerverével..."));
            client.PngBitBtn_tokenexchangeClick();
            b.set(QStringLiteral("4/5 Számla elektronikus beküldése.."));
            accepted = client.BitBtn_manageInvoiceClick();
        }

        b.set(QStringLiteral("5/5 Várakozás a NAV feldolgozás eredményére..."));
        if (accepted) {
            platform::clock().pause(2000);
            client.BitBtn_QueryInvoiceStatusClick();
        }
        return rec.text(QStringLiteral("result_kod"));
    } catch (const NavError& e) {
        platform::dialogs().error(e.text);
    } catch (const db::DbError& e) {
        platform::dialogs().error(QStringLiteral("Adatbázis hiba: %1").arg(e.message()));
    }
    return kHibas;
}

bool NavSend::queryStatus(const QString& key, QString* state, QString* message, const Busy& busy)
{
    BusyGuard b(busy);
    b.set(QStringLiteral("Beküldött számla státuszának lekérdezése..."));
    TFnavonline_indy client;
    db::Dataset& rec = *client.Table1;
    if (rec.isEmpty() || !rec.locate(QStringLiteral("szamlaszam"), key))
        return false;
    client.BitBtn_QueryInvoiceStatusClick();
    *state = rec.text(QStringLiteral("result_kod"));
    *message = rec.text(QStringLiteral("result_message"));
    return true;
}

QString NavSend::Nav_szamla_status(const QString& key)
{
    db::Dataset t(QStringLiteral("nav_online_szamlak"));
    t.setOrder({QStringLiteral("id")});
    t.open();
    if (t.isEmpty() || !t.locate(QStringLiteral("szamlaszam"), key))
        return QStringLiteral("Nincs");
    const QString state = t.text(QStringLiteral("result_kod"));
    if (isDone(state))
        return QStringLiteral("Rendben");
    return state + QLatin1Char('\r') + t.text(QStringLiteral("result_message"));
}

bool NavSend::tonline_szamlakFilterRecord(const db::Record& r)
{
    const QString state = r.text(QStringLiteral("result_kod"));
    return !isDone(state) && state != QStringLiteral("Elutasítva")
        && r.text(QStringLiteral("szamla_valid")) == QLatin1String("Valid");
}

int NavSend::pendingCount(db::Dataset& t)
{
    if (!t.isOpen())
        t.open();
    t.setFilter(&NavSend::tonline_szamlakFilterRecord);
    t.refresh();
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        ++n;
    return n;
}

QString NavSend::pendingWarning(int count)
{
    return QStringLiteral("A program talált olyan nagy értékû számlát (") + QString::number(count)
        + QStringLiteral(" Db.)") + QLatin1Char('\r')
        + QStringLiteral("melynek beküldése kötelezõ az adóhatóság számára, és még nem fejezõdött be.")
        + QLatin1Char('\r') + QLatin1Char('\r')
        + QStringLiteral("Indítsa el a feladatütemezõ pontot és biztosítson idõt hogy az automata") + QLatin1Char('\r')
        + QStringLiteral("modul befejezhesse a beküldést.");
}
